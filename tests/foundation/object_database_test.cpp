#include <gtest/gtest.h>

#include <stdexcept>

#include "engine/persist/class_registry.h"
#include "engine/persist/object_database.h"
#include "engine/persist/reference_map.h"
#include "tests/foundation/persistent_test_classes.h"

namespace qrn {
namespace {

using namespace corvane_test;

class ObjectDatabaseTest : public ::testing::Test {
protected:
    void SetUp() override { register_test_classes(); }

    // Loads `file` into `database_`; answers the what() of a std::exception ("" when none).
    std::string load(const std::string& file)
    {
        Archive archive = fixed_archive("model.quorin", file);
        try {
            database_.load_content(archive);
        } catch (const std::exception& error) {
            return error.what();
        }
        return "";
    }

    Node& node(std::size_t index) { return dynamic_cast<Node&>(*database_.objects().at(index)); }

    ObjectDatabase database_;
};

TEST_F(ObjectDatabaseTest, AnEmptyFileLoadsNothing)
{
    EXPECT_EQ(load(u32_bytes(0)), "");
    EXPECT_TRUE(database_.objects().empty());
}

TEST_F(ObjectDatabaseTest, FillsForwardReferencesBeforePostLoadAndBackwardOnesAtOnce)
{
    // a -> b (later in the file), b -> a (earlier), c -> nothing.
    EXPECT_EQ(load(u32_bytes(3) + record(Node::type_id, 10, node_data("a", 1, 20)) +
                   record(Node::type_id, 20, node_data("b", 2, 10)) + record(Node::type_id, 30, node_data("c", 3, 0))),
              "");
    ASSERT_EQ(database_.objects().size(), 3u);
    Node& a = node(0);
    Node& b = node(1);
    Node& c = node(2);
    EXPECT_EQ(a.name(), "a");
    EXPECT_EQ(b.value, 2u);
    EXPECT_EQ(a.next_at_load, nullptr);
    EXPECT_EQ(a.next_at_post_load, &b);
    EXPECT_EQ(b.next_at_load, &a);
    EXPECT_EQ(c.next, nullptr);
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(node(i).post_loads, 1) << i;
}

TEST_F(ObjectDatabaseTest, AReferenceToAnObjectOfAnotherClassStaysNull)
{
    EXPECT_EQ(load(u32_bytes(2) + record(Node::type_id, 1, node_data("n", 0, 2)) +
                   record(Plain::type_id, 2, std::string("plain\0", 6))),
              "");
    EXPECT_EQ(node(0).next, nullptr);
    EXPECT_TRUE(database_.objects().at(1)->is_a(Plain::type_id));
    EXPECT_TRUE(database_.objects().at(1)->is_a(PersistentObject::type_id));
    EXPECT_FALSE(database_.objects().at(1)->is_a(Node::type_id));
}

TEST_F(ObjectDatabaseTest, ARecordIsReadThroughItsOwnWindow)
{
    // A record longer than its class reads leaves no trace on the next one.
    const std::string padded = node_data("a", 7, 0) + "unread padding";
    EXPECT_EQ(load(u32_bytes(2) + record(Node::type_id, 1, padded) + record(Node::type_id, 2, node_data("b", 8, 1))),
              "");
    EXPECT_EQ(node(1).name(), "b");
    EXPECT_EQ(node(1).next, &node(0));

    // A name without its NUL stops at the end of its record, not in the next one.
    ObjectDatabase other;
    Archive archive = fixed_archive(
        "m", u32_bytes(2) + record(Plain::type_id, 1, "no nul") + record(Plain::type_id, 2, std::string("x\0", 2)));
    other.load_content(archive);
    EXPECT_EQ(other.objects().at(0)->name(), "no nul");
    EXPECT_EQ(other.objects().at(1)->name(), "x");
}

TEST_F(ObjectDatabaseTest, RejectsBrokenFilesWithClearErrors)
{
    const std::string a = record(Node::type_id, 1, node_data("a", 1, 0));
    const struct {
        const char* what;
        std::string file;
        const char* message;
    } cases[] = {
        {"unknown class", u32_bytes(1) + record(0x12345678, 1, "x"),
         "ObjectDatabase::load_content() unknown object type"},
        {"duplicate object id", u32_bytes(2) + a + a,
         "ReferenceMap::register_ref() a reference is already registered with a different object"},
        {"dangling reference", u32_bytes(1) + record(Node::type_id, 1, node_data("a", 1, 99)),
         "ReferenceMap::check_unresolved() The reference map contains unresolved references"},
        {"class reads past its record", u32_bytes(1) + record(Node::type_id, 1, std::string("a\0\1\0", 4)),
         "Archive::checked_read() Attempt to read past end of archive 'model.quorin'"},
        {"record size past the end", u32_bytes(1) + a.substr(0, a.size() - 1), "Attempt to grow archive beyond limits"},
        {"count larger than the records", u32_bytes(2) + a + "four",
         "Archive::checked_read() Attempt to read past end"},
        {"count the data cannot hold", u32_bytes(0xFFFFFFFF) + a,
         "ObjectDatabase::load_content() the object count exceeds the data of 'model.quorin'"},
        {"count 2^31", u32_bytes(0x80000000) + a, "ObjectDatabase::load_content() the object count exceeds the data"},
        {"no count", "ab", "Archive::checked_read() Attempt to read past end"},
    };
    for (const auto& c : cases) {
        ObjectDatabase database;
        Archive archive = fixed_archive("model.quorin", c.file);
        std::string error;
        try {
            database.load_content(archive);
        } catch (const std::exception& thrown) {
            error = thrown.what();
        }
        EXPECT_EQ(error.substr(0, std::string(c.message).size()), c.message) << c.what;
    }
}

TEST_F(ObjectDatabaseTest, ObjectsBeforeAFaultStayWithoutPostLoad)
{
    const std::string file = u32_bytes(3) + record(Node::type_id, 1, node_data("a", 1, 0)) +
                             record(Node::type_id, 2, node_data("b", 2, 0)) + record(0x12345678, 3, "");
    EXPECT_EQ(load(file), "ObjectDatabase::load_content() unknown object type");
    ASSERT_EQ(database_.objects().size(), 2u);
    EXPECT_EQ(node(0).post_loads, 0);
    EXPECT_EQ(node(1).post_loads, 0);
}

TEST_F(ObjectDatabaseTest, ASecondFileAppendsAndPostLoadsOnlyItsOwnObjects)
{
    EXPECT_EQ(load(u32_bytes(1) + record(Node::type_id, 1, node_data("first", 1, 0))), "");
    // Object ids belong to one file: the second file may use 1 again.
    EXPECT_EQ(load(u32_bytes(1) + record(Node::type_id, 1, node_data("second", 2, 1))), "");
    ASSERT_EQ(database_.objects().size(), 2u);
    EXPECT_EQ(node(0).post_loads, 1);
    EXPECT_EQ(node(1).post_loads, 1);
    EXPECT_EQ(node(1).next, &node(1));
}

TEST_F(ObjectDatabaseTest, SavedObjectsLoadBackWithTheirReferences)
{
    Node first, second, third;
    first.set_name("first");
    first.value = 11;
    first.next = &third;
    second.set_name("second");
    second.next = &first;
    third.set_name("third");
    third.next = &third;
    EXPECT_EQ(load(write_database({&first, &second, &third})), "");
    ASSERT_EQ(database_.objects().size(), 3u);
    EXPECT_EQ(node(0).value, 11u);
    EXPECT_EQ(node(0).next, &node(2));
    EXPECT_EQ(node(1).next, &node(0));
    EXPECT_EQ(node(2).next, &node(2));
}

TEST(ReferenceMap, SavedIdsCountFromOneInTheOrderObjectsAreSeen)
{
    corvane_test::Plain a, b, c;
    ReferenceMap references;
    EXPECT_EQ(references.reference_id(nullptr), 0u);
    EXPECT_EQ(references.reference_id(&b), 1u);
    EXPECT_EQ(references.reference_id(&a), 2u);
    EXPECT_EQ(references.reference_id(&b), 1u);
    EXPECT_EQ(references.reference_id(&c), 3u);
    EXPECT_EQ(references.reference_id(nullptr), 0u);
}

TEST(ReferenceMap, RegisteringFillsWaitingSlotsInOrderAndLaterOnesAtOnce)
{
    corvane_test::Plain target;
    PersistentObject* early = nullptr;
    PersistentObject* late = nullptr;
    corvane_test::Node* wrong_type = nullptr;
    PersistentObject* zero = &target;
    ReferenceMap references;
    references.add_reference(5, early);
    references.add_reference(5, wrong_type);
    references.add_reference(0, zero);
    EXPECT_EQ(early, nullptr);
    EXPECT_EQ(zero, nullptr);

    references.register_ref(5, &target);
    EXPECT_EQ(early, &target);
    EXPECT_EQ(wrong_type, nullptr);
    references.add_reference(5, late);
    EXPECT_EQ(late, &target);

    references.register_ref(5, &target);  // the same object again is no fault
    corvane_test::Plain other;
    EXPECT_THROW(references.register_ref(5, &other), std::runtime_error);
    EXPECT_NO_THROW(references.check_unresolved());
}

TEST(ClassRegistry, KeepsTheFirstFactoryOfAClassId)
{
    constexpr std::uint32_t id = 0x7E5700FF;
    ClassRegistry& registry = ClassRegistry::instance();
    EXPECT_EQ(registry.lookup(id), nullptr);
    registry.register_class(id, &ClassRegistry::make<corvane_test::Plain>);
    registry.register_class(id, &ClassRegistry::make<corvane_test::Node>);
    const auto made = registry.lookup(id)();
    EXPECT_TRUE(made->is_a(corvane_test::Plain::type_id));
}

}  // namespace
}  // namespace qrn
