#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/io/archive.h"
#include "engine/render/texture.h"
#include "engine/scene/camera.h"
#include "engine/scene/engine_context.h"
#include "engine/scene/halo.h"
#include "engine/scene/rendering_environment.h"
#include "scene_support.h"
#include "tests/render/recording_device.h"

namespace qrn {
namespace {

using corvane_test::record;
using corvane_test::u32_bytes;
using namespace qrn::testing;

// A default camera at the origin looking down -Z (near 10, far 1000), current,
// in a context whose registry defines "Halo", and a device that records.
class HaloTest : public ::testing::Test {
protected:
    HaloTest()
    {
        Archive methods =
            corvane_test::fixed_archive("methods.txt", "Halo { Method { shader SelfIllumination d3dff_transform } }\n");
        context.render_methods().parse(methods);
        environment.camera = &camera;
        camera.update_transforms();
    }

    // A halo of the size at the world position, its transform current.
    std::unique_ptr<Halo> halo_at(const Vector3& position, float size)
    {
        auto halo = std::make_unique<Halo>();
        halo->set_position(position);
        halo->size = size;
        halo->update_transforms();
        return halo;
    }

    EngineContext context{""};
    RecordingDevice device;
    RenderingEnvironment environment;
    Camera camera;
};

TEST_F(HaloTest, HaloOfSizeZeroIsNeverQueued)
{
    for (const Vector3& position : {Vector3{0, 0, -20}, Vector3{0, 0, -500}, Vector3{0, 0, 20}, Vector3{0, 0, 0}}) {
        auto halo = halo_at(position, 0.0f);
        halo->render(device);
    }
    EXPECT_TRUE(device.batches.empty());
}

TEST_F(HaloTest, QueuedOnlyWhenItsSphereReachesIntoTheFrustum)
{
    const struct {
        Vector3 position;
        float size;
        bool queued;
    } cases[] = {
        {{0, 0, -20}, 1, true},     {{0, 0, 20}, 1, false},      // ahead, behind
        {{0, 0, -5}, 6, true},      {{0, 0, -5}, 4, false},      // reaching past the near plane or not
        {{0, 0, -1005}, 10, true},  {{0, 0, -1020}, 10, false},  // across the far plane or beyond it
        {{100, 0, -20}, 1, false},  {{100, 0, -20}, 200, true},  // right of the view
        {{35, 0, -100}, 1, true},   {{0, -35, -100}, 1, false},  // the view is 0.75 as high as wide
    };
    for (const auto& c : cases) {
        device.batches.clear();
        auto halo = halo_at(c.position, c.size);
        halo->render(device);
        EXPECT_EQ(device.batches.size(), c.queued ? 1u : 0u)
            << c.position.x << ", " << c.position.y << ", " << c.position.z << " size " << c.size;
    }
}

TEST_F(HaloTest, QueuesOneNonIndexedStripOfTwoTrianglesInTheHaloLayerWhetherVisibleOrNot)
{
    auto halo = halo_at({0, 0, -20}, 2.0f);
    halo->set_visible(false);
    halo->render(device);
    halo->render(device);

    ASSERT_EQ(device.batches.size(), 2u);
    for (const RecordingDevice::QueuedBatch& queued : device.batches) {
        EXPECT_EQ(queued.item, &halo->batch());
        EXPECT_FALSE(queued.indexed);
        EXPECT_EQ(queued.layer, 3u);
        EXPECT_EQ(queued.primitive_type, 4u);
        EXPECT_EQ(queued.primitive_count, 2u);
        EXPECT_EQ(queued.first_vertex, 0u);
    }
    const RenderBatch& batch = halo->batch();
    ASSERT_NE(batch.method, nullptr);
    EXPECT_EQ(batch.method, context.render_methods().find_method("Halo"));
    EXPECT_EQ(batch.streams, std::vector<GeometryProducer*>{&context.halo_square()});
    ASSERT_NE(batch.parameters, nullptr);
    EXPECT_EQ(batch.parameters->transform()->world(), &halo->draw_matrix());
}

TEST_F(HaloTest, DrawMatrixFacesTheCameraAtTheHalosWorldPositionAndTheDepthIsItsDistance)
{
    // The camera at (0, 0, 50) looking at the halo, which sits at (3, 2, -25)
    // in the world through its parent.
    camera.set_position({0, 0, 50});
    camera.look_at({3, 2, -25}, {0, 1, 0});
    camera.update_transforms();
    Object3D parent;
    parent.set_position({1, 2, -30});
    parent.update_transforms();
    Halo halo;
    halo.set_parent(&parent);
    halo.set_position({2, 0, 5});
    halo.size = 1.5f;
    halo.update_transforms();

    halo.render(device);
    ASSERT_EQ(device.batches.size(), 1u);
    const Matrix& draw = halo.draw_matrix();
    const Matrix& axes = camera.object_to_world();
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            EXPECT_FLOAT_EQ(draw.m[row][column], 1.5f * axes.m[row][column]) << row << ", " << column;
        }
        EXPECT_EQ(draw.m[row][3], 0.0f);
    }
    EXPECT_FLOAT_EQ(draw.m[3][0], 3.0f);
    EXPECT_FLOAT_EQ(draw.m[3][1], 2.0f);
    EXPECT_FLOAT_EQ(draw.m[3][2], -25.0f);
    EXPECT_EQ(draw.m[3][3], 1.0f);
    // The square's corner (1, 1) lands size along the camera's right and up axes.
    const Vector3 corner = draw.transform_point({1, 1, 0});
    const Vector3 in_view = camera.view_matrix().transform_point(corner);
    const Vector3 centre = camera.view_matrix().transform_point({3, 2, -25});
    EXPECT_NEAR(in_view.x - centre.x, 1.5f, 1e-4f);
    EXPECT_NEAR(in_view.y - centre.y, 1.5f, 1e-4f);
    EXPECT_NEAR(in_view.z - centre.z, 0.0f, 1e-4f);
    EXPECT_NEAR(halo.batch().depth_key, std::sqrt(9.0f + 4.0f + 75.0f * 75.0f), 1e-3f);
}

TEST_F(HaloTest, WithoutCameraNothingIsQueued)
{
    environment.camera = nullptr;
    auto halo = halo_at({0, 0, -20}, 1.0f);
    halo->render(device);
    EXPECT_TRUE(device.batches.empty());
}

TEST_F(HaloTest, ParametersAnswerAdditiveUnculledDepthTestedDrawsWithTheCamerasTransforms)
{
    SimpleTexture texture;
    auto halo = halo_at({0, 0, -20}, 1.0f);
    ShaderParameterSource& source = *halo->batch().parameters;
    RasterizerSP* rasterizer = source.rasterizer();
    ASSERT_NE(rasterizer, nullptr);
    EXPECT_EQ(rasterizer->cull_mode(), 0u);
    EXPECT_EQ(rasterizer->fill_mode(), 2u);
    EXPECT_EQ(rasterizer->depth_mode(), 1u);
    EXPECT_EQ(rasterizer->source_blend(), 1u);
    EXPECT_EQ(rasterizer->destination_blend(), 1u);
    EXPECT_EQ(rasterizer->texcoord_wrap(0), 0u);
    halo->source_blend = 4;
    halo->destination_blend = 5;
    EXPECT_EQ(rasterizer->source_blend(), 4u);
    EXPECT_EQ(rasterizer->destination_blend(), 5u);

    TransformSP* transform = source.transform();
    ASSERT_NE(transform, nullptr);
    EXPECT_EQ(transform->world(), &halo->draw_matrix());
    EXPECT_EQ(transform->view(), &camera.view_matrix());
    EXPECT_EQ(transform->projection(), &camera.projection_matrix());

    EXPECT_EQ(source.diffuse_map(), nullptr);
    halo->texture = &texture;
    EXPECT_EQ(source.diffuse_map(), &texture);
    EXPECT_EQ(source.light(), nullptr);
    EXPECT_EQ(source.linear_fog(), nullptr);
    EXPECT_EQ(source.exponential_fog(), nullptr);
    EXPECT_EQ(source.bump_environment(), nullptr);
    for (Texture* other : {source.second_map(), source.self_illumination_map(), source.bump_map(),
                           source.distortion_map(), source.environment_map()}) {
        EXPECT_EQ(other, nullptr);
    }
}

TEST_F(HaloTest, EveryHaloSharesTheContextsSquareWhichOutlivesThem)
{
    GeometryProducer* square = &context.halo_square();
    {
        Halo first;
        Halo second;
        EXPECT_EQ(first.batch().streams, std::vector<GeometryProducer*>{square});
        EXPECT_EQ(second.batch().streams, std::vector<GeometryProducer*>{square});
    }
    // Destroying halos told the device of no producer gone.
    EXPECT_TRUE(device.heard.empty());
    EXPECT_EQ(&context.halo_square(), square);

    EXPECT_EQ(square->class_id(), Halo::type_id);
    EXPECT_TRUE(square->is_a(Halo::type_id));
    EXPECT_TRUE(square->is_a(PersistentObject::type_id));
    EXPECT_FALSE(square->is_a(Object3D::type_id));
    EXPECT_EQ(square->volatility(), Volatility::STATIC);
    VertexFormat format;
    std::uint32_t count = 0;
    square->vertex_format(format, count);
    EXPECT_EQ(count, 4u);
    EXPECT_EQ(vertex_size(format), 20u);
    EXPECT_EQ(format, (VertexFormat{{CT_FLOAT3, VC_POSITION}, {CT_FLOAT2, VC_TEXCOORD0}}));

    using Vertex = std::array<float, 5>;
    const Vertex expected[4] = {{-1, -1, 0, 0, 1}, {1, -1, 0, 1, 1}, {-1, 1, 0, 0, 0}, {1, 1, 0, 1, 0}};
    std::array<Vertex, 4> all{};
    square->fill(all.data(), 0, 4);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(all[std::size_t(i)], expected[i]) << i;
    // A range past the fourth vertex reads zeros there.
    std::array<Vertex, 3> tail;
    tail.fill(Vertex{9, 9, 9, 9, 9});
    square->fill(tail.data(), 2, 3);
    EXPECT_EQ(tail[0], expected[2]);
    EXPECT_EQ(tail[1], expected[3]);
    EXPECT_EQ(tail[2], Vertex{});
}

TEST(Halo, ContextWithoutHaloMethodGivesHalosNoMethod)
{
    EngineContext context("");
    Halo halo;
    EXPECT_EQ(halo.batch().method, nullptr);
    EXPECT_EQ(halo.batch().streams, std::vector<GeometryProducer*>{&context.halo_square()});
}

TEST(Halo, NeedsAnEngineContext) { EXPECT_THROW(Halo(), AssertionException); }

TEST(Halo, RecordWithoutTextureLoadsAndSavesTheSameBytes)
{
    EngineContext context("");
    const std::string file =
        u32_bytes(1) + record(Halo::type_id, 1,
                              plain_node_data("glow", 0, {1, 2, 3}) + u32_bytes(0) + f32_bytes(2.5f) + f32_bytes(7.0f));
    const auto database = load_file(file);
    auto& halo = dynamic_cast<Halo&>(*database->objects()[0]);
    EXPECT_EQ(halo.name(), "glow");
    EXPECT_EQ(halo.position(), Vector3(1, 2, 3));
    EXPECT_EQ(halo.spare, 2.5f);
    EXPECT_EQ(halo.size, 7.0f);
    EXPECT_EQ(halo.texture, nullptr);
    EXPECT_EQ(halo.batch().parameters->diffuse_map(), nullptr);
    EXPECT_EQ(halo.source_blend, 1u);
    EXPECT_EQ(halo.destination_blend, 1u);
    EXPECT_EQ(save_file(*database), file);
}

TEST(Halo, RecordKeepsItsTextureReference)
{
    EngineContext context("");
    SimpleTexture texture;
    Halo halo;
    halo.texture = &texture;
    halo.size = 3.0f;
    const std::string file = corvane_test::write_database({&texture, &halo});
    const auto database = load_file(file);
    ASSERT_EQ(database->objects().size(), 2u);
    const auto& loaded = dynamic_cast<Halo&>(*database->objects()[1]);
    EXPECT_EQ(loaded.texture, database->objects()[0].get());
    EXPECT_EQ(loaded.size, 3.0f);
    EXPECT_EQ(save_file(*database), file);
}

}  // namespace
}  // namespace qrn
