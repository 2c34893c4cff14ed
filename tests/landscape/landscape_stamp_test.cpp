#include <gtest/gtest.h>

#include <vector>

#include "tests/landscape/terrain_images.h"

namespace {

using landscape_test::BlockImages;

// A 10 x 10 map of height 100, blend 10, surface 200, gravel mask 30 and light
// (60, 70, 80); the sample at image (5, 5) has a crater floor of 200.
BlockImages flat_map()
{
    BlockImages map(10, 10, 100);
    std::fill(map.blend.begin(), map.blend.end(), 10);
    std::fill(map.surface.begin(), map.surface.end(), 200);
    std::fill(map.gravel.begin(), map.gravel.end(), 30);
    for (std::size_t i = 0; i < map.n(); ++i) {
        map.light[3 * i] = 60;
        map.light[3 * i + 1] = 70;
        map.light[3 * i + 2] = 80;
    }
    map.crater_floor[map.at(5, 5)] = 200;
    return map;
}

// A crater block of 6 x 6 with the given height and weight and blend 250, surface 0,
// gravel mask 250 and light (250, 0, 250).
BlockImages crater(std::uint8_t height, std::uint8_t weight)
{
    BlockImages block(6, 6, height, weight);
    std::fill(block.blend.begin(), block.blend.end(), 250);
    std::fill(block.surface.begin(), block.surface.end(), 0);
    std::fill(block.gravel.begin(), block.gravel.end(), 250);
    for (std::size_t i = 0; i < block.n(); ++i) {
        block.light[3 * i] = 250;
        block.light[3 * i + 1] = 0;
        block.light[3 * i + 2] = 250;
    }
    return block;
}

class LandscapeStampTest : public ::testing::Test {
protected:
    void load(const BlockImages& crater_block)
    {
        landscape_test::write_map(folder, "pit", flat_map());
        folder.write_block("pit", "crater", crater_block);
        DataFileIndex index;
        landscape.load("pit");
        landscape.load_block("pit", "crater");
        map = landscape.heightmap_data();
        before = *map;
    }
    // Burns the crater centred at sample (5, 5): it starts at floor'(5 - 3 + 2.5) = 4, so
    // the block's samples 0..4 fall on map image columns and rows 4..8.
    int burn() { return landscape.stamp_block("crater", 1250.0f, -1250.0f, true, false, false, true); }

    landscape_test::TerrainFolder folder;
    qrn::FileArchiveLocator locator;
    Landscape landscape{locator, nullptr};
    const TerrainBlock* map = nullptr;
    TerrainBlock before;
};

// Which map image samples the centred crater reaches.
bool under_crater(int column, int row) { return column >= 4 && column <= 8 && row >= 4 && row <= 8; }

TEST_F(LandscapeStampTest, ACraterWithoutWeightOnlyRaisesHeightsToTheCraterFloor)
{
    load(crater(0, 0));
    EXPECT_EQ(burn(), -1);
    EXPECT_EQ(landscape.stamps().size(), 1u);
    for (int row = 0; row < 10; ++row)
        for (int column = 0; column < 10; ++column) {
            const int m = row * 10 + column;
            EXPECT_EQ(map->heights()[m], column == 5 && row == 5 ? 200 : 100) << column << ", " << row;
            EXPECT_EQ(map->blend()[m], before.blend()[m]);
            EXPECT_EQ(map->surface()[m], before.surface()[m]);
            EXPECT_EQ(map->gravel_mask()[m], before.gravel_mask()[m]);
            for (int c = 0; c < 3; ++c) EXPECT_EQ(map->light()[3 * m + c], before.light()[3 * m + c]);
        }
}

TEST_F(LandscapeStampTest, ACraterOfLevelHeightsBlendsEverythingButTheHeights)
{
    load(crater(128, 255));
    burn();
    for (int row = 0; row < 10; ++row)
        for (int column = 0; column < 10; ++column) {
            const int m = row * 10 + column;
            const bool under = under_crater(column, row);
            EXPECT_EQ(map->heights()[m], column == 5 && row == 5 ? 200 : 100) << column << ", " << row;
            EXPECT_EQ(map->blend()[m] != before.blend()[m], under) << column << ", " << row;
            EXPECT_EQ(map->surface()[m] != before.surface()[m], under) << column << ", " << row;
            EXPECT_EQ(map->gravel_mask()[m] != before.gravel_mask()[m], under) << column << ", " << row;
            EXPECT_EQ(map->light()[3 * m + 1] != before.light()[3 * m + 1], under) << column << ", " << row;
            EXPECT_EQ(map->crater_floor()[m], before.crater_floor()[m]);
            EXPECT_EQ(map->weight()[m], before.weight()[m]);
        }
    // A full-weight sample of the crater all but replaces the map's: 250 -> 249.
    EXPECT_EQ(map->blend()[44], 249);
    EXPECT_EQ(map->surface()[44], 0);
}

TEST_F(LandscapeStampTest, ADeepCraterDigsButNeverBelowTheCraterFloor)
{
    load(crater(0, 255));
    burn();
    for (int row = 0; row < 10; ++row)
        for (int column = 0; column < 10; ++column) {
            const int m = row * 10 + column;
            if (column == 5 && row == 5)
                EXPECT_GE(map->heights()[m], 200);
            else
                EXPECT_EQ(map->heights()[m] < 100, under_crater(column, row)) << column << ", " << row;
        }
    EXPECT_EQ(map->heights()[44], 0);  // 100 lowered by 128 steps, clamped at 0
    // The queries see the crater at once.
    EXPECT_LT(landscape.height_at(750.0f, -750.0f), landscape.height_at(250.0f, -250.0f));
}

TEST_F(LandscapeStampTest, DuringANetworkGameHeightsStayAndTheRestStillBlends)
{
    int asked = 0;
    landscape.set_network_game_query([&] {
        ++asked;
        return true;
    });
    load(crater(0, 255));
    burn();
    EXPECT_EQ(asked, 1);
    for (int m = 0; m < 100; ++m) EXPECT_EQ(map->heights()[m], before.heights()[m]) << m;
    EXPECT_NE(map->blend()[44], before.blend()[44]);
    EXPECT_NE(map->light()[3 * 44], before.light()[3 * 44]);
}

TEST_F(LandscapeStampTest, StampModeAppendsStampsInIdOrder)
{
    load(crater(128, 255));
    const std::size_t stamps = landscape.stamps().size();
    EXPECT_EQ(landscape.stamp_block("nothing", 0.0f, 0.0f, false, true, false, false), -1);
    EXPECT_EQ(landscape.stamps().size(), stamps);

    EXPECT_EQ(landscape.stamp_block("crater", 100000.0f, -100000.0f, true, true, false, false), 1);  // off the map
    EXPECT_EQ(landscape.stamp_block("crater", 500.0f, -500.0f, false, false, false, false), 2);
    EXPECT_EQ(landscape.stamp_block("pit", 500.0f, -500.0f, true, true, false, false), 3);  // the map's own block
    EXPECT_EQ(landscape.stamp_block("crater", 1.0e30f, 0.0f, false, true, false, false), -1);
    ASSERT_EQ(landscape.stamps().size(), 4u);
    EXPECT_EQ(landscape.stamps()[2].flags, Landscape::kAdditive);
    EXPECT_EQ(landscape.stamps()[2].x0, 2 * 65536);
    EXPECT_EQ(landscape.stamps()[3].flags, 0u);
}

TEST_F(LandscapeStampTest, ACentredBlockStartsHalfItsSizeLessTwoAndAHalfBack)
{
    landscape_test::write_map(folder, "pit", flat_map());
    folder.write_block("pit", "wide", BlockImages(21, 9));
    DataFileIndex index;
    landscape.load("pit");
    landscape.load_block("pit", "wide");
    ASSERT_EQ(landscape.stamp_block("wide", 2500.0f, 0.0f, false, true, false, true), 1);
    const Landscape::Stamp& stamp = landscape.stamps().back();
    EXPECT_EQ(stamp.x0 >> 16, 2);  // floor'(10 - 10.5 + 2.5)
    EXPECT_EQ(stamp.x1 - stamp.x0, 21 * 65536);
    // floor' takes an exact negative value one further down: floor'(0 - 4.5 + 2.5) = -3.
    EXPECT_EQ(stamp.z0 >> 16, -3);
}

TEST_F(LandscapeStampTest, AdditiveStampsOfLevelHeightsAndUnweightedStampsChangeNothing)
{
    load(crater(128, 0));
    std::vector<std::uint8_t> heights(12 * 12), surface(12 * 12), toplight(3 * 12 * 12);
    landscape.compose_heights(-1, -1, 11, 11, heights.data());
    landscape.compose_surface(-1, -1, 11, 11, surface.data());
    landscape.compose_toplight(-1, -1, 11, 11, toplight.data());
    // Additive with heights 128: no height moves; weight 0: no other channel moves.
    landscape.stamp_block("crater", 300.0f, -700.0f, false, false, false, false);
    landscape.stamp_block("crater", 1300.0f, -200.0f, false, true, false, false);
    std::vector<std::uint8_t> heights_after(heights.size()), surface_after(surface.size()),
        toplight_after(toplight.size());
    landscape.compose_heights(-1, -1, 11, 11, heights_after.data());
    landscape.compose_surface(-1, -1, 11, 11, surface_after.data());
    landscape.compose_toplight(-1, -1, 11, 11, toplight_after.data());
    EXPECT_EQ(heights_after, heights);
    EXPECT_EQ(surface_after, surface);
    EXPECT_EQ(toplight_after, toplight);
}

TEST_F(LandscapeStampTest, ALaterStampBlendsOverTheMapByItsWeight)
{
    load(crater(250, 255));
    const float before_height = landscape.height_at(1000.0f, -1000.0f);
    ASSERT_EQ(landscape.stamp_block("crater", 500.0f, -500.0f, false, true, false, false), 1);
    // Sample (4, 4) lies inside the stamp at (2, 2): its heights replace the map's.
    EXPECT_GT(landscape.height_at(1000.0f, -1000.0f), before_height);
    // The map's composed 99 under the stamp's 250 at weight 65280: (99 x 256 + 250 x 65280) >> 16 = 249.
    EXPECT_EQ(landscape.height_at(1000.0f, -1000.0f), (249 / 4.0f - 32.0f) * 100.0f);
    EXPECT_EQ(landscape.height_at(2000.0f, -2000.0f), before_height);  // sample 8: beyond the stamp's 5 columns
}

}  // namespace
