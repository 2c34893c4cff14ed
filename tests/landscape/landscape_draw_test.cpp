#include <gtest/gtest.h>

#include <array>
#include <map>
#include <set>
#include <vector>

#include "Source/Landscape/LscpArea.h"
#include "engine/render/geometry_producer.h"
#include "engine/render/index_producer.h"
#include "engine/render/shader_parameter_source.h"
#include "engine/render/texture.h"
#include "engine/scene/camera.h"
#include "engine/scene/engine_context.h"
#include "engine/scene/rendering_environment.h"
#include "tests/landscape/game_context.h"
#include "tests/landscape/terrain_images.h"
#include "tests/render/recording_device.h"

namespace {

using landscape_test::BlockImages;
using qrn::testing::RecordingDevice;

// A loaded landscape on flat ground (height 0), the game's context, and a camera at
// (0, 1500, 3000) looking along -z, 30000 units deep.
class LandscapeDrawTest : public ::testing::Test {
protected:
    LandscapeDrawTest()
    {
        landscape_test::write_map(folder, "flat", BlockImages(40, 40));
        DataFileIndex index;
        landscape.load("flat");
        camera.far_distance = 30000.0f;
        camera.set_position({0.0f, 1500.0f, 3000.0f});
        camera.update_transforms();
        environment.camera = &camera;
    }

    static std::vector<std::uint16_t> indices_of(const RecordingDevice::QueuedBatch& batch)
    {
        std::uint32_t type = 0, count = 0;
        batch.item->indices->index_format(type, count);
        std::vector<std::uint16_t> indices(count);
        batch.item->indices->fill(indices.data(), 0, count);
        indices.resize(3 * batch.primitive_count);
        return indices;
    }
    template <typename Vertex>
    static std::vector<Vertex> vertices_of(const RecordingDevice::QueuedBatch& batch)
    {
        qrn::VertexFormat format;
        std::uint32_t count = 0;
        batch.item->streams[0]->vertex_format(format, count);
        EXPECT_EQ(qrn::vertex_size(format), sizeof(Vertex));
        std::vector<Vertex> vertices(count);
        batch.item->streams[0]->fill(vertices.data(), 0, count);
        return vertices;
    }

    qrn::EngineContext engine{""};
    landscape_test::GameContext game;
    landscape_test::TerrainFolder folder;
    qrn::FileArchiveLocator locator;
    Landscape landscape{locator, nullptr};
    qrn::Camera camera;
    qrn::RenderingEnvironment environment;
    RecordingDevice device;
};

TEST_F(LandscapeDrawTest, EachVisibleAreaQueuesOneTerrainDraw)
{
    environment.fog_enabled = true;
    environment.fog_density = 0.25f;
    const int triangles = landscape.render(device);
    ASSERT_GT(device.batches.size(), 0u);
    EXPECT_LT(device.batches.size(), 289u);  // the areas behind the camera queue nothing
    std::uint32_t sum = 0;
    std::set<const qrn::RenderItem*> items;
    for (const auto& batch : device.batches) {
        EXPECT_TRUE(batch.indexed);
        EXPECT_EQ(batch.layer, 2u);
        EXPECT_EQ(batch.primitive_type, 3u);
        EXPECT_EQ(batch.vertex_count, 289u);
        EXPECT_GE(batch.primitive_count, 32u);
        EXPECT_LE(batch.primitive_count, 512u);
        EXPECT_TRUE(items.insert(batch.item).second);
        sum += batch.primitive_count;
        for (const std::uint16_t index : indices_of(batch)) EXPECT_LT(index, 289u);

        qrn::ShaderParameterSource& p = *batch.item->parameters;
        const qrn::RasterizerSP& r = *p.rasterizer();
        EXPECT_EQ(std::vector<std::uint32_t>({r.cull_mode(), r.fill_mode(), r.depth_mode(), r.source_blend(),
                                              r.destination_blend()}),
                  std::vector<std::uint32_t>({1, 2, 2, 1, 0}));
        EXPECT_EQ(p.transform()->world(), &qrn::Matrix::identity());
        EXPECT_EQ(p.transform()->view(), &camera.view_matrix());
        EXPECT_EQ(p.transform()->projection(), &camera.projection_matrix());
        ASSERT_NE(p.exponential_fog(), nullptr);
        EXPECT_EQ(p.exponential_fog()->density(), 0.25f);
        EXPECT_EQ(p.linear_fog(), nullptr);
        EXPECT_EQ(p.light(), nullptr);
        EXPECT_EQ(p.diffuse_map(), &landscape.diffuse_texture());
        EXPECT_EQ(p.second_map(), &landscape.second_texture());
    }
    EXPECT_EQ(static_cast<std::uint32_t>(triangles), sum);

    // The vertices are refilled only after their tile changed.
    const auto& first = device.batches.front();
    EXPECT_EQ(first.item->streams[0]->volatility(), qrn::Volatility::CHANGED);
    const auto vertices = vertices_of<LscpArea::TerrainVertex>(first);
    EXPECT_EQ(first.item->streams[0]->volatility(), qrn::Volatility::STATIC);
    EXPECT_EQ(vertices[0].y, landscape.height_at(vertices[0].x, vertices[0].z));

    environment.fog_enabled = false;
    EXPECT_EQ(first.item->parameters->exponential_fog(), nullptr);
}

TEST_F(LandscapeDrawTest, ShadowsOffQueueNoDecal)
{
    game.context.shadow = false;
    landscape.render(device);
    const std::size_t terrain = device.batches.size();
    qrn::SimpleTexture shadow;
    EXPECT_EQ(landscape.render_shadow_decal(device, {-500, -100, -2500}, {500, 100, -1500}, &shadow,
                                            qrn::Matrix::identity(), 1.0f),
              0);
    EXPECT_EQ(device.batches.size(), terrain);
}

TEST_F(LandscapeDrawTest, TwoDecalsOverOneAreaDrawWithTheirOwnParameters)
{
    landscape.render(device);
    const std::size_t terrain = device.batches.size();
    qrn::SimpleTexture first_texture, second_texture;
    qrn::Matrix stretched = qrn::Matrix::identity();
    stretched.m[0][0] = 2.0f;
    // Both boxes lie inside area (0, 0), away from its edges.
    landscape.render_shadow_decal(device, {1000, -100, -3000}, {2000, 100, -2000}, &first_texture,
                                  qrn::Matrix::identity(), 0.5f);
    landscape.render_shadow_decal(device, {1500, -100, -2500}, {2500, 100, -1500}, &second_texture, stretched, 1.0f);
    ASSERT_EQ(device.batches.size(), terrain + 2);
    const auto& a = device.batches[terrain];
    const auto& b = device.batches[terrain + 1];
    EXPECT_NE(a.item, b.item);
    for (const auto* batch : {&a, &b}) {
        EXPECT_EQ(batch->layer, 2u);
        EXPECT_EQ(batch->primitive_type, 3u);
        EXPECT_EQ(batch->vertex_count, 289u);
        EXPECT_GT(batch->primitive_count, 0u);
        const qrn::RasterizerSP& r = *batch->item->parameters->rasterizer();
        EXPECT_EQ(r.source_blend(), 0u);
        EXPECT_EQ(r.destination_blend(), 3u);
    }
    EXPECT_EQ(a.item->parameters->diffuse_map(), &first_texture);
    EXPECT_EQ(b.item->parameters->diffuse_map(), &second_texture);

    // Vertex 0 of area (0, 0) is its corner (0, 0): 5 units up, the brightness in
    // every byte, coordinates projected through each decal's own box and matrix.
    const auto va = vertices_of<LscpArea::DecalVertex>(a)[0];
    const auto vb = vertices_of<LscpArea::DecalVertex>(b)[0];
    EXPECT_EQ(va.y, landscape.height_at(0.0f, 0.0f) + 5.0f);
    EXPECT_EQ(va.ny, 1.0f);
    EXPECT_EQ(std::vector<int>(va.colour, va.colour + 4), std::vector<int>(4, 127));
    EXPECT_EQ(std::vector<int>(vb.colour, vb.colour + 4), std::vector<int>(4, 255));
    EXPECT_FLOAT_EQ(va.u, (0.0f - 1000.0f) / 1000.0f);          // sx = -1.5
    EXPECT_FLOAT_EQ(vb.u, 2.0f * ((0.0f - 1500.0f) / 1000.0f - 0.5f) + 0.5f);
    EXPECT_FLOAT_EQ(va.v, (0.0f + 3000.0f) / 1000.0f);          // sz = 2.5

    // Every decal triangle touches its box.
    for (const auto* batch : {&a, &b}) {
        const auto indices = indices_of(*batch);
        EXPECT_LE(indices.size(), 1536u);
        for (std::size_t t = 0; t < indices.size(); t += 3) {
            float lo = 1e9f, hi = -1e9f;
            for (std::size_t k = 0; k < 3; ++k) {
                const float x = static_cast<float>((indices[t + k] % 17) * 250);
                lo = std::min(lo, x);
                hi = std::max(hi, x);
            }
            EXPECT_LE(lo, batch == &a ? 2000.0f : 2500.0f);
            EXPECT_GE(hi, batch == &a ? 1000.0f : 1500.0f);
        }
    }

    // The next frame starts the pool over: the first decal reuses the first draw.
    device.batches.clear();
    landscape.render(device);
    const std::size_t next = device.batches.size();
    landscape.render_shadow_decal(device, {1000, -100, -3000}, {2000, 100, -2000}, &first_texture,
                                  qrn::Matrix::identity(), 0.5f);
    ASSERT_EQ(device.batches.size(), next + 1);
    EXPECT_EQ(device.batches[next].item, a.item);
}

TEST_F(LandscapeDrawTest, DecalBoxesCopyTheTrianglesTheyCover)
{
    landscape.render(device);
    LscpArea& area = *const_cast<LscpArea*>(landscape.window_area(8, 8));  // origin (0, 0, 0)
    ASSERT_TRUE(area.visible());
    qrn::SimpleTexture texture;
    const struct {
        const char* what;
        qrn::Vector3 min, max;
        bool all;
        bool none;
    } cases[] = {
        {"covers the whole area", {-10, -100, -4300}, {4300, 100, 10}, true, false},
        {"beyond its right edge", {4300, -100, -3000}, {5000, 100, -2000}, false, true},
        {"before its top edge", {1000, -100, 100}, {2000, 100, 900}, false, true},
        {"inside", {1000, -100, -3000}, {2000, 100, -2000}, false, false},
    };
    for (const auto& c : cases) {
        const std::size_t before = device.batches.size();
        const int triangles = area.render_decal(device, c.min, c.max, &texture, qrn::Matrix::identity(), 1.0f);
        if (c.none) {
            EXPECT_EQ(triangles, 0) << c.what;
            EXPECT_EQ(device.batches.size(), before) << c.what;
            continue;
        }
        ASSERT_EQ(device.batches.size(), before + 1) << c.what;
        EXPECT_EQ(static_cast<std::uint32_t>(triangles), device.batches.back().primitive_count) << c.what;
        if (c.all) EXPECT_EQ(triangles, area.index_count() / 3) << c.what;
        else EXPECT_LT(triangles, area.index_count() / 3) << c.what;
    }
}

}  // namespace
