#pragma once

#include <array>
#include <cstdint>

// The fixed tables of a terrain sector: a right-triangle bintree of 62 nodes over
// the sector's 5 x 5 local vertices (k = 5 * row + column). Nodes 0 and 1 are the
// roots, split along the diagonal from vertex 4 to vertex 20; each level doubles
// the triangles; nodes 30..61 are the leaves, one per half cell.
namespace lscp {

inline constexpr int kNodeCount = 62;
inline constexpr int kFirstLeaf = 30;
inline constexpr int kLeafCount = 32;

// The three local vertices of every node, in emission order.
inline constexpr std::uint8_t kNodeVertices[kNodeCount][3] = {
    {0, 4, 20},   {4, 24, 20},                                                          // level 1
    {0, 12, 20},  {0, 4, 12},   {4, 24, 12},  {24, 20, 12},                             // level 2
    {20, 10, 12}, {0, 12, 10},  {0, 2, 12},   {2, 4, 12},   {4, 14, 12},  {12, 14, 24},  // level 3
    {12, 24, 22}, {12, 22, 20},                                                         //
    {10, 16, 20}, {10, 12, 16}, {6, 12, 10},  {0, 6, 10},   {0, 2, 6},    {2, 12, 6},    // level 4
    {2, 8, 12},   {2, 4, 8},    {8, 4, 14},   {8, 14, 12},  {12, 14, 18}, {18, 14, 24},  //
    {18, 24, 22}, {18, 22, 12}, {12, 22, 16}, {16, 22, 20},                             //
    {15, 16, 20}, {10, 16, 15}, {10, 11, 16}, {11, 12, 16}, {10, 6, 11},  {5, 6, 10},    // level 5
    {0, 6, 5},    {0, 1, 6},    {1, 2, 6},    {2, 7, 6},    {6, 7, 12},   {6, 12, 11},   //
    {7, 8, 12},   {2, 8, 7},    {2, 3, 8},    {3, 4, 8},    {4, 9, 8},    {8, 9, 14},    //
    {8, 14, 13},  {8, 13, 12},  {12, 13, 18}, {13, 14, 18}, {14, 19, 18}, {19, 24, 18},  //
    {24, 23, 18}, {23, 22, 18}, {22, 17, 18}, {17, 12, 18}, {12, 17, 16}, {17, 22, 16},  //
    {22, 21, 16}, {21, 20, 16},
};

// The first child of node n (< 30); the second is the next node. Four nodes of
// level 4 break the 2n + 2 rule.
constexpr int first_child(int n)
{
    switch (n) {
    case 16: return 34;
    case 17: return 35;
    case 18: return 37;
    case 19: return 39;
    default: return 2 * n + 2;
    }
}
constexpr int second_child(int n)
{
    switch (n) {
    case 16: return 41;
    case 17: return 36;
    case 18: return 38;
    case 19: return 40;
    default: return 2 * n + 3;
    }
}

// The parent of every node; -1 for the roots.
inline constexpr std::array<std::int8_t, kNodeCount> kParent = [] {
    std::array<std::int8_t, kNodeCount> parent{};
    parent.fill(-1);
    for (int n = 0; n < kFirstLeaf; ++n) {
        parent[static_cast<std::size_t>(first_child(n))] = static_cast<std::int8_t>(n);
        parent[static_cast<std::size_t>(second_child(n))] = static_cast<std::int8_t>(n);
    }
    return parent;
}();

// The node across the longest edge of every non-leaf node: side 0 is this
// sector, 1..4 the neighbour sector on that side (previous row, next column,
// next row, previous column).
struct BaseNeighbour {
    std::uint8_t side;
    std::uint8_t node;
};
inline constexpr BaseNeighbour kBaseNeighbour[kFirstLeaf] = {
    {0, 1},  {0, 0},  {4, 4},  {1, 5},  {2, 2},  {3, 3},  {0, 13}, {0, 8},  {0, 7},  {0, 10},
    {0, 9},  {0, 12}, {0, 11}, {0, 6},  {4, 25}, {0, 16}, {0, 15}, {4, 22}, {1, 29}, {0, 20},
    {0, 19}, {1, 26}, {2, 17}, {0, 24}, {0, 23}, {2, 14}, {3, 21}, {0, 28}, {0, 27}, {3, 18},
};

// The active-set bits of each level (1..5): level L holds nodes 2^L - 2 .. 2^(L+1) - 3.
constexpr std::uint64_t level_mask(int level)
{
    const int first = (1 << level) - 2;
    const int count = 1 << level;
    return ((count == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << count) - 1)) << first;
}

// The two leaves (leaf index, node - 30) that cover the local cell (column cx,
// row cz) of a sector, indexed [cz][cx].
inline constexpr std::uint8_t kCellLeaves[4][4][2] = {
    {{7, 6}, {8, 9}, {14, 13}, {15, 16}},
    {{5, 4}, {10, 11}, {12, 19}, {17, 18}},
    {{2, 1}, {3, 28}, {20, 27}, {21, 22}},
    {{0, 31}, {29, 30}, {26, 25}, {23, 24}},
};

// Crack removal against one neighbour side: when the neighbour's nodes `test`
// are both inactive, split `split`; then for each pair of `more`, when both of
// its test nodes are inactive, split its node.
struct ConformRule {
    std::uint8_t side;
    std::uint8_t test[2];
    std::uint8_t split;
    struct {
        std::uint8_t test[2];
        std::uint8_t split;
    } more[2];
};
// In the order the sides are conformed: 1, 3, 2, 4.
inline constexpr ConformRule kConformRules[4] = {
    {1, {1, 5}, 3, {{{13, 29}, 18}, {{12, 26}, 21}}},
    {3, {0, 3}, 5, {{{8, 18}, 29}, {{9, 21}, 26}}},
    {2, {0, 2}, 4, {{{7, 17}, 22}, {{6, 14}, 25}}},
    {4, {1, 4}, 2, {{{10, 22}, 17}, {{11, 25}, 14}}},
};

}  // namespace lscp
