#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>

#include "tests/landscape/terrain_images.h"

namespace {

using landscape_test::BlockImages;

class LandscapeQueryTest : public ::testing::Test {
protected:
    // Loads the map "test" from `map_block`.
    void load(const BlockImages& map_block)
    {
        landscape_test::write_map(folder, "test", map_block);
        index = std::make_unique<DataFileIndex>();
        landscape.load("test");
    }

    landscape_test::TerrainFolder folder;
    std::unique_ptr<DataFileIndex> index;
    qrn::FileArchiveLocator locator;
    Landscape landscape{locator, nullptr};
};

TEST_F(LandscapeQueryTest, PointsOffTheMapAnswerTheDefaults)
{
    load(BlockImages(8, 8, 200));
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        float x, z;
    } points[] = {{-100000.0f, 100000.0f}, {1.0e7f, -3.0e6f}, {3.0e30f, -2.0e30f},
                  {nan, -500.0f},          {500.0f, inf},     {-inf, nan}};
    for (const auto& p : points) {
        EXPECT_EQ(landscape.height_at(p.x, p.z), -3200.0f) << p.x << ", " << p.z;
        EXPECT_FLOAT_EQ(landscape.surface_at(p.x, p.z), 1.5f) << p.x << ", " << p.z;
        EXPECT_EQ(landscape.gravel_mask_at(p.x, p.z), 0.0f) << p.x << ", " << p.z;
        EXPECT_EQ(landscape.light_at(p.x, p.z), 0x007F7F7Fu) << p.x << ", " << p.z;
        EXPECT_EQ(landscape.toplight_at(p.x, p.z), 0u) << p.x << ", " << p.z;
        EXPECT_FALSE(landscape.contains(p.x, p.z)) << p.x << ", " << p.z;
        const qrn::Vector3 up = landscape.normal_at(p.x, p.z);
        EXPECT_EQ(up, qrn::Vector3(0.0f, 1.0f, 0.0f)) << p.x << ", " << p.z;
        ContactRecord hit;
        hit.depth = 77.0f;
        // Only the first point lies where the grid reaches: its ray meets the default ground.
        const float fraction =
            landscape.ray_cast(qrn::Vector3(p.x, 10000.0f, p.z), qrn::Vector3(0.0f, -1.0f, 0.0f), 20000.0f, hit);
        EXPECT_EQ(fraction >= 0.0f, &p == &points[0]) << p.x << ", " << p.z;
        if (&p == &points[0]) {
            EXPECT_NEAR(hit.point.y, -3200.0f, 100.0f);
        }
    }
}

TEST_F(LandscapeQueryTest, TheMapBlockCoversItsImageFromTheSecondColumnAndRowOn)
{
    const int w = 6, h = 5;
    BlockImages map(w, h);
    for (int row = 0; row < h; ++row)
        for (int column = 0; column < w; ++column)
            map.heights[map.at(column, row)] = static_cast<std::uint8_t>(40 * column + 7 * row);
    load(map);

    for (int row = -1; row <= h; ++row)
        for (int column = -1; column <= w; ++column) {
            std::uint8_t height, light[3], blend, surface, gravel;
            landscape.compose_sample(column, row, height, light, blend, surface, gravel);
            const bool covered = column >= 0 && column <= w - 2 && row >= 0 && row <= h - 2;
            // Weight 255 keeps 255/256 of the image value over the default 0.
            const int expected = covered ? (map.heights[map.at(column + 1, row + 1)] * 255) >> 8 : 0;
            EXPECT_EQ(height, expected) << column << ", " << row;
            EXPECT_EQ(landscape.height_at(250.0f * column, -250.0f * row), (height / 4.0f - 32.0f) * 100.0f)
                << column << ", " << row;
        }
    const auto [size_x, size_z] = landscape.world_size();
    EXPECT_EQ(size_x, w * 250.0f);
    EXPECT_EQ(size_z, h * 250.0f);
    EXPECT_EQ(landscape.heightmap_data(), landscape.find_block("test"));
}

TEST_F(LandscapeQueryTest, HeightsAreContinuousBetweenSamples)
{
    BlockImages map(6, 6);
    for (int row = 0; row < 6; ++row)
        for (int column = 0; column < 6; ++column)
            map.heights[map.at(column, row)] = static_cast<std::uint8_t>(50 * ((column + row) % 3));
    load(map);
    float previous = landscape.height_at(0.0f, -300.0f);
    for (float x = 1.0f; x < 1000.0f; x += 1.0f) {
        const float here = landscape.height_at(x, -300.0f);
        // The steepest cell rises 99 samples (2475 units) over its 250.
        EXPECT_LT(std::fabs(here - previous), 12.0f) << x;
        previous = here;
    }
}

TEST_F(LandscapeQueryTest, ContainsFollowsTheOutOfBoundsFlags)
{
    BlockImages map(6, 6);
    map.out_of_bounds[map.at(3, 2)] = 1;  // sample (2, 1)
    load(map);
    const struct {
        float x, z;
        bool inside;
    } cases[] = {{10.0f, -10.0f, true},   {1240.0f, -1240.0f, true}, {1260.0f, -10.0f, false}, {10.0f, -1260.0f, false},
                 {-10.0f, -10.0f, false}, {10.0f, 10.0f, false},     {600.0f, -300.0f, false}, {400.0f, -300.0f, true}};
    for (const auto& c : cases) EXPECT_EQ(landscape.contains(c.x, c.z), c.inside) << c.x << ", " << c.z;
}

TEST_F(LandscapeQueryTest, SurfaceRisesSmoothlyAcrossACell)
{
    BlockImages map(6, 6);
    std::fill(map.surface.begin(), map.surface.end(), 0);
    map.surface[map.at(3, 3)] = 255;  // sample (2, 2): the far corner of cell (1, 1)
    load(map);
    const auto smooth = [](float f) { return (3.0f - 2.0f * f) * f * f; };
    const float corner = 1.5f;
    const struct {
        float fx, fz;
    } points[] = {{0.0f, 0.0f}, {0.5f, 0.0f}, {0.0f, 0.7f}, {0.25f, 0.5f}, {0.9f, 0.6f}, {0.999f, 0.999f}};
    for (const auto& p : points)
        EXPECT_NEAR(landscape.surface_at(250.0f * (1.0f + p.fx), -250.0f * (1.0f + p.fz)),
                    corner * smooth(p.fx) * smooth(p.fz), 2e-4f)
            << p.fx << ", " << p.fz;
}

TEST_F(LandscapeQueryTest, RayCastsMeetFlatGround)
{
    load(BlockImages(12, 12, 129));  // composed 128: height 0
    ASSERT_EQ(landscape.height_at(1000.0f, -1000.0f), 0.0f);
    const qrn::Vector3 down(0.0f, -1.0f, 0.0f), east(1.0f, 0.0f, 0.0f);

    ContactRecord below;
    const qrn::Vector3 start(1000.0f, -10.0f, -1000.0f);
    EXPECT_EQ(landscape.ray_cast(start, down, 100.0f, below), 0.0f);
    EXPECT_EQ(below.point, start);
    EXPECT_FLOAT_EQ(below.depth, 10.0f);
    EXPECT_EQ(below.normal, qrn::Vector3(0.0f, 1.0f, 0.0f));
    EXPECT_FLOAT_EQ(below.friction, 1.5f);

    ContactRecord untouched;
    untouched.depth = 42.0f;
    untouched.point = qrn::Vector3(1.0f, 2.0f, 3.0f);
    EXPECT_EQ(landscape.ray_cast(qrn::Vector3(300.0f, 10.0f, -1000.0f), east, 2000.0f, untouched), -1.0f);
    EXPECT_EQ(untouched.depth, 42.0f);
    EXPECT_EQ(untouched.point, qrn::Vector3(1.0f, 2.0f, 3.0f));

    // The segment is widened by 1% of a step at both ends and the hit point is taken
    // along the unwidened step: from 50 above with length 100 (one step) the hit lies
    // at t = 51/102 of the step from 1 above the start, so 1 unit above the ground.
    ContactRecord one_step;
    EXPECT_FLOAT_EQ(landscape.ray_cast(qrn::Vector3(1000.0f, 50.0f, -1000.0f), down, 100.0f, one_step), 0.49f);
    EXPECT_FLOAT_EQ(one_step.point.y, 1.0f);
    EXPECT_FLOAT_EQ(one_step.depth, 51.0f);
    // Length 1000 takes two steps of 500: the first finds the hit at t = 505/510.
    ContactRecord two_steps;
    EXPECT_NEAR(landscape.ray_cast(qrn::Vector3(1000.0f, 500.0f, -1000.0f), down, 1000.0f, two_steps),
                (500.0f * 505.0f / 510.0f - 5.0f) / 1000.0f, 1e-6f);
}

TEST_F(LandscapeQueryTest, CollideSphereWritesTheCellPlanesAroundThePoint)
{
    BlockImages map(12, 12);
    for (int row = 0; row < 12; ++row)
        for (int column = 0; column < 12; ++column)
            map.heights[map.at(column, row)] = static_cast<std::uint8_t>(100 + 9 * column + 5 * row);
    load(map);

    std::array<TerrainCellPlane, 40> planes{};
    const struct {
        float radius;
        std::size_t room;
        int written;
    } cases[] = {{0.0f, 40, 4}, {249.0f, 40, 4}, {250.0f, 40, 16}, {600.0f, 40, 36}, {250.0f, 5, 5}, {-800.0f, 40, 0}};
    for (const auto& c : cases) {
        planes.fill(TerrainCellPlane{});
        planes[c.room < planes.size() ? c.room : 0].x_min = 12345.0f;  // a sentinel past the room given
        EXPECT_EQ(landscape.collide_sphere(1100.0f, -1100.0f, c.radius, std::span(planes.data(), c.room)), c.written)
            << c.radius;
        if (c.room < planes.size()) {
            EXPECT_EQ(planes[c.room].x_min, 12345.0f);
        }
    }

    // Radius 0 around (1100, -1100), in cell (4, 4): the cells of columns and rows 3 and 4.
    ASSERT_EQ(landscape.collide_sphere(1100.0f, -1100.0f, 0.0f, planes), 4);
    for (int i = 0; i < 4; ++i) {
        const TerrainCellPlane& plane = planes[i];
        const int column = 3 + i % 2, row = 3 + i / 2;
        EXPECT_EQ(plane.x_min, 250.0f * column);
        EXPECT_EQ(plane.x_max, 250.0f * (column + 1));
        EXPECT_EQ(plane.z_near, -250.0f * row);
        EXPECT_EQ(plane.z_far, -250.0f * (row + 1));
        EXPECT_EQ(plane.heights[0], landscape.height_at(plane.x_min, plane.z_near));
        EXPECT_EQ(plane.heights[1], landscape.height_at(plane.x_max, plane.z_near));
        EXPECT_EQ(plane.heights[2], landscape.height_at(plane.x_max, plane.z_far));
        EXPECT_EQ(plane.heights[3], landscape.height_at(plane.x_min, plane.z_far));
        EXPECT_NEAR(plane.normal.length(), 1.0f, 1e-6f);
        EXPECT_GT(plane.normal.y, 0.0f);
        const qrn::Vector3 corners[3] = {{plane.x_min, plane.heights[0], plane.z_near},
                                         {plane.x_max, plane.heights[1], plane.z_near},
                                         {plane.x_max, plane.heights[2], plane.z_far}};
        for (const qrn::Vector3& corner : corners)
            EXPECT_NEAR(plane.normal.x * corner.x + plane.normal.y * corner.y + plane.normal.z * corner.z, plane.d,
                        0.05f);
    }
}

}  // namespace
