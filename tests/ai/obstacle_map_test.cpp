#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <stdexcept>
#include <string>

#include "Source/ai/ObstacleMap.h"
#include "engine/io/file_archive_locator.h"
#include "tests/ai/nav_test_util.h"
#include "tests/fakes/Landscape/FakeLandscape.h"
#include "tests/support/memory_data_store.h"

namespace {

using nav_test::cell_x;
using nav_test::cell_z;
using nav_test::kCell;
using nav_test::obstacle_file;
using nav_test::picture;

// Loads a width x height map of 250-unit cells with the given blocked cells.
void load_map(ObstacleMap& map, int width, int height, const std::vector<std::pair<int, int>>& blocked)
{
    auto archive = corvane_test::fixed_archive("test_obst.tga", obstacle_file(width, height, picture(width, height, blocked)));
    map.load(archive, width, height, {width * kCell, height * kCell});
}

float field(const ObstacleMap& map, int column, int row) { return map.distance_at(cell_x(column), cell_z(row)); }

TEST(ObstacleMapLoad, PixelsUpTo127AreBlockedAndFrom128Free)
{
    ObstacleMap map;
    auto archive = corvane_test::fixed_archive("m_obst.tga", obstacle_file(4, 1, {0, 127, 128, 255}));
    map.load(archive, 4, 1, {1000.0f, 250.0f});
    EXPECT_TRUE(map.blocked_cell(0, 0));
    EXPECT_TRUE(map.blocked_cell(1, 0));
    EXPECT_FALSE(map.blocked_cell(2, 0));
    EXPECT_FALSE(map.blocked_cell(3, 0));
}

TEST(ObstacleMapLoad, PointsLessThanACellOutsideTheLowEdgesTruncateIntoTheFirstCell)
{
    ObstacleMap map;
    load_map(map, 2, 2, {{0, 0}});
    EXPECT_TRUE(map.blocked(-100.0f, 100.0f));
    EXPECT_TRUE(map.blocked(100.0f, -100.0f));
    EXPECT_FALSE(map.blocked(-300.0f, -100.0f));  // column -1: outside, free
    EXPECT_FALSE(map.blocked(100.0f, 300.0f));    // row -1
}

TEST(ObstacleMapLoad, HeaderFaultsAreReportedInOrderAndKeepThePreviousCells)
{
    struct Case {
        int width, height;
        std::uint8_t depth, descriptor;
        const char* message;
    };
    const Case cases[] = {
        {2, 2, 16, 0, "bad _obst-file (wrong-flags)"},
        {2, 2, 8, 0, "bad _obst-file (wrong-flags)"},
        {2, 2, 16, 8, "bad _obst-file (bitdepth must be 8)"},
        {3, 2, 8, 8, "bad _obst-file (wrong size)"},
        {2, 1, 8, 8, "bad _obst-file (wrong size)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        ObstacleMap map;
        load_map(map, 2, 2, {{1, 1}});
        auto archive = corvane_test::fixed_archive(
            "m_obst.tga", obstacle_file(c.width, c.height, picture(c.width, c.height, {}), c.depth, c.descriptor));
        try {
            map.load(archive, 2, 2, {500.0f, 500.0f});
            ADD_FAILURE() << "loaded";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
        EXPECT_TRUE(map.blocked_cell(1, 1));
        EXPECT_EQ(field(map, 1, 1), 1.0f);
    }
}

TEST(ObstacleMapLoad, AFileCutShortThrowsAndKeepsThePreviousCells)
{
    ObstacleMap map;
    load_map(map, 2, 2, {{1, 1}});
    std::string bytes = obstacle_file(2, 2, picture(2, 2, {}));
    for (std::size_t length : {std::size_t{0}, std::size_t{10}, std::size_t{17}, bytes.size() - 1}) {
        SCOPED_TRACE(length);
        auto archive = corvane_test::fixed_archive("m_obst.tga", bytes.substr(0, length));
        EXPECT_ANY_THROW(map.load(archive, 2, 2, {500.0f, 500.0f}));
        EXPECT_TRUE(map.blocked_cell(1, 1));
    }
}

TEST(ObstacleMapLoad, TheSizeComesFromTheTerrainsHeightmapBlock)
{
    qrn::FileArchiveLocator locator;
    Landscape landscape{locator, nullptr};
    const TerrainBlock* block = landscape.heightmap_data();
    ASSERT_NE(block, nullptr);
    ObstacleMap map;
    auto matching = corvane_test::fixed_archive("m_obst.tga", obstacle_file(block->width(), block->height(), {}));
    ASSERT_NO_THROW(map.load(matching, block, landscape.world_size()));
    EXPECT_EQ(map.width(), block->width());
    EXPECT_EQ(map.height(), block->height());
    auto larger = corvane_test::fixed_archive("m_obst.tga", obstacle_file(block->width() + 1, 1, {0}));
    EXPECT_THROW(map.load(larger, block, landscape.world_size()), std::runtime_error);
}

TEST(ObstacleMapField, AThinBlockedLineGetsOneOnItZeroBesideItAndMinusOneFurther)
{
    ObstacleMap map;
    std::vector<std::pair<int, int>> line;
    for (int row = 0; row < 9; ++row) line.push_back({4, row});
    load_map(map, 9, 9, line);
    EXPECT_EQ(field(map, 4, 4), 1.0f);
    EXPECT_EQ(field(map, 3, 4), 0.0f);
    EXPECT_EQ(field(map, 5, 4), 0.0f);
    EXPECT_EQ(field(map, 2, 4), -1.0f);
    EXPECT_EQ(field(map, 6, 4), -1.0f);
    EXPECT_EQ(field(map, 0, 4), -3.0f);
}

TEST(ObstacleMapField, DiagonalStepsCostTheSquareRootOfTwo)
{
    ObstacleMap map;
    load_map(map, 5, 5, {{0, 0}});
    // The blocked cell holds 1; its diagonal neighbour 1 - S, the next one 1 - 2S.
    const float s = 1.4142135f;
    EXPECT_EQ(field(map, 0, 0), 1.0f);
    EXPECT_FLOAT_EQ(field(map, 1, 1), 1.0f - s);
    EXPECT_FLOAT_EQ(field(map, 2, 2), 1.0f - s - s);
    EXPECT_EQ(field(map, 1, 0), 0.0f);
    // A blocked square 3 x 3: the middle lies 2 steps from free ground.
    ObstacleMap square;
    std::vector<std::pair<int, int>> cells;
    for (int c = 1; c <= 3; ++c)
        for (int r = 1; r <= 3; ++r) cells.push_back({c, r});
    load_map(square, 5, 5, cells);
    EXPECT_EQ(field(square, 2, 2), 2.0f);
    EXPECT_EQ(field(square, 1, 2), 1.0f);
}

TEST(ObstacleMapField, MapsWithoutBlockedOrWithoutFreeCellsHoldTheSentinels)
{
    ObstacleMap free_map;
    load_map(free_map, 3, 3, {});
    ObstacleMap full_map;
    std::vector<std::pair<int, int>> all;
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r) all.push_back({c, r});
    load_map(full_map, 3, 3, all);
    for (int c = 0; c < 3; ++c) {
        for (int r = 0; r < 3; ++r) {
            EXPECT_EQ(field(free_map, c, r), -1000000.0f);
            EXPECT_EQ(field(full_map, c, r), 1000000.0f);
        }
    }
}

TEST(ObstacleMapField, NeighboursNeverWrapAcrossRowEnds)
{
    // The blocked cell ends row 0; the first cell of row 1 must not see it as
    // its left neighbour.
    ObstacleMap map;
    load_map(map, 3, 3, {{2, 0}});
    // Its true value comes from (1, 1), which sees the blocked cell diagonally;
    // a wrapped left neighbour would give 0.
    EXPECT_FLOAT_EQ(field(map, 0, 1), 1.0f - 1.4142135f - 1.0f);
    EXPECT_EQ(field(map, 0, 0), -1.0f);
    EXPECT_EQ(field(map, 2, 1), 0.0f);  // the last column sees its upper neighbour
}

TEST(ObstacleMapQueries, PointsOutsideTheGridAnswerZeroAndFree)
{
    ObstacleMap map;
    std::vector<std::pair<int, int>> all;
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 2; ++r) all.push_back({c, r});
    load_map(map, 3, 2, all);
    struct Case {
        float x, z;
    };
    const Case outside[] = {
        {cell_x(3), cell_z(0)},   // beyond the right edge: not the next row's first cell
        {cell_x(0), cell_z(2)},   // index exactly width x height
        {cell_x(-2), cell_z(0)},  // negative column
        {cell_x(1), cell_z(-2)},  // negative row
        {NAN, cell_z(0)},
        {1.0e30f, -1.0e30f},
    };
    for (const Case& c : outside) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.z);
        EXPECT_EQ(map.distance_at(c.x, c.z), 0.0f);
        EXPECT_FALSE(map.blocked(c.x, c.z));
        EXPECT_EQ(map.gradient_at(c.x, c.z), (qrn::Vector3{0.0f, 1.0f, 0.0f}));
    }
    EXPECT_EQ(map.distance_at(cell_x(2), cell_z(1)), 1000000.0f);
}

TEST(ObstacleMapQueries, WithoutALoadTheFieldAnswersZeroAndTheGradientUp)
{
    ObstacleMap map;
    EXPECT_EQ(map.distance_at(0.0f, 0.0f), 0.0f);
    EXPECT_EQ(map.gradient_at(0.0f, 0.0f), (qrn::Vector3{0.0f, 1.0f, 0.0f}));
    EXPECT_EQ(map.gradient_at_cell(0), (qrn::Vector3{0.0f, 1.0f, 0.0f}));
    EXPECT_FALSE(map.blocked(0.0f, 0.0f));
    EXPECT_TRUE(map.line_clear(0.0f, 0.0f, 1000.0f, -1000.0f));
}

TEST(ObstacleMapQueries, TheGradientPointsFromBlockedTowardFreeGround)
{
    ObstacleMap map;
    std::vector<std::pair<int, int>> line;
    for (int row = 0; row < 9; ++row) line.push_back({4, row});
    load_map(map, 9, 9, line);
    // Left of the line: L = -1, R = 1, so gx = -2; the rows agree, gz = 0.
    const qrn::Vector3 g = map.gradient_at(cell_x(3), cell_z(4));
    const float s = std::sqrt(5.0f);
    EXPECT_FLOAT_EQ(g.x, -2.0f / s);
    EXPECT_FLOAT_EQ(g.y, 1.0f / s);
    EXPECT_FLOAT_EQ(g.z, 0.0f);
    EXPECT_EQ(map.gradient_at_cell(-1), (qrn::Vector3{0.0f, 1.0f, 0.0f}));

    // A blocked row: below it (higher row, world -z) free ground lies at -z.
    ObstacleMap rows;
    std::vector<std::pair<int, int>> across;
    for (int c = 0; c < 9; ++c) across.push_back({c, 4});
    load_map(rows, 9, 9, across);
    const qrn::Vector3 below = rows.gradient_at(cell_x(4), cell_z(5));
    EXPECT_LT(below.z, 0.0f);
    EXPECT_FLOAT_EQ(below.x, 0.0f);
}

TEST(ObstacleMapWalk, TheWalkTestsTheCellsOfItsFixedPointLine)
{
    // From cell (0, 0) to (4, 2) the walk visits (0,0) (1,1) (2,1) (3,2) (4,2);
    // from (0, 0) to (2, 4) the mirrored cells.
    struct Case {
        int c0, r0, c1, r1;
        std::pair<int, int> blocked;
        bool clear;
    };
    const Case cases[] = {
        {0, 0, 4, 2, {2, 1}, false}, {0, 0, 4, 2, {1, 0}, true},  {0, 0, 4, 2, {3, 1}, true},
        {4, 2, 0, 0, {1, 1}, false}, {0, 0, 4, 2, {4, 2}, false}, {0, 0, 2, 4, {1, 2}, false},
        {0, 0, 2, 4, {0, 1}, true},  {0, 0, 2, 4, {1, 1}, false}, {0, 0, 3, 3, {2, 2}, false},
        {0, 0, 3, 3, {1, 0}, true},  {3, 3, 3, 3, {3, 3}, true},  {0, 2, 5, 2, {5, 2}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.c0 << "," << c.r0 << " -> " << c.c1 << "," << c.r1 << " blocked "
                                        << c.blocked.first << "," << c.blocked.second);
        ObstacleMap map;
        load_map(map, 6, 6, {c.blocked});
        EXPECT_EQ(map.line_clear(cell_x(c.c0), cell_z(c.r0), cell_x(c.c1), cell_z(c.r1)), c.clear);
    }
}

TEST(ObstacleMapWalk, AnEndOutsideTheGridWalksTheSameLineAndSkipsOutsideCells)
{
    ObstacleMap on_line;
    load_map(on_line, 6, 6, {{1, 2}});
    EXPECT_FALSE(on_line.line_clear(cell_x(-4), cell_z(2), cell_x(4), cell_z(2)));
    EXPECT_FALSE(on_line.line_clear(cell_x(4), cell_z(2), cell_x(-40), cell_z(2)));
    EXPECT_TRUE(on_line.line_clear(cell_x(-4), cell_z(3), cell_x(4), cell_z(3)));
    // A shallow line from far outside reaches the grid at the same rows.
    ObstacleMap shallow;
    load_map(shallow, 6, 6, {{0, 1}});
    EXPECT_FALSE(shallow.line_clear(cell_x(-4), cell_z(0), cell_x(4), cell_z(2)));  // (0,1) on the walk
    EXPECT_TRUE(shallow.line_clear(cell_x(-1000000), cell_z(0), cell_x(-999990), cell_z(0)));
    EXPECT_TRUE(shallow.line_clear(NAN, NAN, cell_x(0), cell_z(0)));
}

TEST(ObstacleMapWalk, CorridorsUseAtLeast250UnitsAndTestBothSides)
{
    // Walk along row 4; the sides lie 250 units away in rows 3 and 5.
    struct Case {
        std::pair<int, int> blocked;
        float half_width;
        bool clear;
    };
    const Case cases[] = {
        {{5, 3}, 100.0f, false},  // 100 widens to 250: row 3
        {{5, 5}, 100.0f, false},  // the other side
        {{5, 4}, 100.0f, true},   // the middle is not walked
        {{5, 2}, 100.0f, true},
        {{5, 2}, 500.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.blocked.first << "," << c.blocked.second << " w " << c.half_width);
        ObstacleMap map;
        load_map(map, 10, 10, {c.blocked});
        EXPECT_EQ(map.corridor_clear(cell_x(1), cell_z(4), cell_x(8), cell_z(4), c.half_width), c.clear);
    }
    ObstacleMap map;
    load_map(map, 10, 10, {{4, 4}});
    EXPECT_TRUE(map.corridor_clear(cell_x(4), cell_z(4), cell_x(4), cell_z(4), 100.0f));
}

TEST(ObstacleMapRobustness, MutatedFilesLoadOrThrowButNeverCrash)
{
    const std::string good = obstacle_file(8, 6, picture(8, 6, {{1, 1}, {2, 3}, {7, 5}}));
    std::mt19937 random(37);
    for (int round = 0; round < 3000; ++round) {
        std::string bytes = good;
        const int edits = 1 + static_cast<int>(random() % 4);
        for (int e = 0; e < edits; ++e) {
            const std::size_t at = random() % bytes.size();
            bytes[at] = static_cast<char>(random() % 256);
        }
        if (random() % 5 == 0) bytes.resize(random() % (bytes.size() + 1));
        const int width = random() % 3 == 0 ? static_cast<int>(random() % 20) : 8;
        ObstacleMap map;
        auto archive = corvane_test::fixed_archive("m_obst.tga", bytes);
        try {
            map.load(archive, width, 6, {2000.0f, 1500.0f});
        } catch (const std::exception&) {
            continue;
        }
        EXPECT_EQ(map.width(), width);
        (void)map.line_clear(-100.0f, 100.0f, 3000.0f, -3000.0f);
        (void)map.gradient_at(500.0f, -500.0f);
    }
}

}  // namespace
