// The object manager's render pass on the recording device: the sun light
// blended into the terrain's top light near the ground, the shadow light from
// the light map fading with height, objects their owner draws left alone,
// both lights and the ambient colour put back (also when a draw throws), the
// static instances near the view front to back; and the animation update
// stopping ramps at their ends.

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "Source/Landscape/ModelLocation.h"
#include "Source/Landscape/WorldObjects.h"
#include "Source/Shell/context.h"
#include "tests/object_step/world_fixture.h"

namespace {

using object_step::box_node;

constexpr const char* kFolder = "graphics\\environment";
constexpr std::uint32_t kProbeId = 0x7E570001;

// A drawn object that notes the lights as they stand when it is drawn.
struct Probe final : LODObject3D {
    void render(qrn::RenderDevice& device) override
    {
        ++draws;
        if (on_render) on_render();
        LODObject3D::render(device);
    }
    int draws = 0;
    std::function<void()> on_render;
};

using Colour = std::array<float, 4>;

class RenderPass : public ::testing::Test {
protected:
    RenderPass()
    {
        // Top light (red 90, green 60, blue 30) and light map (200, 100, 50) everywhere.
        world.map_block.with_top = true;
        for (std::size_t i = 0; i < world.map_block.n(); ++i) {
            world.map_block.top[3 * i] = 30;
            world.map_block.top[3 * i + 1] = 60;
            world.map_block.top[3 * i + 2] = 90;
            world.map_block.light[3 * i] = 50;
            world.map_block.light[3 * i + 1] = 100;
            world.map_block.light[3 * i + 2] = 200;
        }
        world.write_model("stone", box_node("s", "10 10 10", "0 0 0", ""));
        world.write_model("wall", box_node("body", "100 100 100", "0 0 0", "") +
                                      box_node("hit", "100 100 100", "0 0 0", "box"));
        world.start();
        world.game.context.render_device = &world.device;
        world.move_camera({1000.0f, 500.0f, -500.0f});
        manager().register_class(kProbeId, [] { return new Probe; });
        state().sun_color = 0xC08040;
        state().sun_multiplier = 128.0f;
        state().sun_light.colour = {0.1f, 0.2f, 0.3f, 0.4f};
        state().shadow_light.colour = {0.5f, 0.6f, 0.7f, 0.8f};
        state().ambient_color = 0x203040;
        world.environment.ambient = 0x111111;
    }

    ObjectManager& manager() { return world.manager(); }
    ObjectManager::State& state() { return world.state(); }

    // A probe at (1000, ground + height, -1000) noting the lights when drawn.
    Probe& probe(float height, bool owner_drawn = false)
    {
        auto& object = *static_cast<Probe*>(manager().create_object(kFolder, "stone", kProbeId, true, owner_drawn));
        object.set_position({1000.0f, world.landscape.height_at(1000.0f, -1000.0f) + height, -1000.0f});
        object.update_transforms();
        object.on_render = [this] {
            sun = state().sun_light.colour;
            shadow = state().shadow_light.colour;
        };
        return object;
    }

    // The sun colour expected for the blend share s.
    Colour sun_for(float s) const
    {
        const std::uint32_t top = world.landscape.toplight_at(1000.0f, -1000.0f);
        const float k = 128.0f / 256.0f;
        const auto mix = [&](int shift) {
            return static_cast<float>((0xC08040u >> shift) & 0xFF) * (1.0f - s) * k +
                   static_cast<float>((top >> shift) & 0xFF) * s * k;
        };
        return {mix(16), mix(8), mix(0), 0.4f};
    }

    object_step::World world;
    Colour sun{}, shadow{};
};

TEST_F(RenderPass, TheSunBlendsIntoTheTopLightNearTheGroundWithTheFalloffsAppliedUnchanged)
{
    ASSERT_EQ(world.landscape.toplight_at(1000.0f, -1000.0f), 0x5A3C1Eu);
    const struct {
        float start, end, height, share;
    } cases[] = {
        {300.0f, 0.0f, 0.0f, 1.0f},       // on the ground: the top light only
        {300.0f, 0.0f, 150.0f, 0.5f},     // half of each
        {300.0f, 0.0f, 300.0f, 0.0f},     // from the start up: the sun only
        {300.0f, 0.0f, 1000.0f, 0.0f},
        {100.0f, 1000.0f, 0.0f, -1.0f / 9.0f},  // the default falloffs
    };
    Probe& object = probe(0.0f);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.height);
        state().sun_falloff_start = c.start;
        state().sun_falloff_end = c.end;
        object.set_position({1000.0f, world.landscape.height_at(1000.0f, -1000.0f) + c.height, -1000.0f});
        object.update_transforms();
        manager().render(1000.0f, 0.0f, -1000.0f, 5000.0f);
        const Colour expected = sun_for(c.share);
        for (int i = 0; i < 4; ++i) EXPECT_NEAR(sun[static_cast<std::size_t>(i)], expected[static_cast<std::size_t>(i)], 1e-3f) << i;
    }
}

TEST_F(RenderPass, TheShadowLightTakesTheLightMapAndIsBlackFromTheShadowFalloffUp)
{
    state().shadow_falloff = 400.0f;
    const std::uint32_t light = world.landscape.light_at(1000.0f, -1000.0f);
    const struct {
        float height, share;
    } cases[] = {{0.0f, 1.0f}, {100.0f, 0.75f}, {400.0f, 0.0f}, {900.0f, 0.0f}};
    Probe& object = probe(0.0f);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.height);
        object.set_position({1000.0f, world.landscape.height_at(1000.0f, -1000.0f) + c.height, -1000.0f});
        object.update_transforms();
        manager().render(1000.0f, 0.0f, -1000.0f, 5000.0f);
        const float remembered[3] = {0.5f, 0.6f, 0.7f};
        for (int i = 0; i < 3; ++i) {
            const float map = static_cast<float>((light >> (16 - 8 * i)) & 0xFF);
            EXPECT_NEAR(shadow[static_cast<std::size_t>(i)], map * remembered[i] * c.share / 256.0f, 1e-4f) << i;
        }
        EXPECT_FLOAT_EQ(shadow[3], 0.8f);
    }
}

TEST_F(RenderPass, AnObjectItsOwnerDrawsIsNeitherLitNorDrawnButStaysSorted)
{
    Probe& owned = probe(0.0f, true);
    Probe& drawn = probe(50.0f);
    manager().render(1000.0f, 0.0f, -1000.0f, 5000.0f);
    EXPECT_EQ(owned.draws, 0);
    EXPECT_EQ(drawn.draws, 1);
    const auto& sorted = state().render_sort.values();
    EXPECT_NE(std::find(sorted.begin(), sorted.end(), static_cast<SortValue*>(&owned)), sorted.end());
}

TEST_F(RenderPass, TheLightsAndTheAmbientColourArePutBackAlsoWhenADrawThrows)
{
    Probe& first = probe(0.0f);
    probe(20.0f);
    std::uint32_t ambient_seen = 0;
    first.on_render = [&] { ambient_seen = world.environment.ambient; };
    state().sun_light.clear_cache_flags(qrn::Light::kChanged);
    manager().render(1000.0f, 0.0f, -1000.0f, 5000.0f);
    EXPECT_EQ(ambient_seen, 0x203040u) << "the map's ambient colour while drawing";
    EXPECT_EQ(state().sun_light.colour, (Colour{0.1f, 0.2f, 0.3f, 0.4f}));
    EXPECT_EQ(state().shadow_light.colour, (Colour{0.5f, 0.6f, 0.7f, 0.8f}));
    EXPECT_NE(state().sun_light.cache_flags() & qrn::Light::kChanged, 0u);
    EXPECT_EQ(world.environment.ambient, 0x111111u);

    first.on_render = [] { throw std::runtime_error("draw failed"); };
    EXPECT_THROW(manager().render(1000.0f, 0.0f, -1000.0f, 5000.0f), std::runtime_error);
    EXPECT_EQ(state().sun_light.colour, (Colour{0.1f, 0.2f, 0.3f, 0.4f}));
    EXPECT_EQ(state().shadow_light.colour, (Colour{0.5f, 0.6f, 0.7f, 0.8f}));
    EXPECT_EQ(world.environment.ambient, 0x111111u);
}

TEST_F(RenderPass, StaticInstancesInTheViewSphereAreDrawnInTheOrderOfTheViewAxis)
{
    const float zs[] = {-1500.0f, -3000.0f, -500.0f, -4000.0f};
    CollisionInstance* instances[4];
    for (int i = 0; i < 4; ++i) {
        instances[i] = manager().add_collision_object(kFolder, "wall");
        instances[i]->position = {1000.0f, 50.0f, zs[i]};
        instances[i]->bounding_radius = 90.0f;
        manager().extend_bounds(instances[i]);
    }
    manager().build_quadtree();
    ModelEntry& entry = *instances[0]->model;

    const struct {
        float yaw, camera_z;
        int last;
    } cases[] = {
        // Looking down -z, the view axis (third row) is +z: the largest z comes last.
        {0.0f, 1000.0f, 2},
        // Turned round, the axis is -z: the smallest z comes last.
        {3.14159265f, -6000.0f, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.yaw);
        qrn::Matrix turn;
        turn.set_rotation(0.0f, c.yaw, 0.0f);
        world.camera.set_local_orientation(turn);
        world.move_camera({1000.0f, 500.0f, c.camera_z});
        world.device.batches.clear();
        manager().render(1000.0f, 0.0f, -2000.0f, 5000.0f);
        EXPECT_EQ(entry.render_placement, instances[c.last]);
        EXPECT_EQ(entry.collision_placement, instances[c.last]);
        EXPECT_FLOAT_EQ(entry.prototype->world_matrix().translation().z, zs[c.last]);
        EXPECT_FALSE(world.device.batches.empty());
        EXPECT_EQ(world.device.batches.size() % 4, 0u) << "four instances, the same draws each";
    }
}

TEST_F(RenderPass, AnInstanceAlreadyPosedOnItsPrototypeIsNotPosedAgain)
{
    CollisionInstance* instance = manager().add_collision_object(kFolder, "wall");
    instance->position = {1000.0f, 50.0f, -1000.0f};
    instance->bounding_radius = 90.0f;
    manager().extend_bounds(instance);
    manager().build_quadtree();
    manager().render(1000.0f, 0.0f, -1000.0f, 5000.0f);
    LODObject3D& prototype = *instance->model->prototype;
    EXPECT_FLOAT_EQ(prototype.position().z, -1000.0f);

    prototype.set_position({0.0f, 0.0f, 0.0f});
    manager().render(1000.0f, 0.0f, -1000.0f, 5000.0f);
    EXPECT_FLOAT_EQ(prototype.position().z, 0.0f);
    instance->model->render_placement = nullptr;
    manager().render(1000.0f, 0.0f, -1000.0f, 5000.0f);
    EXPECT_FLOAT_EQ(prototype.position().z, -1000.0f);
}

// The frame's update moves each shared prototype's collision group back to the
// prototype's own pose, where the last drawn instance put it. A ray cast after
// it still meets an instance where the instance stands, also the one the group
// was placed at last (alone in its corner of the quadtree).
TEST_F(RenderPass, AnInstanceIsHitWhereItStandsAfterTheFramesUpdate)
{
    std::vector<CollisionInstance*> instances;
    for (int i = 0; i < 8; ++i) {
        CollisionInstance* instance = manager().add_collision_object(kFolder, "wall");
        const float x = i == 0 ? 1000.0f : 30000.0f + 3000.0f * static_cast<float>(i);
        instance->position = {x, 50.0f, i == 0 ? -1000.0f : -30000.0f};
        instance->bounding_radius = 90.0f;
        manager().extend_bounds(instance);
        instances.push_back(instance);
    }
    manager().build_quadtree();
    const qrn::Vector3& drawn = instances.back()->position;
    manager().render(drawn.x, 0.0f, drawn.z, 500.0f);
    ModelEntry& entry = *instances.front()->model;
    ASSERT_EQ(entry.render_placement, instances.back());

    const qrn::Vector3& tested = instances.front()->position;
    const auto cast_down = [&] {
        RayHit hit;
        return manager().ray_cast(nullptr, &hit, tested + qrn::Vector3{3.0f, 350.0f, -2.0f}, {0.0f, -1.0f, 0.0f},
                                  1000.0f);
    };
    ASSERT_FLOAT_EQ(cast_down(), 0.3f) << "the wall's top lies at height 100";
    ASSERT_EQ(entry.collision_placement, instances.front());
    manager().update_animations();
    EXPECT_FLOAT_EQ(cast_down(), 0.3f);
}

TEST_F(RenderPass, AnimationRampsStopAtTheirEndWhileActiveAndAlwaysAtTheirStart)
{
    const struct {
        float value, rate;
        bool active;
        float stopped_value, stopped_rate;
    } cases[] = {
        {12.0f, 1.0f, true, 10.0f, 0.0f},    // past the end: held there
        {12.0f, 1.0f, false, 12.0f, 1.0f},   // inactive: runs on
        {-1.0f, -1.0f, true, 0.0f, 0.0f},    // backwards past the start
        {-1.0f, -1.0f, false, 0.0f, 0.0f},
        {5.0f, 1.0f, true, 5.0f, 1.0f},
    };
    for (const auto& c : cases) {
        AnimatedObject& animated = state().animated_objects.emplace_back();
        animated.ramp.value = c.value;
        animated.ramp.rate = c.rate;
        animated.ramp.start = qrn::ApplicationClock::reading().seconds;
        animated.length = 10.0f;
        animated.active = c.active;
    }
    manager().update_animations();
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        const qrn::TimeRamp& ramp = state().animated_objects[i].ramp;
        EXPECT_FLOAT_EQ(ramp.time(), cases[i].stopped_value);
        EXPECT_FLOAT_EQ(ramp.rate, cases[i].stopped_rate);
    }
}

}  // namespace
