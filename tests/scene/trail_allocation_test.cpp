// A trail gains and loses points at every simulation step and is drawn every
// frame: once warm it must allocate nothing.
#include <gtest/gtest.h>

#include <vector>

#include "engine/render/vertex_format.h"
#include "engine/scene/camera.h"
#include "engine/scene/engine_context.h"
#include "engine/scene/motion_trail.h"
#include "engine/scene/rendering_environment.h"
#include "scene_support.h"
#include "tests/render/recording_device.h"
#include "tests/support/allocation_counter.h"

namespace qrn {
namespace {

using namespace qrn::testing;

TEST(TrailAllocation, AWarmTrailAddsExpiresAndDrawsPointsWithoutAllocating)
{
    EngineContext context{""};
    RenderingEnvironment environment;
    Camera camera;
    camera.update_transforms();
    environment.camera = &camera;
    SetApplicationClock clock{0};
    RecordingDevice device;
    MotionTrail trail;
    VertexFormat format;
    std::vector<unsigned char> vertices;

    // One simulation step: a new point along x, then a frame drawn in full.
    int step = 0;
    const auto frame = [&] {
        ++step;
        clock.set(static_cast<float>(step) / 64);
        trail.set_position({static_cast<float>(step), 0, -10});
        device.draws.clear();
        device.batches.clear();
        trail.render(device);
        std::uint32_t count = 0;
        trail.geometry().vertex_format(format, count);
        trail.geometry().fill(vertices.data(), 0, count);
    };

    // Warm up past one lifetime (2 s): the trail is as long as it gets.
    vertices.resize(2 * 16 * 200);
    for (int i = 0; i < 3 * 64; ++i) frame();
    const std::size_t steady = trail.points().size();
    ASSERT_GT(steady, 100u);
    const float oldest = trail.points().front().time;

    corvane_test::counting_allocations = true;
    for (int i = 0; i < 2 * 64; ++i) frame();
    corvane_test::counting_allocations = false;

    EXPECT_EQ(corvane_test::allocations, 0);
    // Points were both added and dropped while counting: the trail moved on.
    EXPECT_EQ(trail.points().size(), steady);
    EXPECT_GT(trail.points().front().time, oldest + 1.5f);
    EXPECT_EQ(device.batches.size(), 1u);
}

}  // namespace
}  // namespace qrn
