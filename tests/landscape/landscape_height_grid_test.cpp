// The grid of composed heights that the height queries read must give exactly what
// composing over every stamp gives, on the built map sandpit and on random terrain,
// after every kind of stamp and crater.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "tests/landscape/terrain_images.h"

namespace {

using landscape_test::BlockImages;

class LandscapeHeightGridTest : public ::testing::Test {
protected:
    // Every sample of the map's rectangle and a margin of `margin` samples around it
    // composes alike both ways, and so do the heights at every sample point, at the
    // middle of every cell and at `random_points` random points over that area.
    void expect_grid_matches_composition(const std::string& when, int margin = 6, int random_points = 20000)
    {
        SCOPED_TRACE(when);
        const Landscape::Stamp& map = landscape.stamps().front();
        const int column0 = (map.x0 >> 16) - margin, row0 = (map.z0 >> 16) - margin;
        const int column1 = (map.x1 >> 16) + margin, row1 = (map.z1 >> 16) + margin;
        const std::size_t n = static_cast<std::size_t>(column1 - column0) * static_cast<std::size_t>(row1 - row0);
        std::vector<std::uint8_t> cached(n), direct(n);
        landscape.compose_heights(column0, row0, column1, row1, cached.data());
        landscape.compose_heights_directly(column0, row0, column1, row1, direct.data());
        ASSERT_EQ(cached, direct);

        int mismatches = 0;
        const auto expect_same_height = [&](float x, float z) {
            const float grid = landscape.height_at(x, z), composed = landscape.height_at_directly(x, z);
            if (std::bit_cast<std::uint32_t>(grid) != std::bit_cast<std::uint32_t>(composed) && ++mismatches <= 5)
                ADD_FAILURE() << "at (" << x << ", " << z << "): " << grid << " from the grid, " << composed
                              << " composed";
        };
        for (int row = row0; row < row1; ++row)
            for (int column = column0; column < column1; ++column) {
                expect_same_height(250.0f * static_cast<float>(column), -250.0f * static_cast<float>(row));
                expect_same_height(250.0f * (static_cast<float>(column) + 0.5f),
                                   -250.0f * (static_cast<float>(row) + 0.5f));
            }
        std::uniform_real_distribution<float> x(250.0f * static_cast<float>(column0),
                                                250.0f * static_cast<float>(column1));
        std::uniform_real_distribution<float> z(-250.0f * static_cast<float>(row1), -250.0f * static_cast<float>(row0));
        for (int i = 0; i < random_points; ++i) expect_same_height(x(random), z(random));
        EXPECT_EQ(mismatches, 0);

        // Rays from a little below to well above the ground, most of them long and
        // flat as sight rays are, some steep: the same fraction and contact both ways.
        std::uniform_real_distribution<float> lift(-30.0f, 600.0f), unit(-1.0f, 1.0f), length(0.0f, 9000.0f);
        int hits = 0;
        for (int i = 0; i < random_points / 4; ++i) {
            const float sx = x(random), sz = z(random);
            const qrn::Vector3 start(sx, landscape.height_at(sx, sz) + lift(random), sz);
            const qrn::Vector3 direction =
                qrn::normalized_or_zero(qrn::Vector3(unit(random), unit(random) * (i % 4 == 0 ? 1.0f : 0.1f), unit(random)));
            const float reach = length(random);
            ContactRecord grid, composed;
            const float f = landscape.ray_cast(start, direction, reach, grid);
            const float g = landscape.ray_cast_directly(start, direction, reach, composed);
            const auto bits = [](float v) { return std::bit_cast<std::uint32_t>(v); };
            const bool same = bits(f) == bits(g) &&
                              (f == -1.0f || (grid.point == composed.point && grid.normal == composed.normal &&
                                              bits(grid.depth) == bits(composed.depth) &&
                                              bits(grid.friction) == bits(composed.friction)));
            if (!same && ++mismatches <= 5)
                ADD_FAILURE() << "ray from (" << start.x << ", " << start.y << ", " << start.z << ") length " << reach
                              << ": " << f << " over the grid, " << g << " composed";
            hits += f >= 0.0f ? 1 : 0;
        }
        EXPECT_EQ(mismatches, 0);
        EXPECT_GT(hits, random_points / 200);  // the rays meet the ground often enough to mean something
    }

    landscape_test::TerrainFolder folder;
    std::unique_ptr<DataFileIndex> index;
    qrn::FileArchiveLocator locator;
    Landscape landscape{locator, nullptr};
    std::mt19937 random{96};
};

TEST_F(LandscapeHeightGridTest, OnSandpitTheGridMatchesCompositionThroughCratersAndStamps)
{
    const std::filesystem::path built = std::filesystem::path(CORVANE_GAMEDATA_DIR) / "data/maps/sandpit";
    std::filesystem::create_directories("data/maps/sandpit");
    for (const char* block : {"sandpit", "outofbound", "boom0", "gopher"})
        for (const char* suffix : {"_map.tga", "_light.tga", "_displacement.tga", "_toplight.tga"})
            if (std::filesystem::exists(built / (std::string(block) + suffix)))
                std::filesystem::copy_file(built / (std::string(block) + suffix),
                                           std::filesystem::path("data/maps/sandpit") / (std::string(block) + suffix));
    index = std::make_unique<DataFileIndex>();
    ASSERT_TRUE(landscape.load("sandpit"));
    ASSERT_GE(landscape.stamps().size(), 1u);
    expect_grid_matches_composition("as loaded");

    // The craters the game makes: boom0 burnt into the map where shells land.
    for (const auto& [x, z] : {std::pair{4000.0f, -5000.0f}, {16125.0f, -16090.5f}, {31000.0f, -31000.0f},
                               {60.0f, -60.0f}})
        landscape.stamp_block("boom0", x, z, true, false, false, true);
    expect_grid_matches_composition("after craters");
    // Stamps over the map (additive and blended, at fractional places), one off it.
    landscape.stamp_block("gopher", 7777.0f, -9123.0f, false, false, false, true);
    landscape.stamp_block("boom0", 20100.0f, -3050.0f, false, true, false, false);
    landscape.stamp_block("gopher", -40000.0f, 5000.0f, true, false, false, true);
    expect_grid_matches_composition("after stamps");
    // A crater under a stamp changes what the stamp blends over.
    landscape.stamp_block("boom0", 7777.0f, -9123.0f, true, false, false, true);
    expect_grid_matches_composition("after a crater under a stamp");
}

TEST_F(LandscapeHeightGridTest, OnRandomTerrainTheGridMatchesCompositionThroughCratersAndStamps)
{
    std::uniform_int_distribution<int> byte(0, 255);
    const auto random_block = [&](int width, int height) {
        BlockImages block(width, height);
        for (auto* channel : {&block.heights, &block.weight, &block.crater_floor}) {
            for (std::uint8_t& value : *channel) value = static_cast<std::uint8_t>(byte(random));
        }
        // Full and zero weights, the ends of every mix, now and then.
        for (std::size_t i = 0; i < block.n(); i += 7) block.weight[i] = i % 2 ? 255 : 0;
        return block;
    };
    landscape_test::write_map(folder, "rough", random_block(40, 33));
    folder.write_block("rough", "bump", random_block(9, 7));
    folder.write_block("rough", "hole", random_block(6, 6));
    index = std::make_unique<DataFileIndex>();
    landscape.load("rough");
    landscape.load_block("rough", "bump");
    landscape.load_block("rough", "hole");
    expect_grid_matches_composition("as loaded");

    std::uniform_real_distribution<float> x(-2000.0f, 11000.0f), z(-9000.0f, 1500.0f);
    for (int round = 0; round < 6; ++round) {
        const bool blend = round % 2 == 0, centre = round % 3 == 0;
        landscape.stamp_block("bump", x(random), z(random), false, blend, false, centre);  // a stamp
        landscape.stamp_block("hole", x(random), z(random), true, blend, false, centre);   // a crater, mostly
        landscape.stamp_block("hole", x(random), z(random), false, !blend, false, centre);
        expect_grid_matches_composition("round " + std::to_string(round), 6, 4000);
    }
    // The map's own block stamped again, then a crater burnt under that stamp too.
    landscape.stamp_block("rough", 1234.5f, -777.7f, false, true, false, false);
    expect_grid_matches_composition("after the map's block as a stamp", 6, 4000);
    landscape.stamp_block("hole", 3000.0f, -2500.0f, true, false, false, true);
    landscape.stamp_block("hole", 3600.0f, -2100.0f, true, true, false, true);
    expect_grid_matches_composition("after craters under it", 6, 4000);
}

}  // namespace
