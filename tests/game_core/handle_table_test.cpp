#include <gtest/gtest.h>

#include <vector>

#include "Source/InGame/Core/ObjectHandleTable.h"

namespace {

// Stand-in registrations: the table never dereferences its targets.
Target* object(int n) { return reinterpret_cast<Target*>(static_cast<std::uintptr_t>(0x1000 + 16 * n)); }

TEST(ObjectHandleTable, FreshEntriesHandOutSerialOneInIndexOrder)
{
    ObjectHandleTable table;
    EXPECT_EQ(table.allocate_handle(object(0)), 0x001);
    EXPECT_EQ(table.allocate_handle(object(1)), 0x101);
    EXPECT_EQ(table.allocate_handle(object(2)), 0x201);
    EXPECT_EQ(table.object_from_handle(0x101), object(1));
}

TEST(ObjectHandleTable, ReleasedEntriesAreReusedMostRecentFirstWithSerialTwoHigher)
{
    ObjectHandleTable table;
    std::vector<ObjectHandle> handles;
    for (int i = 0; i < 4; ++i) handles.push_back(table.allocate_handle(object(i)));
    table.release_handle(handles[1]);
    table.release_handle(handles[3]);

    EXPECT_EQ(table.allocate_handle(object(5)), 0x303);  // entry 3, released last
    EXPECT_EQ(table.allocate_handle(object(6)), 0x103);  // then entry 1
    EXPECT_EQ(table.allocate_handle(object(7)), 0x401);  // then a fresh entry
    EXPECT_EQ(table.object_from_handle(handles[1]), nullptr);
    EXPECT_EQ(table.object_from_handle(0x103), object(6));
}

TEST(ObjectHandleTable, GrowsByTenEntriesWhenTheCountReachesTheCapacity)
{
    ObjectHandleTable table;
    EXPECT_EQ(table.capacity(), 0);
    table.allocate_handle(object(0));
    EXPECT_EQ(table.capacity(), 10);
    for (int i = 1; i < 9; ++i) table.allocate_handle(object(i));
    EXPECT_EQ(table.capacity(), 10);
    table.allocate_handle(object(9));  // the count reaches 10
    EXPECT_EQ(table.capacity(), 20);
    EXPECT_EQ(table.entry_count(), 10);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(table.object_from_handle(make_handle(i, 1)), object(i)) << i;
}

TEST(ObjectHandleTable, ATableThatCannotGrowAnswersMinusOneAndStaysUnchanged)
{
    ObjectHandleTable table(3);
    for (int i = 0; i < 3; ++i) EXPECT_NE(table.allocate_handle(object(i)), kNoObject);
    EXPECT_EQ(table.allocate_handle(object(3)), kNoObject);
    EXPECT_EQ(table.entry_count(), 3);
    table.release_handle(make_handle(1, 1));
    EXPECT_EQ(table.allocate_handle(object(4)), make_handle(1, 3));
}

TEST(ObjectHandleTable, SerialsWrapInTheLowByteAfter128CyclesAndLeaveTheIndexAlone)
{
    ObjectHandleTable table;
    table.allocate_handle(object(0));
    const ObjectHandle first = table.allocate_handle(object(1));  // entry 1, serial 1
    ObjectHandle current = first;
    for (int cycle = 0; cycle < 127; ++cycle) {
        table.release_handle(current);
        current = table.allocate_handle(object(1));
        ASSERT_EQ(handle_index(current), 1);
    }
    EXPECT_EQ(current, make_handle(1, 255));
    table.release_handle(current);
    current = table.allocate_handle(object(2));
    EXPECT_EQ(current, first);  // serial 255 + 2 wraps to 1
    EXPECT_EQ(table.object_from_handle(first), object(2));
}

struct BadHandle {
    const char* what;
    ObjectHandle handle;
};

class ObjectHandleTableBadHandles : public ::testing::TestWithParam<BadHandle> {};

TEST_P(ObjectHandleTableBadHandles, LookUpNothingAndReleaseNothing)
{
    ObjectHandleTable table;
    table.allocate_handle(object(0));                             // 0x001
    const ObjectHandle stale = table.allocate_handle(object(1));  // 0x101
    table.release_handle(stale);
    const ObjectHandle newer = table.allocate_handle(object(2));  // 0x103
    table.allocate_handle(object(3));                             // 0x201
    table.release_handle(0x201);                                  // entry 2 free, serial 2

    EXPECT_EQ(table.object_from_handle(GetParam().handle), nullptr);
    table.release_handle(GetParam().handle);
    EXPECT_EQ(table.object_from_handle(0x001), object(0));
    EXPECT_EQ(table.object_from_handle(newer), object(2));
    // The free list is untouched: the next allocation takes entry 2.
    EXPECT_EQ(table.allocate_handle(object(4)), 0x203);
}

INSTANTIATE_TEST_SUITE_P(Cases, ObjectHandleTableBadHandles,
                         ::testing::Values(BadHandle{"none", -1}, BadHandle{"stale serial", 0x101},
                                           BadHandle{"free entry", 0x201}, BadHandle{"free entry, old serial", 0x202},
                                           BadHandle{"index equal to the count", 0x301},
                                           BadHandle{"index far outside", 0x7FFFFF01},
                                           BadHandle{"negative index", static_cast<ObjectHandle>(0x80000001)}),
                         [](const auto& info) {
                             std::string name = info.param.what;
                             for (char& c : name)
                                 if (c == ' ' || c == ',') c = '_';
                             return name;
                         });

}  // namespace
