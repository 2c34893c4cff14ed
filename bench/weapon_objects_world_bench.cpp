// Bullets and rockets in the weapon pool over the real object manager and
// terrain: 500 live shots fly above a map of 2000 world objects, every shot
// casting through the manager's objects and the terrain each frame.

#include <benchmark/benchmark.h>

#include <memory>
#include <random>

#include "Source/InGame/Core/ClassIds.h"
#include "Source/InGame/Core/MessageRouter.h"
#include "Source/InGame/Object/effects/EffectManager.h"
#include "Source/InGame/Object/weapons/Bullet.h"
#include "Source/InGame/Object/weapons/ProjectileManager.h"
#include "Source/InGame/Object/weapons/Rocket.h"
#include "Source/InGame/Object/weapons/WeaponPool.h"
#include "Source/Multiplayer/ConnectionManager.h"
#include "bench/allocation_counter.h"
#include "tests/object_step/world_fixture.h"

namespace {

using object_step::box_node;

constexpr float kFrame = 1.0f / 64.0f;

// The test world's map with 2000 walls (100-unit drawn and collision boxes)
// spread over 10000 units about the centre, and the pool, projectile and
// effect managers on its play field.
struct ShotField {
    ShotField()
    {
        world.write_model("wall", box_node("body", "100 100 100", "0 0 0", "") +
                                      box_node("hit", "100 100 100", "0 0 0", "box"));
        // The tracer's and the rocket's shared models.
        for (const char* name : {"nothing", "rapier-missile"}) {
            const qrn::tools::SceneObjects objects = qrn::tools::build_scene(
                qrn::tools::ZmlSource("t.scene", object_step::scene(box_node("shot", "2 2 20", "0 0 0", ""))));
            world.folder.write(std::string("data/graphics/weapons/") + name + "/" + name + "-a.QUORIN",
                               qrn::tools::model_file(objects.file_order()));
        }
        world.start();
        world.game.context.render_device = &world.device;
        world.game.context.motiontrail = false;
        auto& field = test_world::state(world.game_world.playfield());
        field.effect_manager = &effects;
        field.weapon_pool = &pool;
        field.projectile_manager = &projectiles;

        std::mt19937 random(17);
        std::uniform_real_distribution<float> offset(-5000.0f, 5000.0f);
        for (int i = 0; i < 2000; ++i) {
            const float x = kX + offset(random), z = kZ + offset(random);
            auto* wall = world.manager().create_object("graphics\\environment", "wall", class_id::CollisionObject3D,
                                                       true, false);
            wall->set_position({x, world.landscape.height_at(x, z) + 50.0f, z});
            wall->update_transforms();
        }
        world.move_camera({kX, 500.0f, kZ + 6000.0f});
    }

    template <class Kind, class... Args>
    void start(Args&&... args)
    {
        Weapon* weapon = new (pool) Kind(std::forward<Args>(args)...);
        weapon->set_shooter(1);
        weapon->world = &world.game_world;
        weapon->init();
    }
    // 250 tracer bullets and 250 rockets, flying apart above the walls; the
    // clock stands still, so none of them expires.
    void fill_with_shots()
    {
        test_world::state(world.game_world).game_time = 0.1f;
        test_world::state(world.game_world).frame_time = kFrame;
        const float ground = world.landscape.height_at(kX, kZ);
        for (int i = 0; i < 250; ++i) {
            const qrn::Vector3 direction =
                qrn::normalized_or_zero({static_cast<float>(i % 17) - 8.0f, 0.05f, static_cast<float>(i % 5) - 2.5f});
            const qrn::Vector3 at{kX + static_cast<float>(i % 25) * 40.0f, ground + 400.0f,
                                  kZ + static_cast<float>(i / 25) * 40.0f};
            start<Bullet>(at, direction, true, "nothing", 1000.0f, 5.0f);
            start<Rocket>(at + qrn::Vector3{0.0f, 50.0f, 0.0f}, direction, kNoObject, 500.0f, 50.0f);
        }
    }

    static constexpr float kX = object_step::World::kCentreX, kZ = object_step::World::kCentreZ;
    object_step::World world;
    ConnectionManager connection;
    MessageRouter router;
    EffectManager effects{&world.game_world};
    WeaponPool pool{&world.game_world};
    ProjectileManager projectiles{&world.game_world};
};

void BM_Pool500ShotsOverTheRealObjectManagerUpdate(benchmark::State& state)
{
    ShotField field;
    field.fill_with_shots();
    field.pool.update();  // warm-up
    const long before = corvane_bench::allocations.load();
    for (auto _ : state) field.pool.update();
    state.counters["allocations_per_frame"] = static_cast<double>(corvane_bench::allocations.load() - before) /
                                              static_cast<double>(state.iterations());
    state.counters["pool_slots"] = static_cast<double>(field.pool.slot_count());
}
BENCHMARK(BM_Pool500ShotsOverTheRealObjectManagerUpdate)->Unit(benchmark::kMicrosecond);

void BM_Pool500ShotsOverTheRealObjectManagerRender(benchmark::State& state)
{
    ShotField field;
    field.fill_with_shots();
    field.pool.update();
    field.pool.render(field.world.device);  // warm-up
    for (auto _ : state) {
        field.pool.render(field.world.device);
        field.world.device.draws.clear();
        field.world.device.indexed_draws.clear();
        field.world.device.batches.clear();
    }
}
BENCHMARK(BM_Pool500ShotsOverTheRealObjectManagerRender)->Unit(benchmark::kMicrosecond);

}  // namespace
