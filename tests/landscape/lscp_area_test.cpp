#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "Source/Landscape/LscpArea.h"
#include "engine/scene/camera.h"

namespace {

using Sector = LscpArea::Sector;

// A tile of 17 x 17 samples the test owns.
struct Tile {
    std::array<std::uint8_t, 289> heights{};
    std::array<std::uint8_t, 289> blend{};
    std::array<std::uint8_t, 867> light{};

    explicit Tile(std::uint8_t height = 128) { heights.fill(height); }
    void give(LscpArea& area, const qrn::Vector3& origin = {}) const
    {
        area.set_tile(origin, heights.data(), blend.data(), light.data());
    }
};

// The local (column, row) of sector vertex k.
std::pair<int, int> local(int k) { return {k % 5, k / 5}; }

// Twice the area of the triangles a sector emits, in cell units (a sector is 16 cells).
double doubled_area(const std::vector<std::uint16_t>& indices)
{
    double sum = 0.0;
    for (std::size_t t = 0; t + 2 < indices.size(); t += 3) {
        const int ax = indices[t] % 17, az = indices[t] / 17;
        const int bx = indices[t + 1] % 17, bz = indices[t + 1] / 17;
        const int cx = indices[t + 2] % 17, cz = indices[t + 2] / 17;
        sum += std::abs((bx - ax) * (cz - az) - (cx - ax) * (bz - az));
    }
    return sum;
}

std::vector<std::uint16_t> emit(const Sector& sector, int base = 0)
{
    std::vector<std::uint16_t> out(LscpArea::kMaxIndices);
    out.resize(static_cast<std::size_t>(sector.emit_indices(base, out.data())));
    return out;
}

TEST(LscpSector, LevelFollowsTheFactorRoundedHalfToEvenAndClamped)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        float factor;
        int level;
    } cases[] = {{2.5f, 2}, {3.5f, 4}, {1.5f, 2}, {4.5f, 4}, {0.2f, 1}, {-40.0f, 1}, {7.0f, 5},
                 {3.2f, 3}, {3.7f, 4}, {1.0f, 1}, {5.0f, 5},   {nan, 5},     {inf, 5}, {-inf, 1}};
    for (const auto& c : cases) {
        Sector sector;
        sector.set_level(c.factor);
        const auto indices = emit(sector);
        // Level L holds 2^L triangles that tile the whole sector.
        EXPECT_EQ(indices.size(), 3u << c.level) << c.factor;
        EXPECT_EQ(doubled_area(indices), 32.0) << c.factor;
    }
}

// A camera at `position` looking along -z with the given far distance.
std::unique_ptr<qrn::Camera> camera_at(const qrn::Vector3& position, float far_distance)
{
    auto camera = std::make_unique<qrn::Camera>();
    camera->far_distance = far_distance;
    camera->set_position(position);
    camera->update_transforms();
    return camera;
}

TEST(LscpArea, LevelOfDetailFromTheCameraDecidesTheTrianglesEmitted)
{
    const struct {
        const char* what;
        qrn::Vector3 camera;
        float far_distance;
        float detail;
        bool visible;
        int triangles;
    } cases[] = {
        {"near and full detail: every sector at level 5", {2125, 500, 3000}, 100000, 1.0f, true, 512},
        {"far and no detail: every sector at level 1", {2125, 500, 3000}, 6000, 0.0f, true, 32},
        {"centre at the camera: level 5", {2125, 500, -2125}, 6000, 0.0f, true, 512},
        {"detail below zero, a factor that is no number: level 5", {2125, 500, 3000}, 6000, -1.0f, true, 512},
        {"detail far above one, a negative factor: level 1", {2125, 500, 3000}, 100000, 100.0f, true, 32},
        {"behind the camera: invisible", {2125, 500, -9000}, 100000, 1.0f, false, 0},
    };
    Tile tile;
    for (const auto& c : cases) {
        LscpArea area;
        tile.give(area);
        const auto camera = camera_at(c.camera, c.far_distance);
        area.update_lod(*camera, c.detail);
        area.conform_sectors();
        EXPECT_EQ(area.visible(), c.visible) << c.what;
        EXPECT_EQ(area.build_indices(), c.triangles) << c.what;
        EXPECT_EQ(area.index_count(), 3 * c.triangles) << c.what;
        if (!c.visible)  // an invisible area still takes level 5 for its neighbours
            for (int k = 0; k < 16; ++k) EXPECT_EQ(emit(area.sector(k % 4, k / 4)).size(), 96u) << c.what;
    }
}

TEST(LscpSector, CoarseSectorSplitsAlongItsParentPathToMeetAFinerOne)
{
    LscpArea area;
    Sector& finer = area.sector(0, 0);
    Sector& coarse = area.sector(0, 1);  // finer is its side-1 neighbour
    finer.set_level(3.0f);
    coarse.set_level(1.0f);
    coarse.conform();
    // Node 3 is split, so are its parent 0 and 0's base partner 1: nodes 2, 4, 5, 8, 9.
    const std::uint64_t expected = (1u << 2) | (1u << 4) | (1u << 5) | (1u << 8) | (1u << 9);
    EXPECT_EQ(coarse.active_set(), expected);
    EXPECT_EQ(doubled_area(emit(coarse)), 32.0);
}

// The vertices that the triangles of one sector place on each of its edges
// (top, right, bottom, left), one bit per vertex along the edge. Edges that
// meet lie on the same grid line and span the same five vertices, so a shared
// edge shows the same bits from both sides.
using Edges = std::array<unsigned, 4>;

TEST(LscpArea, ConformedSectorsShareEveryEdgeVertexAcrossSectorsAndAreas)
{
    constexpr int kAreas = 3;
    std::vector<std::unique_ptr<LscpArea>> areas;
    for (int k = 0; k < kAreas * kAreas; ++k) areas.push_back(std::make_unique<LscpArea>());
    const auto at = [&](int i, int j) -> LscpArea& { return *areas[static_cast<std::size_t>(j * kAreas + i)]; };
    for (int j = 0; j < kAreas; ++j)
        for (int i = 0; i < kAreas; ++i) {
            if (i + 1 < kAreas) {
                at(i, j).set_neighbour(1, &at(i + 1, j));
                at(i + 1, j).set_neighbour(3, &at(i, j));
            }
            if (j + 1 < kAreas) {
                at(i, j).set_neighbour(2, &at(i, j + 1));
                at(i, j + 1).set_neighbour(0, &at(i, j));
            }
        }
    std::mt19937 random(20261214);
    std::uniform_real_distribution<float> factor(0.5f, 5.5f);
    constexpr int kSectors = 4 * kAreas;
    std::vector<Edges> edges(kSectors * kSectors);
    std::vector<std::uint16_t> indices(LscpArea::kMaxIndices);
    for (int round = 0; round < 3000; ++round) {
        for (auto& area : areas) {
            const float f = factor(random);
            for (int k = 0; k < 16; ++k) area->sector(k % 4, k / 4).set_level(f);
        }
        for (auto& area : areas) area->conform_sectors();

        // Edge vertices per global sector (column gi, row gj).
        for (int gj = 0; gj < kSectors; ++gj)
            for (int gi = 0; gi < kSectors; ++gi) {
                const int count = at(gi / 4, gj / 4).sector(gi % 4, gj % 4).emit_indices(0, indices.data());
                Edges& e = edges[static_cast<std::size_t>(gj * kSectors + gi)];
                e = {};
                for (int k = 0; k < count; ++k) {
                    const std::uint16_t v = indices[static_cast<std::size_t>(k)];
                    const auto [c, r] = local(v % 17 + 5 * (v / 17));
                    if (r == 0) e[0] |= 1u << c;
                    if (c == 4) e[1] |= 1u << r;
                    if (r == 4) e[2] |= 1u << c;
                    if (c == 0) e[3] |= 1u << r;
                }
            }
        for (int gj = 0; gj < kSectors; ++gj)
            for (int gi = 0; gi < kSectors; ++gi) {
                const Edges& e = edges[static_cast<std::size_t>(gj * kSectors + gi)];
                if (gi + 1 < kSectors)
                    ASSERT_EQ(e[1], edges[static_cast<std::size_t>(gj * kSectors + gi + 1)][3])
                        << "round " << round << " sector " << gi << "," << gj << " right edge";
                if (gj + 1 < kSectors)
                    ASSERT_EQ(e[2], edges[static_cast<std::size_t>((gj + 1) * kSectors + gi)][0])
                        << "round " << round << " sector " << gi << "," << gj << " bottom edge";
            }
    }
}

TEST(LscpArea, VerticesCarryTheTileHeightLightBlendAndTextureCoordinates)
{
    const qrn::Vector3 origin(8000, 0, -4000);
    for (const std::uint8_t s : {std::uint8_t{0}, std::uint8_t{77}, std::uint8_t{128}, std::uint8_t{255}}) {
        Tile tile(s);
        for (std::size_t k = 0; k < 289; ++k) {
            tile.blend[k] = static_cast<std::uint8_t>(k * 7);
            for (std::size_t c = 0; c < 3; ++c) tile.light[3 * k + c] = static_cast<std::uint8_t>(k + 60 * c);
        }
        LscpArea area;
        tile.give(area, origin);
        EXPECT_TRUE(area.changed());
        std::array<LscpArea::TerrainVertex, 289> vertices{};
        area.fill_vertices(vertices.data(), 289);
        EXPECT_FALSE(area.changed());
        for (int r = 0; r < 17; ++r)
            for (int c = 0; c < 17; ++c) {
                const std::size_t k = static_cast<std::size_t>(r * 17 + c);
                const LscpArea::TerrainVertex& v = vertices[k];
                EXPECT_EQ(v.y, (s - 128) * 25.0f);
                EXPECT_EQ(v.x, 8000.0f + 250.0f * static_cast<float>(c));
                EXPECT_EQ(v.z, -4000.0f - 250.0f * static_cast<float>(r));
                EXPECT_EQ(v.colour[0], tile.light[3 * k]);
                EXPECT_EQ(v.colour[1], tile.light[3 * k + 1]);
                EXPECT_EQ(v.colour[2], tile.light[3 * k + 2]);
                EXPECT_EQ(v.colour[3], tile.blend[k]);
                EXPECT_FLOAT_EQ(v.u, v.x / 1500.0f);
                EXPECT_FLOAT_EQ(v.v, v.z / 1500.0f);
            }
        EXPECT_EQ(area.min_height(), (s - 128) * 25.0f);
        EXPECT_EQ(area.max_height(), (s - 128) * 25.0f);
        // Flat ground: every full-resolution triangle faces up.
        for (int id = 0; id < 512; ++id) {
            const LscpArea::Triangle t = area.triangle(id);
            EXPECT_NEAR(t.normal.y, 1.0f, 1e-6f) << id;
            EXPECT_NEAR(t.distance, (s - 128) * 25.0f, 1e-3f) << id;
        }
    }
}

TEST(LscpArea, EachCellHasTwoTrianglesCoveringItOnAnyGround)
{
    Tile tile;
    for (std::size_t k = 0; k < 289; ++k) tile.heights[k] = static_cast<std::uint8_t>((k * 37) % 251);
    LscpArea area;
    const qrn::Vector3 origin(-4000, 0, 8000);
    tile.give(area, origin);
    std::set<int> seen;
    for (int cz = 0; cz < 16; ++cz)
        for (int cx = 0; cx < 16; ++cx) {
            const float x0 = origin.x + 250.0f * static_cast<float>(cx);
            const float z0 = origin.z - 250.0f * static_cast<float>(cz);
            int ids[2] = {-1, -1};
            ASSERT_TRUE(area.cell_triangles(x0 + 125.0f, z0 - 125.0f, ids)) << cx << "," << cz;
            std::set<std::pair<float, float>> corners;
            for (const int id : ids) {
                EXPECT_TRUE(seen.insert(id).second) << "triangle " << id << " in two cells";
                const LscpArea::Triangle t = area.triangle(id);
                EXPECT_GT(t.normal.y, 0.0f);
                for (const qrn::Vector3& p : t.corners) {
                    corners.insert({p.x, p.z});
                    // The corner lies on the tile's surface and on the triangle's plane.
                    const int c = static_cast<int>(std::lround((p.x - origin.x) / 250.0f));
                    const int r = static_cast<int>(std::lround((origin.z - p.z) / 250.0f));
                    EXPECT_EQ(p.y, (tile.heights[static_cast<std::size_t>(r * 17 + c)] - 128) * 25.0f);
                    EXPECT_NEAR(qrn::dot(t.normal, p), t.distance, 0.05f);
                }
            }
            const std::set<std::pair<float, float>> cell = {
                {x0, z0}, {x0 + 250.0f, z0}, {x0, z0 - 250.0f}, {x0 + 250.0f, z0 - 250.0f}};
            EXPECT_EQ(corners, cell) << cx << "," << cz;
        }
    EXPECT_EQ(seen.size(), 512u);
}

TEST(LscpArea, PointsOutsideTheAreaHaveNoCellTriangles)
{
    LscpArea area;
    Tile().give(area, {4000, 0, -4000});
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        float x, z;
    } cases[] = {{3000, -5000}, {8001, -5000}, {5000, -3000}, {5000, -8001}, {nan, -5000}, {5000, nan},
                 {inf, -5000},  {-inf, -inf},  {1e30f, -1e30f}, {-3e38f, 3e38f}};
    for (const auto& c : cases) {
        int ids[2] = {-7, -7};
        EXPECT_FALSE(area.cell_triangles(c.x, c.z, ids)) << c.x << "," << c.z;
        EXPECT_EQ(ids[0], -7);
    }
    EXPECT_EQ(area.triangle(-1).normal, qrn::Vector3());
    EXPECT_EQ(area.triangle(512).normal, qrn::Vector3());
}

}  // namespace
