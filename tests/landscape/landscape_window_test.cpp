#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <set>
#include <utility>
#include <vector>

#include "Source/Landscape/LscpArea.h"
#include "tests/landscape/terrain_images.h"

namespace {

using landscape_test::BlockImages;
constexpr int kSize = Landscape::kWindowSize;

// A 40 x 40 map whose heights and blend change from sample to sample.
BlockImages sloped_map()
{
    BlockImages map(40, 40);
    for (int r = 0; r < 40; ++r)
        for (int c = 0; c < 40; ++c) {
            map.heights[map.at(c, r)] = static_cast<std::uint8_t>(100 + (c * 5 + r * 3) % 100);
            map.blend[map.at(c, r)] = static_cast<std::uint8_t>(c * 6);
        }
    return map;
}

class LandscapeWindowTest : public ::testing::Test {
protected:
    LandscapeWindowTest()
    {
        landscape_test::write_map(folder, "slope", sloped_map());
        BlockImages crater(6, 6, 0, 255);
        folder.write_block("slope", "crater", crater);
        DataFileIndex index;
        landscape.load("slope");
        landscape.load_block("slope", "crater");
    }

    // Marks every area's vertices as taken by a device.
    void take_vertices()
    {
        std::array<LscpArea::TerrainVertex, 289> buffer;
        for (int k = 0; k < kSize * kSize; ++k) landscape.area(k)->fill_vertices(buffer.data(), 289);
    }
    std::set<std::pair<int, int>> changed_cells() const
    {
        std::set<std::pair<int, int>> cells;
        for (int j = 0; j < kSize; ++j)
            for (int i = 0; i < kSize; ++i)
                if (landscape.window_area(i, j)->changed()) cells.insert({i, j});
        return cells;
    }
    std::array<std::array<const LscpArea*, kSize>, kSize> grid() const
    {
        std::array<std::array<const LscpArea*, kSize>, kSize> g{};
        for (int j = 0; j < kSize; ++j)
            for (int i = 0; i < kSize; ++i) g[j][i] = landscape.window_area(i, j);
        return g;
    }
    // Every window cell shows area (ox + i, oz + j) with the composed samples there.
    void expect_window_at(int ox, int oz, const char* what) const
    {
        for (int j = 0; j < kSize; ++j)
            for (int i = 0; i < kSize; ++i) {
                const LscpArea& area = *landscape.window_area(i, j);
                ASSERT_EQ(area.origin().x, 4000.0f * static_cast<float>(ox + i)) << what << " " << i << "," << j;
                ASSERT_EQ(area.origin().z, -4000.0f * static_cast<float>(oz + j)) << what << " " << i << "," << j;
                for (int v = 0; v < 289; v += 36) {
                    const qrn::Vector3& p = area.vertex_position(v);
                    ASSERT_EQ(p.y, landscape.height_at(p.x, p.z)) << what << " " << i << "," << j << " vertex " << v;
                }
            }
    }

    landscape_test::TerrainFolder folder;
    qrn::FileArchiveLocator locator;
    Landscape landscape{locator, nullptr};
};

std::set<std::pair<int, int>> cells_where(bool (*in)(int, int))
{
    std::set<std::pair<int, int>> cells;
    for (int j = 0; j < kSize; ++j)
        for (int i = 0; i < kSize; ++i)
            if (in(i, j)) cells.insert({i, j});
    return cells;
}

TEST_F(LandscapeWindowTest, LoadPlacesTheWindowAroundTheOrigin)
{
    expect_window_at(-8, -8, "after load");
    for (int j = 0; j < kSize; ++j)
        for (int i = 0; i < kSize; ++i) EXPECT_EQ(landscape.window_area(i, j), landscape.area(17 * j + i));
}

TEST_F(LandscapeWindowTest, CameraMovesScrollTheGridAndPlaceOnlyTheCellsComingIntoView)
{
    const struct {
        const char* what;
        float x, z;
        int ox, oz;          // the new window origin
        int shift_x, shift_z;  // a kept cell (i, j) shows the area of old cell (i + shift_x, j + shift_z)
        bool rebuilt;
        bool (*placed)(int, int);
        std::uint64_t composed;
    } cases[] = {
        {"one area +x", 4100, 0, -7, -8, 1, 0, false, [](int i, int) { return i == 16; }, 17},
        {"one area -z", 0, -4100, -8, -7, 0, 1, false, [](int, int j) { return j == 16; }, 17},
        {"one area each way", 4100, -4100, -7, -7, 1, 1, false, [](int i, int j) { return i == 16 || j == 16; },
         33},
        {"three areas -x", -8100, 0, -11, -8, -3, 0, false, [](int i, int) { return i <= 2; }, 51},
        {"exactly 17 areas +x", 17 * 4000 + 100, 0, 9, -8, 0, 0, false, [](int, int) { return true; }, 289},
        {"18 areas +x", 18 * 4000 + 100, 0, 10, -8, 0, 0, true, [](int, int) { return true; }, 289},
        {"far out -z", 0, -90000000, -8, 22492, 0, 0, true, [](int, int) { return true; }, 289},
        {"inside the same area", 3999, -3999, -8, -8, 0, 0, false, [](int, int) { return false; }, 0},
    };
    for (const auto& c : cases) {
        landscape.update_window(0, 50, 0);
        landscape.update_window(100000, 0, 0);  // away and back: a fresh window at the origin
        landscape.update_window(0, 50, 0);
        const auto before = grid();
        take_vertices();
        const std::uint64_t composed = landscape.tiles_composed();
        landscape.update_window(c.x, 0, c.z);
        EXPECT_EQ(changed_cells(), cells_where(c.placed)) << c.what;
        EXPECT_EQ(landscape.tiles_composed() - composed, c.composed) << c.what;
        expect_window_at(c.ox, c.oz, c.what);
        for (int j = 0; j < kSize; ++j)
            for (int i = 0; i < kSize; ++i) {
                if (c.rebuilt) {
                    EXPECT_EQ(landscape.window_area(i, j), landscape.area(17 * j + i)) << c.what;
                } else if (!c.placed(i, j)) {
                    EXPECT_EQ(landscape.window_area(i, j), before[j + c.shift_z][i + c.shift_x]) << c.what;
                }
            }
    }
}

TEST_F(LandscapeWindowTest, MovingBackComposesTheColumnThatLeftAgain)
{
    landscape.update_window(4100, 0, 0);
    const std::uint64_t composed = landscape.tiles_composed();
    take_vertices();
    landscape.update_window(0, 0, 0);
    EXPECT_EQ(landscape.tiles_composed() - composed, 17u);
    EXPECT_EQ(changed_cells(), cells_where([](int i, int) { return i == 0; }));
    expect_window_at(-8, -8, "back");
}

TEST_F(LandscapeWindowTest, FarBelowTheMapTheAreasHoldDefaultSamples)
{
    landscape.update_window(0, 0, -100000000.0f);
    std::array<LscpArea::TerrainVertex, 289> vertices;
    for (int j = 0; j < kSize; ++j)
        for (int i = 0; i < kSize; ++i) {
            landscape.area(17 * j + i)->fill_vertices(vertices.data(), 289);
            for (const LscpArea::TerrainVertex& v : vertices) {
                ASSERT_EQ(v.y, -3200.0f);
                ASSERT_EQ(v.colour[0], 127);
                ASSERT_EQ(v.colour[1], 127);
                ASSERT_EQ(v.colour[2], 127);
                ASSERT_EQ(v.colour[3], 0);
            }
        }
}

TEST_F(LandscapeWindowTest, PositionsTheWindowCannotHoldLeaveItWhereItIs)
{
    const float nan = std::nanf("");
    const float inf = INFINITY;
    const auto before = grid();
    take_vertices();
    for (const auto& [x, z] : std::vector<std::pair<float, float>>{{nan, 0}, {0, inf}, {-inf, 0}, {1e12f, 0}, {0, -3e38f}}) {
        landscape.update_window(x, 0, z);
        EXPECT_EQ(grid(), before) << x << "," << z;
        EXPECT_TRUE(changed_cells().empty()) << x << "," << z;
    }
    expect_window_at(-8, -8, "refused");
}

TEST_F(LandscapeWindowTest, StampsRefreshExactlyTheAreasTheirSamplesReach)
{
    // At (8000, -8000) the 6 x 6 block covers samples 32..37 in x and z: areas 1 and 2
    // (samples 16..32 and 32..48) each way, window cells 9 and 10.
    const struct {
        const char* what;
        bool merge;
    } cases[] = {{"crater burnt into the map", true}, {"stamp on top", false}};
    for (const auto& c : cases) {
        take_vertices();
        const float before = landscape.height_at(8750.0f, -8750.0f);
        landscape.stamp_block("crater", 8000.0f, -8000.0f, c.merge, !c.merge, false, false);
        EXPECT_NE(landscape.height_at(8750.0f, -8750.0f), before) << c.what;
        EXPECT_EQ(changed_cells(), cells_where([](int i, int j) { return (i == 9 || i == 10) && (j == 9 || j == 10); }))
            << c.what;
        expect_window_at(-8, -8, c.what);
    }
}

TEST_F(LandscapeWindowTest, CollectedTrianglesAreTheFullResolutionSurface)
{
    // Coarse levels on display change nothing.
    for (int k = 0; k < kSize * kSize; ++k)
        for (int s = 0; s < 16; ++s) landscape.area(k)->sector(s % 4, s / 4).set_level(1.0f);
    std::array<qrn::Vector3, 192> vertices, vertex_normals;
    std::array<qrn::Vector3, 64> face_normals;
    TerrainTriangleList list{64, 0, vertices.data(), vertex_normals.data(), face_normals.data()};
    landscape.collect_triangles(5125.0f, 0.0f, -5125.0f, 1000.0f, 1000.0f, list);
    EXPECT_EQ(list.count, 32);  // 4 x 4 cells, two triangles each
    for (int t = 0; t < list.count; ++t) {
        const qrn::Vector3& n = face_normals[static_cast<std::size_t>(t)];
        EXPECT_GT(n.y, 0.0f);
        EXPECT_NEAR(n.length(), 1.0f, 1e-5f);
        for (int k = 0; k < 3; ++k) {
            const qrn::Vector3& p = vertices[static_cast<std::size_t>(3 * t + k)];
            EXPECT_EQ(p.y, landscape.height_at(p.x, p.z)) << t;
            EXPECT_EQ(vertex_normals[static_cast<std::size_t>(3 * t + k)], n);
            EXPECT_GE(p.x, 4625.0f - 250.0f);
            EXPECT_LE(p.x, 5625.0f + 250.0f);
        }
    }
}

}  // namespace
