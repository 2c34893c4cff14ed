// The drawing order of world objects: ordered insertion after equal keys,
// removal of every copy, and both sorts on lists of keys.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Source/Landscape/RenderSort.h"
#include "Source/Landscape/WorldObjects.h"
#include "tests/world_objects/case_names.h"

namespace {

// A sort value with a plain key and a name to tell equal keys apart.
struct Keyed final : SortValue {
    Keyed(float k, char n) : key(k), name(n) {}
    bool greater(const SortValue& other) const override { return key > static_cast<const Keyed&>(other).key; }
    bool less(const SortValue& other) const override { return key < static_cast<const Keyed&>(other).key; }
    float key;
    char name;
};

std::string names(const BSort& sort)
{
    std::string out;
    for (const SortValue* value : sort.values()) out += static_cast<const Keyed*>(value)->name;
    return out;
}

struct SortCase {
    const char* what;
    std::vector<float> keys;  // appended in this order, named a, b, c...
    const char* after_sort_pass;
};

class RenderSortCases : public ::testing::TestWithParam<SortCase> {};

TEST_P(RenderSortCases, BothSortsGiveAscendingOrderAndTheBubblePassKeepsEqualKeysInPlace)
{
    const SortCase& c = GetParam();
    std::vector<Keyed> values;
    values.reserve(c.keys.size());
    for (std::size_t i = 0; i < c.keys.size(); ++i) values.emplace_back(c.keys[i], static_cast<char>('a' + i));
    BSort bubbled;
    BSort sorted;
    for (Keyed& v : values) {
        bubbled.append(&v);
        sorted.append(&v);
    }
    bubbled.sort_pass();
    EXPECT_EQ(names(bubbled), c.after_sort_pass) << c.what;
    sorted.sort();
    ASSERT_EQ(sorted.values().size(), values.size());
    EXPECT_TRUE(std::is_sorted(sorted.values().begin(), sorted.values().end(),
                               [](const SortValue* a, const SortValue* b) { return a->less(*b); }))
        << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Lists, RenderSortCases,
    ::testing::Values(SortCase{"empty", {}, ""}, SortCase{"one element", {5}, "a"},
                      SortCase{"reversed", {5, 4, 3, 2, 1}, "edcba"}, SortCase{"sorted", {1, 2, 3}, "abc"},
                      SortCase{"smallest last", {2, 3, 4, 5, 1}, "eabcd"},
                      SortCase{"largest first", {9, 1, 2, 3}, "bcda"},
                      SortCase{"equal keys keep their order", {3, 1, 3, 1, 2}, "bdeac"},
                      SortCase{"two runs", {4, 5, 6, 1, 2, 3}, "defabc"}),
    [](const ::testing::TestParamInfo<SortCase>& info) { return world_test::case_name(info.param.what); });

TEST(RenderSort, InsertPlacesAfterEqualKeysAndRemoveTakesOutEveryCopy)
{
    Keyed a(1, 'a'), b(2, 'b'), c(3, 'c'), d(2, 'd'), e(0, 'e'), f(9, 'f');
    BSort sort;
    sort.insert(&b);  // into an empty list
    EXPECT_EQ(names(sort), "b");
    sort.insert(&c);
    sort.insert(&a);
    sort.insert(&d);  // equal to b: after it
    sort.insert(&e);
    sort.insert(&f);
    EXPECT_EQ(names(sort), "eabdcf");

    sort.append(&d);
    sort.append(&d);
    sort.remove(&d);  // three times in the list
    EXPECT_EQ(names(sort), "eabcf");
    sort.remove(&d);  // no longer there: nothing changes
    EXPECT_EQ(names(sort), "eabcf");
    sort.clear();
    EXPECT_TRUE(sort.values().empty());
}

}  // namespace
