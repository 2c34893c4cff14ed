// The object manager over a map written at start with the real terrain and the
// recording device: the collision step with 10 to 200 boulders (a settled pile
// step after step, and the first step from rest), the quadtree of 5000 static
// instances, ray casts, radius queries and the car's wheel-set search per call,
// the render pass with 2000 sorted objects and 5000 static instances, and the
// gravel pool following a camera at car speed and jumping.
// Allocations are counted per iteration where the path must not allocate.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "Source/InGame/Core/ClassIds.h"
#include "Source/Landscape/WorldObjects.h"
#include "Source/Physics/Collision/contact_list.h"
#include "Source/Physics/rigid_body.h"
#include "Source/Shell/context.h"
#include "bench/allocation_counter.h"
#include "tests/fakes/Car/FakeCarController.h"
#include "tests/object_step/world_fixture.h"

namespace {

using object_step::box_node;

constexpr const char* kFolder = "graphics\\environment";
constexpr float kStep = 1.0f / 64.0f;
// One second of steps, after which a placed pile has settled.
constexpr int kSettlingSteps = 64;

// The world with a boulder (a 100-unit collision box), a drawn stone and a
// wheel deck, started and drawing to the recording device.
struct Field {
    explicit Field(std::uint8_t gravel_mask = 0) : world(gravel_mask)
    {
        world.write_model("boulder", box_node("hit", "100 100 100", "0 0 0", "box"));
        world.write_model("stone", box_node("s", "10 10 10", "0 0 0", ""));
        world.write_model("wall", box_node("body", "100 100 100", "0 0 0", "") +
                                      box_node("hit", "100 100 100", "0 0 0", "box"));
        world.write_model("deck", box_node("top", "100 100 100", "0 0 0", "wheelbox"));
    }
    ~Field() { drivers.clear(); }

    void start()
    {
        world.start();
        world.game.context.render_device = &world.device;
    }
    ObjectManager& manager() { return world.manager(); }
    float ground(float x, float z) const { return world.landscape.height_at(x, z); }

    // n static walls spread uniformly over a square of the given side about the centre.
    void scatter_instances(int n, float side, std::uint32_t seed = 7)
    {
        std::mt19937 random(seed);
        std::uniform_real_distribution<float> offset(-side / 2.0f, side / 2.0f);
        for (int i = 0; i < n; ++i) {
            const float x = World::kCentreX + offset(random), z = World::kCentreZ + offset(random);
            CollisionInstance* instance = manager().add_collision_object(kFolder, "wall");
            instance->position = {x, ground(x, z) + 50.0f, z};
            instance->bounding_radius = 90.0f;
            manager().extend_bounds(instance);
        }
    }

    // n boulders resting on the ground in rows, neighbours touching. Each has
    // a solid 100-unit box's moments of inertia for its mass: with the factory's
    // small defaults (150, 50, 150 for mass 1000) the first friction impulses
    // spin the boxes up, and the pile flies apart within a few steps.
    std::vector<RigidObject3D*> place_boulders(int n)
    {
        constexpr double kMass = 1000.0;
        constexpr double kMoment = kMass * (100.0 * 100.0 + 100.0 * 100.0) / 12.0;
        std::vector<RigidObject3D*> boulders;
        for (int i = 0; i < n; ++i) {
            auto* boulder = static_cast<RigidObject3D*>(
                manager().create_object(kFolder, "boulder", class_id::RigidObject3D, true, false));
            CRigidBody& body = *boulder->body();
            body.set_mass_properties(body.gravity(), {kMoment, kMoment, kMoment}, kMass);
            boulders.push_back(boulder);
        }
        put_boulders_at_rest(boulders);
        return boulders;
    }
    // Puts the boulders back where place_boulders put them, at rest.
    void put_boulders_at_rest(const std::vector<RigidObject3D*>& boulders)
    {
        const int row = static_cast<int>(std::ceil(std::sqrt(static_cast<float>(boulders.size()))));
        for (std::size_t i = 0; i < boulders.size(); ++i) {
            const float x = World::kCentreX + 98.0f * static_cast<float>(static_cast<int>(i) % row);
            const float z = World::kCentreZ - 98.0f * static_cast<float>(static_cast<int>(i) / row);
            RigidObject3D& rigid = *boulders[i];
            rigid.reset_body();
            rigid.body()->set_orientation(1.0, 0.0, 0.0, 0.0);
            rigid.body()->set_position_xyz(x, ground(x, z) + 49.0f, z);
            rigid.sync_from_body();
            rigid.update_transforms();
        }
    }

    FakeDriver& driver_at(const qrn::Vector3& at)
    {
        auto& driver = *drivers.emplace_back(std::make_unique<FakeDriver>(&world.game_world));
        CarController::State& s = fake_driver::state(driver);
        s.position = at;
        s.transform.set_translation(at);
        s.radius = 50.0f;
        return driver;
    }

    using World = object_step::World;
    World world;
    std::vector<std::unique_ptr<FakeDriver>> drivers;
};

void report_allocations(benchmark::State& state, long before)
{
    state.counters["allocs/iter"] =
        benchmark::Counter(static_cast<double>(corvane_bench::allocations.load() - before) /
                           static_cast<double>(state.iterations()));
}

// One physics step (objects integrated, then the collision pass and the
// solver) of n boulders placed resting side by side on the ground among 500
// static walls, step after step, timed once the pile has settled (the first
// steps push the slightly overlapping boulders apart and cost more: see the
// next benchmark); allocations are counted from then on. After the run,
// top_speed is the fastest boulder's speed (units/s): a step's gravity adds
// about 14, so a few tens means the pile lies still.
void BM_ResolveCollisions(benchmark::State& state)
{
    Field field;
    field.start();
    field.scatter_instances(500, 8000.0f);
    field.manager().build_quadtree();
    const std::vector<RigidObject3D*> boulders = field.place_boulders(static_cast<int>(state.range(0)));
    for (int settling = 0; settling < kSettlingSteps; ++settling) {
        field.manager().step_objects(kStep);
        field.manager().resolve_collisions(kStep);
    }
    const long before = corvane_bench::allocations.load();
    for (auto _ : state) {
        field.manager().step_objects(kStep);
        field.manager().resolve_collisions(kStep);
    }
    report_allocations(state, before);
    double top_speed = 0.0;
    for (const RigidObject3D* boulder : boulders)
        top_speed = std::max(top_speed, length(boulder->body()->get_velocity()));
    state.counters["top_speed"] = top_speed;
}
BENCHMARK(BM_ResolveCollisions)->Arg(10)->Arg(50)->Arg(200)->Unit(benchmark::kMicrosecond);

// The same first step from rest every time: the boulders are put back at rest
// after each step (untimed), so every step does the same work, all boulders
// touching their neighbours and the ground.
void BM_ResolveCollisionsAtRest(benchmark::State& state)
{
    Field field;
    field.start();
    field.scatter_instances(500, 8000.0f);
    field.manager().build_quadtree();
    const std::vector<RigidObject3D*> boulders = field.place_boulders(static_cast<int>(state.range(0)));
    field.manager().step_objects(kStep);
    field.manager().resolve_collisions(kStep);
    field.put_boulders_at_rest(boulders);
    const long before = corvane_bench::allocations.load();
    for (auto _ : state) {
        field.manager().step_objects(kStep);
        field.manager().resolve_collisions(kStep);
        state.PauseTiming();
        field.put_boulders_at_rest(boulders);
        state.ResumeTiming();
    }
    report_allocations(state, before);
}
BENCHMARK(BM_ResolveCollisionsAtRest)->Arg(10)->Arg(50)->Arg(200)->Unit(benchmark::kMicrosecond);

// The quadtree over 5000 static instances on a 40000-unit map.
void BM_BuildQuadtree(benchmark::State& state)
{
    Field field;
    field.start();
    field.scatter_instances(5000, 40000.0f);
    for (auto _ : state) field.manager().build_quadtree();
}
BENCHMARK(BM_BuildQuadtree)->Unit(benchmark::kMicrosecond);

// A 3000-unit ray in a changing direction among 5000 static instances and 200
// created walls on a 40000-unit map.
void BM_RayCast(benchmark::State& state)
{
    Field field;
    field.start();
    field.scatter_instances(5000, 40000.0f);
    field.manager().build_quadtree();
    std::mt19937 random(3);
    std::uniform_real_distribution<float> offset(-20000.0f, 20000.0f);
    for (int i = 0; i < 200; ++i) {
        const float x = Field::World::kCentreX + offset(random), z = Field::World::kCentreZ + offset(random);
        auto* wall = field.manager().create_object(kFolder, "wall", class_id::CollisionObject3D, true, false);
        wall->set_position({x, field.ground(x, z) + 50.0f, z});
        wall->update_transforms();
    }
    const qrn::Vector3 origin{Field::World::kCentreX,
                              field.ground(Field::World::kCentreX, Field::World::kCentreZ) + 50.0f,
                              Field::World::kCentreZ};
    qrn::Object3D* hit_object = nullptr;
    RayHit hit{};
    int i = 0;
    const long before = corvane_bench::allocations.load();
    for (auto _ : state) {
        const float angle = 0.01f * static_cast<float>(i++ % 628);
        const qrn::Vector3 dir{std::cos(angle), 0.0f, std::sin(angle)};
        benchmark::DoNotOptimize(field.manager().ray_cast(&hit_object, &hit, origin, dir, 3000.0f));
    }
    report_allocations(state, before);
}
BENCHMARK(BM_RayCast);

// A 5000-unit sphere among 64 targets spread over 20000 units.
void BM_FindTargetsInRadius(benchmark::State& state)
{
    Field field;
    field.start();
    std::mt19937 random(5);
    std::uniform_real_distribution<float> offset(-10000.0f, 10000.0f);
    for (int i = 0; i < 64; ++i)
        field.driver_at({Field::World::kCentreX + offset(random), 100.0f, Field::World::kCentreZ + offset(random)});
    ObjectHandle out[16];
    const long before = corvane_bench::allocations.load();
    for (auto _ : state)
        benchmark::DoNotOptimize(field.manager().find_targets_in_radius(Field::World::kCentreX, 100.0f,
                                                                        Field::World::kCentreZ, 5000.0f, 16, out));
    report_allocations(state, before);
}
BENCHMARK(BM_FindTargetsInRadius);

// A car's wheel deck asking for the wheel-set contacts of the static world
// among 5000 instances, 200 of them wheel decks near it.
void BM_CollideGroup(benchmark::State& state)
{
    Field field;
    field.start();
    field.scatter_instances(4800, 40000.0f);
    std::mt19937 random(9);
    std::uniform_real_distribution<float> offset(-1500.0f, 1500.0f);
    for (int i = 0; i < 200; ++i) {
        const float x = Field::World::kCentreX + offset(random), z = Field::World::kCentreZ + offset(random);
        CollisionInstance* instance = field.manager().add_collision_object(kFolder, "deck");
        instance->position = {x, field.ground(x, z) + 50.0f, z};
        instance->bounding_radius = 90.0f;
        field.manager().extend_bounds(instance);
    }
    field.manager().build_quadtree();
    auto& car = *static_cast<CollisionObject3D*>(
        field.manager().create_object(kFolder, "deck", class_id::CollisionObject3D, true, false));
    car.set_position({Field::World::kCentreX, field.ground(Field::World::kCentreX, Field::World::kCentreZ) + 60.0f,
                      Field::World::kCentreZ});
    car.update_transforms();
    ContactRecord records[64];
    ContactList list{std::span(records)};
    const long before = corvane_bench::allocations.load();
    for (auto _ : state) benchmark::DoNotOptimize(field.manager().collide_group(*car.collision_group(), list, nullptr));
    report_allocations(state, before);
}
BENCHMARK(BM_CollideGroup);

// One render pass of 2000 sorted stones and 5000 static walls around the
// camera on the recording device (its record emptied each frame).
void BM_Render(benchmark::State& state)
{
    Field field;
    field.start();
    field.scatter_instances(5000, 40000.0f);
    field.manager().build_quadtree();
    std::mt19937 random(11);
    std::uniform_real_distribution<float> offset(-4000.0f, 4000.0f);
    for (int i = 0; i < 2000; ++i) {
        const float x = Field::World::kCentreX + offset(random), z = Field::World::kCentreZ + offset(random);
        auto* stone = field.manager().create_object(kFolder, "stone", class_id::LODObject3D, true, false);
        stone->set_position({x, field.ground(x, z) + 5.0f, z});
        stone->update_transforms();
    }
    const float x = Field::World::kCentreX, z = Field::World::kCentreZ + 5000.0f;
    field.world.move_camera({x, field.ground(x, z) + 500.0f, z});
    for (auto _ : state) {
        field.world.device.batches.clear();
        field.manager().render(Field::World::kCentreX, 0.0f, Field::World::kCentreZ, 6000.0f);
    }
}
BENCHMARK(BM_Render)->Unit(benchmark::kMicrosecond);

// The gravel step with a pool of 2000 stones: the camera driving at 3000 units
// a second (64 steps a second), or jumping 35000 units (beyond the gravel radius) every step.
void BM_UpdateGravel(benchmark::State& state)
{
    const bool jumping = state.range(0) != 0;
    Field field(128);
    field.world.write_map_file("sandbox_gravel.txt", "object: stone 0 255 2000 (none)\n");
    field.start();
    Context::instance()->gravel = 1.0f;
    field.world.landscape.load_gravel("sandbox");
    qrn::Vector3 camera{10000.0f, 200.0f, -32000.0f};
    field.world.move_camera(camera);
    field.world.landscape.update_gravel(camera.x, camera.y, camera.z);
    const long before = corvane_bench::allocations.load();
    int step = 0;
    for (auto _ : state) {
        if (jumping)
            camera.x = (++step % 2 != 0) ? 45000.0f : 10000.0f;
        else
            camera.x += 3000.0f / 64.0f;
        if (camera.x > 60000.0f) camera.x = 10000.0f;
        field.world.move_camera(camera);
        field.world.landscape.update_gravel(camera.x, camera.y, camera.z);
    }
    report_allocations(state, before);
}
BENCHMARK(BM_UpdateGravel)->ArgName("jump")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
