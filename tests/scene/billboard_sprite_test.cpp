#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <numbers>

#include "engine/io/archive.h"
#include "engine/render/render_method_registry.h"
#include "engine/render/texture.h"
#include "engine/scene/billboard_group.h"
#include "engine/scene/camera.h"
#include "engine/scene/engine_context.h"
#include "engine/scene/rendering_environment.h"
#include "engine/scene/sprite.h"
#include "scene_support.h"
#include "tests/render/recording_device.h"

namespace qrn {
namespace {

using namespace qrn::testing;

struct Vertex {
    Vector3 position;
    std::uint32_t colour;
    float u, v;
};
static_assert(sizeof(Vertex) == 24);

void expect_near(const Vector3& actual, const Vector3& expected)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-5f);
    EXPECT_NEAR(actual.y, expected.y, 1e-5f);
    EXPECT_NEAR(actual.z, expected.z, 1e-5f);
}

// The engine context with the methods the drawables look up, a rendering
// environment and a camera turned so that its right and up axes are no
// world axes.
class DrawableTest : public ::testing::Test {
protected:
    DrawableTest()
    {
        Archive methods = corvane_test::fixed_archive(
            "render_methods.txt", std::string("Halo { Method { shader White d3dff_transform } }\n"
                                              "Gouraud { Method { shader White d3dff_transform } }\n"
                                              "Sprite { Method { shader White d3dff_transform } }\n"));
        context.render_methods().parse(methods);
        Matrix turned;
        turned.set_rotation(0.4f, 0.7f, 0.2f);
        camera.set_local_orientation(turned);
        camera.update_transforms();
        environment.camera = &camera;
    }

    Vector3 right() const { return camera.object_to_world().row(0); }
    Vector3 up() const { return camera.object_to_world().row(1); }

    EngineContext context{""};
    RenderingEnvironment environment;
    Camera camera;
    RecordingDevice device;
};

using BillboardGroupTest = DrawableTest;

TEST_F(BillboardGroupTest, EachBillboardFacesTheCameraWithItsTextureCornersAndColour)
{
    struct Case {
        float angle, size;
        // Corners as multiples of (R, U), vertex by vertex.
        float corners[4][2];
    };
    const Case cases[] = {
        {0, 1, {{-1, 1}, {1, 1}, {-1, -1}, {1, -1}}},
        {std::numbers::pi_v<float> / 2, 2, {{2, 2}, {2, -2}, {-2, 2}, {-2, -2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.angle);
        BillboardGroup group;
        group.billboards.resize(2);
        Billboard& b = group.billboards[1];
        b = Billboard{5, -6, 7, 0.1f, 0.2f, 0.3f, 0.4f, c.size, c.angle, 0x80FF4020};
        VertexFormat format;
        std::uint32_t count = 0;
        group.geometry().vertex_format(format, count);
        ASSERT_EQ(vertex_size(format), 24u);
        ASSERT_EQ(count, 8u);

        Vertex vertices[4];
        group.geometry().fill(vertices, 4, 4);
        const float uvs[4][2] = {{0.1f, 0.2f}, {0.3f, 0.2f}, {0.1f, 0.4f}, {0.3f, 0.4f}};
        for (int i = 0; i < 4; ++i) {
            SCOPED_TRACE(i);
            expect_near(vertices[i].position,
                        Vector3(5, -6, 7) + right() * c.corners[i][0] + up() * c.corners[i][1]);
            EXPECT_EQ(vertices[i].u, uvs[i][0]);
            EXPECT_EQ(vertices[i].v, uvs[i][1]);
            EXPECT_EQ(vertices[i].colour, 0x80FF4020u);
        }
    }
}

TEST_F(BillboardGroupTest, FewerThanFourVerticesAreNotWritten)
{
    BillboardGroup group;
    group.billboards.resize(1);
    std::array<std::uint8_t, 96> buffer;
    buffer.fill(0xAB);
    group.geometry().fill(buffer.data(), 0, 3);
    EXPECT_TRUE(std::ranges::all_of(buffer, [](std::uint8_t byte) { return byte == 0xAB; }));
}

TEST_F(BillboardGroupTest, IndicesMakeTwoTrianglesPerBillboard)
{
    BillboardGroup group;
    group.billboards.resize(3);
    std::uint32_t type = 0, count = 0;
    group.indices().index_format(type, count);
    EXPECT_EQ(type, IndexProducer::TRIANGLE_LIST);
    ASSERT_EQ(count, 18u);
    std::vector<std::uint16_t> indices(18);
    group.indices().fill(indices.data(), 0, 18);
    EXPECT_EQ(indices, (std::vector<std::uint16_t>{0, 1, 2, 2, 1, 3, 4, 5, 6, 6, 5, 7, 8, 9, 10, 10, 9, 11}));
    std::vector<std::uint16_t> middle(6);
    group.indices().fill(middle.data(), 6, 6);
    EXPECT_EQ(middle, (std::vector<std::uint16_t>{4, 5, 6, 6, 5, 7}));
}

TEST_F(BillboardGroupTest, RenderQueuesTheListInLayerThreeWithTheHaloMethod)
{
    BillboardGroup group;
    group.render(device);
    EXPECT_TRUE(device.batches.empty());  // nothing to draw

    group.set_position({0, 0, -40});
    group.update_world_transform();
    group.billboards.resize(3);
    group.render(device);
    group.billboards.resize(5);
    group.render(device);
    ASSERT_EQ(device.batches.size(), 2u);
    for (std::size_t frame = 0; frame < 2; ++frame) {
        const RecordingDevice::QueuedBatch& queued = device.batches[frame];
        EXPECT_TRUE(queued.indexed);
        EXPECT_EQ(queued.layer, kBillboardLayer);
        EXPECT_EQ(queued.primitive_type, IndexProducer::TRIANGLE_LIST);
        EXPECT_EQ(queued.primitive_count, frame == 0 ? 6u : 10u);
        EXPECT_EQ(queued.vertex_count, frame == 0 ? 12u : 20u);
        EXPECT_EQ(queued.first_vertex, 0u);
        EXPECT_EQ(queued.first_index, 0u);
    }
    const RenderBatch& batch = *device.batches[0].item;
    EXPECT_EQ(batch.method, context.render_methods().find_method("Halo"));
    EXPECT_EQ(batch.streams, std::vector<GeometryProducer*>{&group.geometry()});
    EXPECT_EQ(batch.indices, &group.indices());
    EXPECT_EQ(batch.parameters, &group.shader_parameters());
    EXPECT_FLOAT_EQ(batch.depth_key, view_depth(camera.view_matrix(), {0, 0, -40}));
}

TEST_F(BillboardGroupTest, LongListsDrawInBatchesWhoseIndicesStayInRange)
{
    BillboardGroup group;
    group.billboards.resize(20000);
    group.billboards[16384].x = 42;
    group.render(device);
    ASSERT_EQ(device.batches.size(), 2u);
    const std::uint32_t sizes[2] = {16384, 20000 - 16384};
    for (std::size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const RecordingDevice::QueuedBatch& queued = device.batches[i];
        EXPECT_EQ(queued.primitive_count, 2 * sizes[i]);
        EXPECT_EQ(queued.vertex_count, 4 * sizes[i]);
        EXPECT_EQ(queued.first_vertex, 0u);
        EXPECT_EQ(queued.first_index, 0u);
        RenderItem& item = *queued.item;
        std::uint32_t type = 0, count = 0;
        item.indices->index_format(type, count);
        ASSERT_EQ(count, 6 * sizes[i]);
        std::vector<std::uint16_t> indices(count);
        item.indices->fill(indices.data(), 0, count);
        EXPECT_EQ(std::vector<std::uint16_t>(indices.begin(), indices.begin() + 6),
                  (std::vector<std::uint16_t>{0, 1, 2, 2, 1, 3}));
        EXPECT_EQ(indices.back(), 4 * sizes[i] - 1);
        VertexFormat format;
        item.streams.at(0)->vertex_format(format, count);
        EXPECT_EQ(count, 4 * sizes[i]);
    }
    // The second batch's first vertex is billboard 16,384's.
    Vertex first[4];
    device.batches[1].item->streams[0]->fill(first, 0, 4);
    expect_near(first[0].position, Vector3(42, 0, 0) - right() + up());
}

TEST_F(BillboardGroupTest, BlendModesSetBothFactorsAndSaveTheModeThatRestoresThem)
{
    struct Case {
        std::uint32_t mode;
        std::uint32_t source, destination;
        std::uint32_t saved;
    };
    const Case cases[] = {
        {0, 4, 5, 0}, {1, 1, 5, 1}, {2, 4, 1, 2}, {3, 1, 1, 3}, {4, 4, 5, 0}, {7, 4, 5, 0}, {0xFFFFFFFF, 4, 5, 0},
    };
    SimpleTexture texture, loaded_texture;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        BillboardGroup group;
        group.set_name("sparks");
        group.texture = &texture;
        group.set_blend_mode(c.mode);
        EXPECT_EQ(group.shader_parameters().source_blend(), c.source);
        EXPECT_EQ(group.shader_parameters().destination_blend(), c.destination);

        auto bytes = std::make_shared<std::string>();
        {
            Archive out = corvane_test::growable_archive("group", bytes);
            ReferenceMap references;
            references.reference_id(&texture);  // the texture is object 1
            group.save(out, references);
        }
        EXPECT_EQ(bytes->substr(bytes->size() - 8), corvane_test::u32_bytes(1) + corvane_test::u32_bytes(c.saved));

        BillboardGroup loaded;
        Archive in = corvane_test::fixed_archive("group", bytes);
        ReferenceMap references;
        loaded.load(in, references);
        references.register_ref(1, &loaded_texture);
        references.check_unresolved();
        EXPECT_EQ(loaded.name(), "sparks");
        EXPECT_EQ(loaded.texture, &loaded_texture);
        EXPECT_EQ(loaded.source_blend, c.source);
        EXPECT_EQ(loaded.destination_blend, c.destination);
    }
}

TEST_F(BillboardGroupTest, ShaderParametersDrawUnlitWorldPositionsWithoutWritingDepth)
{
    SimpleTexture texture;
    BillboardGroup group;
    group.texture = &texture;
    group.set_blend_mode(2);
    ShaderParameterSource& source = group.shader_parameters();
    RasterizerSP* rasterizer = source.rasterizer();
    ASSERT_NE(rasterizer, nullptr);
    EXPECT_EQ(rasterizer->cull_mode(), 0u);
    EXPECT_EQ(rasterizer->fill_mode(), 2u);
    EXPECT_EQ(rasterizer->depth_mode(), 1u);
    EXPECT_EQ(rasterizer->source_blend(), 4u);
    EXPECT_EQ(rasterizer->destination_blend(), 1u);
    EXPECT_EQ(source.diffuse_map(), &texture);
    EXPECT_EQ(source.light(), nullptr);
    EXPECT_EQ(source.exponential_fog(), nullptr);
    EXPECT_EQ(*source.transform()->world(), Matrix::identity());
    EXPECT_EQ(source.transform()->view(), &camera.view_matrix());
    EXPECT_EQ(source.transform()->projection(), &camera.projection_matrix());
    group.texture = nullptr;
    EXPECT_EQ(source.diffuse_map(), nullptr);
}

TEST_F(BillboardGroupTest, ACopyHasTheBillboardsAndFactorsButSourcesOfItsOwn)
{
    SimpleTexture texture;
    BillboardGroup original;
    original.billboards.resize(2);
    original.billboards[1].x = 9;
    original.texture = &texture;
    original.set_blend_mode(3);
    original.set_visible(false);
    BillboardGroup copy(original);
    EXPECT_EQ(copy.billboards.size(), 2u);
    EXPECT_EQ(copy.billboards[1].x, 9.0f);
    EXPECT_EQ(copy.texture, &texture);
    EXPECT_EQ(copy.blend_mode(), 3u);
    EXPECT_FALSE(copy.is_visible());
    EXPECT_EQ(copy.batch().streams, std::vector<GeometryProducer*>{&copy.geometry()});
    EXPECT_NE(&copy.geometry(), &original.geometry());
    EXPECT_EQ(copy.batch().parameters, &copy.shader_parameters());
    original.billboards.clear();
    std::uint32_t type = 0, count = 0;
    copy.indices().index_format(type, count);
    EXPECT_EQ(count, 12u);
}

// ---- Sprites ----

// Where the sprite's matrix puts a corner of the unit square.
std::pair<float, float> corner(const Sprite& sprite, float x, float y)
{
    const Matrix& m = sprite.matrix();
    return {x * m.m[0][0] + y * m.m[1][0] + m.m[3][0], x * m.m[0][1] + y * m.m[1][1] + m.m[3][1]};
}

using SpriteTest = DrawableTest;

TEST_F(SpriteTest, ANewSpriteIsAWhiteCentredSquareDrawnAsAStripInLayerFour)
{
    Sprite sprite;
    EXPECT_EQ(sprite.texture(), nullptr);
    EXPECT_EQ(sprite.batch().method, context.render_methods().find_method("Gouraud"));
    sprite.render(device);
    ASSERT_EQ(device.batches.size(), 1u);
    const RecordingDevice::QueuedBatch& queued = device.batches[0];
    EXPECT_FALSE(queued.indexed);
    EXPECT_EQ(queued.layer, kSpriteLayer);
    EXPECT_EQ(queued.primitive_type, IndexProducer::TRIANGLE_STRIP);
    EXPECT_EQ(queued.primitive_count, 2u);
    EXPECT_EQ(queued.item->streams, std::vector<GeometryProducer*>{&sprite.square()});

    const float aspect = std::bit_cast<float>(0x3FAAAAABu);
    const float corners[4][2] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
    for (const auto& c : corners) {
        const auto [x, y] = corner(sprite, c[0], c[1]);
        EXPECT_FLOAT_EQ(x, 0.5f * c[0]);
        EXPECT_FLOAT_EQ(y, 0.5f * c[1] * aspect);
    }

    Vertex square[4];
    VertexFormat format;
    std::uint32_t count = 0;
    sprite.square().vertex_format(format, count);
    EXPECT_EQ(count, 4u);
    EXPECT_EQ(vertex_size(format), 24u);
    sprite.square().fill(square, 0, 4);
    const float uvs[4][2] = {{0, 1}, {1, 1}, {0, 0}, {1, 0}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(square[i].position, Vector3(corners[i][0], corners[i][1], 0));
        EXPECT_EQ(square[i].u, uvs[i][0]);
        EXPECT_EQ(square[i].v, uvs[i][1]);
        EXPECT_EQ(square[i].colour, 0xFFFFFFFFu);
    }
}

TEST_F(SpriteTest, ThePivotSitsAtThePositionAndTheSquareTurnsAboutIt)
{
    Sprite sprite;
    sprite.aspect = 1.5f;
    sprite.size_x = 0.25f;
    sprite.size_y = 0.125f;
    sprite.position_x = 0.2f;
    sprite.position_y = 0.1f;
    sprite.pivot_x = -1;
    sprite.pivot_y = -1;
    for (const float angle : {0.0f, 0.5f, std::numbers::pi_v<float> / 2}) {
        SCOPED_TRACE(angle);
        sprite.set_rotation(angle);
        sprite.render(device);
        const auto [px, py] = corner(sprite, -1, -1);
        EXPECT_NEAR(px, 0.2f, 1e-6f);
        EXPECT_NEAR(py, 0.1f * 1.5f, 1e-6f);
        // The lower-right corner, 2 x size_x to the right unturned, turns with the angle
        // (clockwise on the screen) and is stretched by the aspect vertically.
        const auto [rx, ry] = corner(sprite, 1, -1);
        EXPECT_NEAR(rx, 0.2f + 0.5f * std::cos(angle), 1e-6f);
        EXPECT_NEAR(ry, 1.5f * (0.1f - 0.5f * std::sin(angle)), 1e-6f);
        // The upper-left corner, 2 x size_y up.
        const auto [ux, uy] = corner(sprite, -1, 1);
        EXPECT_NEAR(ux, 0.2f + 0.25f * std::sin(angle), 1e-6f);
        EXPECT_NEAR(uy, 1.5f * (0.1f + 0.25f * std::cos(angle)), 1e-6f);
    }
}

TEST_F(SpriteTest, ATextureSwitchesToTheSpriteMethodAndNullBackToGouraud)
{
    SimpleTexture texture;
    Sprite sprite;
    sprite.set_texture(&texture);
    EXPECT_EQ(sprite.batch().method, context.render_methods().find_method("Sprite"));
    EXPECT_EQ(sprite.shader_parameters().diffuse_map(), &texture);
    sprite.set_texture(nullptr);
    EXPECT_EQ(sprite.batch().method, context.render_methods().find_method("Gouraud"));
    EXPECT_EQ(sprite.shader_parameters().diffuse_map(), nullptr);
}

TEST_F(SpriteTest, AnInvisibleSpriteQueuesNothingAndKeepsItsMatrix)
{
    Sprite sprite;
    sprite.render(device);
    const Matrix before = sprite.matrix();
    sprite.position_x = 0.7f;
    sprite.set_visible(false);
    sprite.render(device);
    EXPECT_EQ(device.batches.size(), 1u);
    EXPECT_EQ(sprite.matrix(), before);
}

TEST_F(SpriteTest, BlendModesAndColoursAnswerTheirFactorsAndPackedBytes)
{
    struct Blend {
        std::uint32_t mode, source, destination;
    };
    const Blend blends[] = {{0, 1, 0}, {1, 1, 5}, {2, 4, 1}, {3, 4, 5}, {4, 1, 5}, {0xFFFFFFFF, 1, 5}};
    Sprite sprite;
    RasterizerSP* rasterizer = sprite.shader_parameters().rasterizer();
    ASSERT_NE(rasterizer, nullptr);
    for (const Blend& b : blends) {
        sprite.blend_mode = b.mode;
        EXPECT_EQ(rasterizer->source_blend(), b.source) << b.mode;
        EXPECT_EQ(rasterizer->destination_blend(), b.destination) << b.mode;
    }
    EXPECT_EQ(rasterizer->cull_mode(), 0u);
    EXPECT_EQ(rasterizer->fill_mode(), 2u);
    EXPECT_EQ(rasterizer->depth_mode(), 0u);
    TransformSP* transform = sprite.shader_parameters().transform();
    EXPECT_EQ(transform->view(), &sprite.matrix());
    EXPECT_EQ(*transform->world(), Matrix::identity());
    EXPECT_EQ(*transform->projection(), Matrix::identity());

    struct Colour {
        std::array<float, 4> rgba;
        std::uint32_t packed;
    };
    const Colour colours[] = {
        {{1, 0.5f, 0.25f, 0.75f}, 0xBFFF7F3F},  // truncated, not rounded
        {{0, 0, 0, 0}, 0x00000000},
        {{2, 0, 0, 1}, 0xFFFE0000},  // 510 keeps its low byte
        {{-1, 0, 0, 1}, 0xFF010000},
        {{std::nanf(""), 0, 1e30f, 1}, 0xFF000000},  // no integer holds these: 0
    };
    for (const Colour& c : colours) {
        sprite.set_color(c.rgba[0], c.rgba[1], c.rgba[2], c.rgba[3]);
        Vertex square[4];
        sprite.square().fill(square, 0, 4);
        EXPECT_EQ(square[3].colour, c.packed) << c.rgba[0];
    }
}

}  // namespace
}  // namespace qrn
