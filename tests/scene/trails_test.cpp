#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/math/fast_sqrt.h"
#include "engine/render/index_producer.h"
#include "engine/render/render_method_registry.h"
#include "engine/render/texture.h"
#include "engine/scene/camera.h"
#include "engine/scene/engine_context.h"
#include "engine/scene/motion_trail.h"
#include "engine/scene/motion_trail_buffer.h"
#include "engine/scene/rendering_environment.h"
#include "scene_support.h"
#include "tests/render/recording_device.h"

namespace qrn {
namespace {

using namespace qrn::testing;

struct TrailVertex {
    Vector3 position;
    std::uint32_t colour;
};

struct RibbonVertex {
    Vector3 position;
    Vector3 normal;
    std::uint32_t colour;
    float u, v;
};

// A camera at the origin looking down -z, the "Gouraud" method, the clock at 0.
class TrailTest : public ::testing::Test {
protected:
    TrailTest()
    {
        Archive methods = corvane_test::fixed_archive(
            "render_methods.txt", std::string("Gouraud { Method { shader White d3dff_transform } }\n"));
        context.render_methods().parse(methods);
        camera.update_transforms();
        environment.camera = &camera;
    }

    EngineContext context{""};
    RenderingEnvironment environment;
    Camera camera;
    SetApplicationClock clock{0};
    RecordingDevice device;
};

TEST(EstimateSqrt, HalvesTheExponentThroughTheBitsAndWrapsBelowOne)
{
    struct Case {
        float x, expected;
    };
    const Case cases[] = {{1, 1}, {4, 2}, {16, 4}, {2, 1.5f}, {100, 10.25f}, {0.25f, -0.5f}};
    for (const Case& c : cases) EXPECT_EQ(estimate_sqrt(c.x), c.expected) << c.x;
    EXPECT_LT(estimate_sqrt(0), 0.0f);
    EXPECT_GT(estimate_sqrt(0), -1e-18f);
}

TEST_F(TrailTest, PointsCarryTangentsAndDistancesAndARepeatedPlaceReplacesTheLast)
{
    MotionTrail trail;
    trail.set_position({0, 0, 0});
    clock.set(0.5f);
    trail.width = 15;
    trail.colour = 0x80112233;
    trail.set_position({3, 4, 0});
    clock.set(0.75f);
    trail.set_position({3, 4, 2});
    clock.set(1);
    trail.set_position({3, 4, 2});
    EXPECT_EQ(trail.position(), Vector3());  // the node stays where it is

    const std::vector<MotionTrail::Point> points(trail.points().begin(), trail.points().end());
    ASSERT_EQ(points.size(), 3u);
    EXPECT_EQ(points[0].tangent, Vector3(3, 4, 0));
    EXPECT_EQ(points[0].distance, 0.0f);
    EXPECT_EQ(points[0].width, 32.5f);
    EXPECT_EQ(points[0].colour, 0xFFFFB000u);
    EXPECT_EQ(points[1].tangent, Vector3(3, 4, 2));  // next less previous
    EXPECT_EQ(points[1].distance, 5.0f);
    EXPECT_EQ(points[1].width, 15.0f);
    EXPECT_EQ(points[1].colour, 0x80112233u);
    EXPECT_EQ(points[2].time, 1.0f);  // the repeated place keeps the newer time
    EXPECT_EQ(points[2].position, Vector3(3, 4, 2));
}

TEST_F(TrailTest, RenderDropsExpiredPointsAnywhereAndQueuesTheStripOnce)
{
    MotionTrail trail;
    trail.set_position({0, 0, -10});
    EXPECT_EQ(trail.points().size(), 1u);
    trail.render(device);
    EXPECT_TRUE(device.batches.empty());  // one point draws nothing

    // Added at 3, then 1 (a clock set back), then 2; at 3.5 the middle one has expired.
    clock.set(3);
    trail.clear();
    trail.set_position({0, 0, -10});
    clock.set(1);
    trail.set_position({1, 0, -10});
    clock.set(2);
    trail.set_position({2, 0, -10});
    clock.set(3.5f);
    trail.render(device);
    ASSERT_EQ(trail.points().size(), 2u);
    EXPECT_EQ(trail.points().front().time, 3.0f);
    EXPECT_EQ(trail.points().back().time, 2.0f);
    ASSERT_EQ(device.batches.size(), 1u);
    const RecordingDevice::QueuedBatch& queued = device.batches[0];
    EXPECT_FALSE(queued.indexed);
    EXPECT_EQ(queued.layer, kTrailLayer);
    EXPECT_EQ(queued.primitive_type, IndexProducer::TRIANGLE_STRIP);
    EXPECT_EQ(queued.first_vertex, 0u);
    EXPECT_EQ(queued.primitive_count, 2u);
    EXPECT_EQ(queued.item->method, context.render_methods().find_method("Gouraud"));

    clock.set(10);
    trail.render(device);
    EXPECT_TRUE(trail.points().empty());
    EXPECT_EQ(device.batches.size(), 1u);
}

TEST_F(TrailTest, TheRibbonFacesTheCameraAndFadesWithAge)
{
    MotionTrail trail;
    trail.width = 2;
    trail.set_position({-1, 0, -10});
    clock.set(0.5f);
    trail.set_position({1, 0, -10});
    VertexFormat format;
    std::uint32_t count = 0;
    trail.geometry().vertex_format(format, count);
    EXPECT_EQ(vertex_size(format), 16u);
    ASSERT_EQ(count, 4u);

    struct Case {
        float now;
        std::uint32_t first_alpha, second_alpha;
    };
    const Case cases[] = {
        {0.5f, 0xBF, 0xFF},  // 255 x 0.75, truncated
        {1.0f, 0x7F, 0xBF},
        {2.0f, 0x00, 0x3F},  // the first point at the end of its lifetime
        {2.5f, 0x00, 0x00},
        {0.0f, 0xFF, 0xFF},  // the second point is ahead of the time: full strength
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.now);
        clock.set(c.now);
        TrailVertex vertices[4];
        trail.geometry().fill(vertices, 0, 4);
        EXPECT_EQ(vertices[0].colour, c.first_alpha << 24 | 0xFFB000u);
        EXPECT_EQ(vertices[1].colour, vertices[0].colour);
        EXPECT_EQ(vertices[2].colour, c.second_alpha << 24 | 0xFFB000u);
        // Tangent (2, 0, 0), seen from the origin: the side is (0, 20, 0)
        // scaled by width over the estimated length 20.5.
        const float side = 20 * (2 / estimate_sqrt(400));
        EXPECT_FLOAT_EQ(vertices[0].position.y, side);
        EXPECT_FLOAT_EQ(vertices[1].position.y, -side);
        EXPECT_EQ(vertices[0].position.x, -1.0f);
        EXPECT_EQ(vertices[3].position.x, 1.0f);
    }
}

TEST_F(TrailTest, TrailsAndBuffersAnswerAdditiveUnwrittenDepth)
{
    MotionTrail trail;
    MotionTrailBuffer buffer;
    SimpleTexture texture;
    trail.texture = &texture;
    struct Case {
        TrailShaderParameters& parameters;
        std::uint32_t cull;
        Texture* map;
    };
    const Case cases[] = {{trail.shader_parameters(), 0, &texture}, {buffer.shader_parameters(), 1, nullptr}};
    for (const Case& c : cases) {
        RasterizerSP* r = c.parameters.rasterizer();
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->cull_mode(), c.cull);
        EXPECT_EQ(r->fill_mode(), 2u);
        EXPECT_EQ(r->depth_mode(), 1u);
        EXPECT_EQ(r->source_blend(), 4u);
        EXPECT_EQ(r->destination_blend(), 1u);
        EXPECT_EQ(c.parameters.diffuse_map(), c.map);
        EXPECT_EQ(*c.parameters.transform()->world(), Matrix::identity());
        EXPECT_EQ(c.parameters.transform()->view(), &camera.view_matrix());
        EXPECT_EQ(c.parameters.linear_fog(), nullptr);
        EXPECT_EQ(c.parameters.exponential_fog(), nullptr);
        environment.fog_enabled = true;
        environment.fog_colour = 0x123456;
        ASSERT_NE(c.parameters.exponential_fog(), nullptr);
        EXPECT_EQ(c.parameters.exponential_fog()->colour(), 0x123456u);
        environment.fog_enabled = false;
    }
    EXPECT_TRUE(trail.is_a(MotionTrail::kTrailTypeId));
    EXPECT_TRUE(buffer.is_a(MotionTrail::kTrailTypeId));
    EXPECT_EQ(trail.class_id(), Object3D::type_id);
}

TEST_F(TrailTest, ABufferCollectsPointsAndCountsThemOneToTen)
{
    MotionTrailBuffer buffer;
    for (int i = 0; i < 11; ++i) {
        clock.set(0.25f * static_cast<float>(i));
        buffer.set_position({static_cast<float>(i) * 2, 0, 0});
    }
    EXPECT_EQ(buffer.point_counter(), 1u);
    EXPECT_EQ(buffer.position(), Vector3(20, 0, 0));
    ASSERT_EQ(buffer.current_points.size(), 11u);
    EXPECT_EQ(buffer.current_points[0].distance, 0.0f);
    EXPECT_EQ(buffer.current_points[3].distance, 2.0f);
    EXPECT_EQ(buffer.current_points[3].time, 0.75f);
    EXPECT_EQ(buffer.current_points[3].width, 100.0f);
    EXPECT_EQ(buffer.current_points[3].colour, 0x10FFFC9Du);
}

TEST_F(TrailTest, BufferSegmentsFadeInAndOutAndDrawBothFacesEachWithItsOwnSource)
{
    MotionTrailBuffer buffer;
    buffer.lifetime = 10;
    MotionTrailBuffer::Segment first, second;
    for (int i = 0; i < 3; ++i) {
        first.points.push_back({{static_cast<float>(i), 0, -10}, 0, 1, 1, 0xFF804020});
        second.points.push_back({{static_cast<float>(i), 5, -10}, 0, 1, 1, 0xFF804020});
    }
    first.half_width = 0.5f;
    first.lifetime = 2;
    second.half_width = 1;
    second.lifetime = 2;
    buffer.segments = {first, second};

    struct Case {
        float now;
        std::uint32_t colour;
    };
    const Case cases[] = {
        {0, 0}, {0.5f, 0x7F402010}, {1, 0xFF804020}, {1.5f, 0x7F402010}, {2, 0}, {3, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.now);
        clock.set(c.now);
        RecordingDevice frame;
        buffer.render(frame);
        ASSERT_EQ(frame.batches.size(), 4u);
        for (std::size_t k = 0; k < 4; ++k) {
            const RecordingDevice::QueuedBatch& queued = frame.batches[k];
            const bool back = k % 2 == 1;
            EXPECT_FALSE(queued.indexed);
            EXPECT_EQ(queued.layer, kTrailLayer);
            EXPECT_EQ(queued.primitive_count, 4u);
            EXPECT_EQ(queued.first_vertex, back ? 4u : 0u);
            // Filled as the device does it after the frame: from the batch's first vertex.
            RibbonVertex vertices[6];
            GeometryProducer& source = *queued.item->streams.at(0);
            VertexFormat format;
            std::uint32_t count = 0;
            source.vertex_format(format, count);
            EXPECT_EQ(vertex_size(format), 36u);
            ASSERT_EQ(count, 6u);
            source.fill(vertices, queued.first_vertex, 6);
            const float half = k < 2 ? 0.5f : 1.0f;
            const float y = k < 2 ? 0.0f : 5.0f;
            EXPECT_NEAR(vertices[0].position.y, y + (back ? -half : half), 1e-6f);
            EXPECT_NEAR(vertices[1].position.y, y - (back ? -half : half), 1e-6f);
            EXPECT_EQ(vertices[0].normal, Vector3(0, 0, -1));
            EXPECT_EQ(vertices[1].v, 1.0f);
            EXPECT_EQ(vertices[4].colour, c.colour);
        }
    }
    clock.set(10);  // the buffer's lifetime is over: the points go
    RecordingDevice frame;
    buffer.render(frame);
    EXPECT_TRUE(frame.batches.empty());
    EXPECT_TRUE(buffer.segments[0].points.empty());
}

}  // namespace
}  // namespace qrn
