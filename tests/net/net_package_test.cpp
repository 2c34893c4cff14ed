#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "Source/net/netCollectionPackage.h"
#include "Source/net/netEvents.h"
#include "tests/net/net_support.h"

namespace {

using nettest::bodyOf;
using nettest::NetFixture;
using nettest::WordPackage;
using nettest::words;

struct PriorityCase {
    uint32_t flags;
    uint32_t priority;
    uint32_t expected;
};

TEST(Package, SetPriorityTable)
{
    const PriorityCase cases[] = {
        {0x88, 0x40, 0x48}, {0x08, 0x10, 0x18}, {0x48, 0x80, 0x88}, {0xC8, 0x80, 0x88}, {0x08, 0x40, 0x48},
    };
    for (const PriorityCase& c : cases) {
        WordPackage package;
        package.sendFlags = c.flags;
        package.setPriority(c.priority);
        EXPECT_EQ(package.sendFlags, c.expected) << std::hex << c.flags << " " << c.priority;
    }
}

TEST(Package, BaseNameAndCopyOfBaseFields)
{
    struct Bare : net::netPackage {
        void write(net::netBuffer&) const override {}
        void read(net::netBuffer&) override {}
    } bare;
    EXPECT_EQ(bare.name(), "Unnamed");
    EXPECT_EQ(bare.typeId(), 0u);
    WordPackage a(WordPackage::kTypeA, 1);
    a.targetId = 3;
    a.senderId = 4;
    a.sendFlags = 0x48;
    WordPackage b(a);
    EXPECT_EQ(b.targetId, 3u);
    EXPECT_EQ(b.senderId, 4u);
    EXPECT_EQ(b.sendFlags, 0x48u);
}

TEST(EventPackages, BodiesAreTheirFieldsInOrder)
{
    net::netEnumHostResponse host;
    host.hostAddress = "10.0.0.2";
    host.port = "5600";
    host.sessionName = "";
    host.pingMs = 0x0102;
    host.passwordRequired = 1;
    host.lastSeen = 3.0f;  // in memory only
    std::vector<uint8_t> expected;
    for (char c : std::string("10.0.0.2")) expected.push_back(c);
    expected.push_back(0);
    for (char c : std::string("5600")) expected.push_back(c);
    expected.insert(expected.end(), {0, 0, 0x02, 0x01, 0, 0, 1});
    EXPECT_EQ(bodyOf(host), expected);

    net::netRemovePlayerFromGroup remove;
    remove.groupId = 7;
    remove.playerId = 9;
    EXPECT_EQ(bodyOf(remove), words({7, 9}));
    net::netTerminateSession terminate;
    terminate.reason = 1;
    EXPECT_EQ(bodyOf(terminate), words({1}));
    net::netFrame frame;
    frame.recordCount = 2;
    frame.recordBytes = 30;
    EXPECT_EQ(bodyOf(frame), words({0, 2, 30}));
}

TEST_F(NetFixture, MessageRoundTripSetsTargetFromHeader)
{
    net::netDestroyPlayer leave;
    leave.targetId = 44;
    leave.playerId = 0x1234;
    leave.reason = 2;
    auto buffer = nettest::messageOf(leave);
    EXPECT_EQ(buffer->size(), 16u);
    auto back = net::readMessage(*buffer);
    ASSERT_NE(back, nullptr);
    auto& read = static_cast<net::netDestroyPlayer&>(*back);
    EXPECT_EQ(read.targetId, 44u);
    EXPECT_EQ(read.playerId, 0x1234u);
    EXPECT_EQ(read.reason, 2u);
}

TEST_F(NetFixture, ShortMessageKeepsDefaultsOfUnreadFields)
{
    auto buffer = nettest::received(words({net::kDestroyPlayerTypeId, 0, 55}));
    auto back = net::readMessage(*buffer);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(static_cast<net::netDestroyPlayer&>(*back).playerId, 55u);
    EXPECT_EQ(static_cast<net::netDestroyPlayer&>(*back).reason, 1u);
}

TEST_F(NetFixture, MessagesWithoutHeaderOrFactoryGiveNothing)
{
    EXPECT_EQ(net::readMessage(*nettest::received({1, 0, 0, 0, 0, 0, 0})), nullptr);
    EXPECT_EQ(net::readMessage(*nettest::received({})), nullptr);
    EXPECT_EQ(net::readMessage(*nettest::received(words({0x458f38bc, 0, 0, 0, 0}))), nullptr);
}

// Unpacks `collection` and returns the messages as {type, target, sender}.
struct Unpacked {
    uint32_t type, target, sender, value;
};
std::vector<Unpacked> unpackAll(net::netCollectionPackage& collection, net::netOrigin origin = net::netOrigin::local)
{
    net::netQueue queue;
    collection.unpack(queue, origin);
    std::vector<Unpacked> out;
    for (auto& entry : queue) {
        auto package = net::readMessage(*entry.buffer);
        uint32_t value = package ? static_cast<WordPackage&>(*package).value : 0;
        net::netMessageHeader header;
        net::readMessageHeader(*entry.buffer, header);
        out.push_back({header.typeId, header.targetId, entry.sender, value});
    }
    return out;
}

TEST_F(NetFixture, CollectionEntriesKeepOrderTargetAndSender)
{
    net::netCollectionPackage collection;
    WordPackage a(WordPackage::kTypeA, 10), b(WordPackage::kTypeB, 20);
    b.targetId = 6;
    collection.add(a);
    collection.add(b);
    EXPECT_EQ(collection.entryCount, 2u);
    // Each entry: 8-byte head, length word, body of 4 + 1 bytes.
    EXPECT_EQ(collection.body.size(), 2u * (12 + 5));
    collection.senderId = 77;
    const auto out = unpackAll(collection);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].type, WordPackage::kTypeA);
    EXPECT_EQ(out[0].value, 10u);
    EXPECT_EQ(out[1].type, WordPackage::kTypeB);
    EXPECT_EQ(out[1].target, 6u);
    EXPECT_EQ(out[1].value, 20u);
    EXPECT_EQ(out[1].sender, 77u);
}

TEST_F(NetFixture, CollectionInCollectionMergesAndUnpacksIntoTwoEntries)
{
    net::netCollectionPackage inner, outer;
    inner.add(WordPackage(WordPackage::kTypeA, 1));
    inner.add(WordPackage(WordPackage::kTypeB, 2));
    outer.add(inner);
    EXPECT_EQ(outer.entryCount, 2u);
    const auto out = unpackAll(outer);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].value, 1u);
    EXPECT_EQ(out[1].value, 2u);

    net::netCollectionPackage empty;
    outer.add(empty);
    EXPECT_EQ(outer.entryCount, 2u);
}

TEST_F(NetFixture, CollectionWireFormIsCountsThenEntries)
{
    net::netCollectionPackage collection;
    collection.add(WordPackage(WordPackage::kTypeA, 9));
    const auto body = bodyOf(collection);
    std::vector<uint8_t> expected = words({17, 1, WordPackage::kTypeA, 0, 5, 9});
    expected.push_back(0);
    EXPECT_EQ(body, expected);

    auto back = net::readMessage(*nettest::messageOf(collection));
    ASSERT_NE(back, nullptr);
    auto& read = static_cast<net::netCollectionPackage&>(*back);
    EXPECT_EQ(read.entryCount, 1u);
    EXPECT_EQ(read.byteCount, 17u);
    ASSERT_EQ(unpackAll(read).size(), 1u);
}

struct BrokenCollection {
    const char* name;
    std::vector<uint8_t> body;  // after the 8-byte message header
    size_t entries;
};

class CollectionReadLimits : public NetFixture, public testing::WithParamInterface<BrokenCollection> {};

TEST_P(CollectionReadLimits, UnpacksOnlyWholeEntries)
{
    std::vector<uint8_t> message = words({1, 0});
    message.insert(message.end(), GetParam().body.begin(), GetParam().body.end());
    auto package = net::readMessage(*nettest::received(message));
    ASSERT_NE(package, nullptr);
    EXPECT_EQ(unpackAll(static_cast<net::netCollectionPackage&>(*package), net::netOrigin::received).size(),
              GetParam().entries);
}

std::vector<uint8_t> join(std::vector<uint8_t> a, const std::vector<uint8_t>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

INSTANTIATE_TEST_SUITE_P(
    Table, CollectionReadLimits,
    testing::Values(BrokenCollection{"Whole", words({16, 1, WordPackage::kTypeA, 0, 4, 5}), 1},
                    BrokenCollection{"ByteCountBeyondData", words({17, 1, WordPackage::kTypeA, 0, 4, 5}), 0},
                    BrokenCollection{"EntryLengthBeyondBody", words({16, 2, WordPackage::kTypeA, 0, 5, 5}), 0},
                    BrokenCollection{"HugeEntryLength", words({16, 1, WordPackage::kTypeA, 0, 0xFFFFFFF0u, 5}), 0},
                    BrokenCollection{"CountLargerThanEntries", words({16, 1000000, WordPackage::kTypeA, 0, 4, 5}), 1},
                    BrokenCollection{"NestedCollectionDropped",
                                     join(words({36, 2, 1, 0, 8, 0, 0, WordPackage::kTypeA, 0, 4}), words({3})), 1},
                    BrokenCollection{"HeadOnly", words({0xFFFFFFFFu, 5}), 0}),
    [](const testing::TestParamInfo<BrokenCollection>& info) { return info.param.name; });

TEST_F(NetFixture, ErasedCollectionEntriesLeaveTheOthersInOrderAndLaterAddsAppend)
{
    net::netCollectionPackage collection;
    for (uint32_t value : {1u, 2u, 3u, 4u}) collection.add(WordPackage(value % 2 ? WordPackage::kTypeA : WordPackage::kTypeB, value));
    collection.eraseIf([](uint32_t type, const uint8_t* body, uint32_t length) {
        uint32_t value = 0;
        std::memcpy(&value, body, std::min<uint32_t>(length, sizeof value));
        return type == WordPackage::kTypeA && value == 3;
    });
    collection.add(WordPackage(WordPackage::kTypeC, 5));
    std::vector<uint32_t> values;
    for (const Unpacked& entry : unpackAll(collection)) values.push_back(entry.value);
    EXPECT_EQ(values, (std::vector<uint32_t>{1, 2, 4, 5}));
    EXPECT_EQ(collection.entryCount, 4u);
    EXPECT_EQ(collection.byteCount, collection.body.size());

    // An entry whose length runs past the body ends the walk: it and the
    // count beyond it are dropped, never read.
    collection.clear();
    collection.add(WordPackage(WordPackage::kTypeA, 7));
    collection.body.writeField(words({WordPackage::kTypeB, 0, 1000}).data(), 12);
    collection.entryCount = 3;
    int asked = 0;
    collection.eraseIf([&](uint32_t, const uint8_t*, uint32_t) { return ++asked, false; });
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(collection.entryCount, 1u);
    ASSERT_EQ(unpackAll(collection).size(), 1u);
    EXPECT_EQ(unpackAll(collection)[0].value, 7u);
}

TEST_F(NetFixture, ClearedCollectionIsEmpty)
{
    net::netCollectionPackage collection;
    collection.add(WordPackage());
    collection.clear();
    EXPECT_EQ(collection.entryCount, 0u);
    EXPECT_EQ(bodyOf(collection), words({0, 0}));
}

}  // namespace
