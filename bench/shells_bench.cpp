// The projectile manager's frame with 500 ballistic shells in flight and 100
// live ray-cast tracers over a map of 2000 crates in the real object manager
// (time per frame, object ray casts per frame, allocations per frame after
// warm-up: goal none), and one explosion among 128 targets.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "Source/GameWorld/GameWorld.h"
#include "Source/GameWorld/PlayFieldDescription.h"
#include "Source/InGame/Core/ClassIds.h"
#include "Source/InGame/Core/MessageRouter.h"
#include "Source/InGame/Core/Target.h"
#include "Source/InGame/Object/weapons/BallisticProducer.h"
#include "Source/InGame/Object/weapons/ProjectileClasses.h"
#include "Source/InGame/Object/weapons/ProjectileManager.h"
#include "Source/Landscape/Landscape.h"
#include "Source/Landscape/ObjectManager.h"
#include "Source/Landscape/WorldObjects.h"
#include "Source/Multiplayer/ConnectionManager.h"
#include "Source/Shell/context.h"
#include "bench/allocation_counter.h"
#include "engine/io/file_archive_locator.h"
#include "engine/scene/application_clock.h"
#include "platform/win32/registry_store.h"
#include "tests/fakes/GameWorld/TestWorld.h"
#include "tests/fakes/InGame/FakeMessageRouter.h"
#include "tests/fakes/Landscape/FakeLandscape.h"
#include "tests/render/recording_device.h"
#include "tests/support/memory_data_store.h"
#include "tests/support/temp_folder.h"
#include "tests/world_objects/world_support.h"

namespace {

constexpr float kFrame = 1.0f / 64.0f;

// A crate with a drawn body and a hit box.
constexpr const char* kCrate =
    "<scene>\n  <material name=\"m\"/>\n"
    "  <model name=\"body\" primitive=\"box\" size=\"40 40 40\" materials=\"m\"/>\n"
    "  <model name=\"hit\" primitive=\"box\" size=\"40 40 40\" materials=\"m\"><text>box</text></model>\n"
    "</scene>\n";

class Standing : public Target {
public:
    Standing(GameWorld* world, const qrn::Vector3& at) : Target(1.0e9f, world), where(at) {}
    qrn::Vector3 where;
    qrn::Vector3 still;
    qrn::Matrix matrix;
    const qrn::Vector3* position() const override { return &where; }
    const qrn::Matrix* transform() const override { return &matrix; }
    const qrn::Vector3* velocity() const override { return &still; }
    float speed() const override { return 0.0f; }
    float radius() const override { return 1.0f; }
    Clan* clan() const override { return nullptr; }
    bool is_hostile(Target*) const override { return true; }
};

// A map of 2000 crates on a 50 x 40 grid 200 apart in the real object
// manager, a flat terrain far below, the game context with trails on, and
// the projectile definitions: "mortar" shells that never come down, a
// "laser" whose tracer stays as long as the run, and a "blast".
struct Map {
    world_test::DataTree tree;
    corvane_test::TempFolder registry_folder;
    win32::RegistryStore registry{(registry_folder.path() / "registry").string()};
    Context context{registry};
    ConnectionManager connection;
    MessageRouter router;
    GameWorld world;
    qrn::FileArchiveLocator locator;
    Landscape landscape{locator, &world};
    ProjectileManager projectiles{&world};
    qrn::testing::RecordingDevice device;
    std::vector<std::unique_ptr<Standing>> targets;
    // The application clock that ages the trails' points, one frame per frame.
    qrn::ClockReading clock{};

    Map()
    {
        qrn::ApplicationClock::install(&clock);
        tree.write_model("crate", "crate-a.QUORIN", kCrate);
        tree.index();
        auto objects = std::make_unique<ObjectManager>(nullptr, device);
        objects->create_lod_object("objects", "crate");
        for (int i = 0; i < 2000; ++i) {
            qrn::Object3D* crate = objects->create_object("objects", "crate", class_id::CollisionObject3D, true, false);
            crate->set_position({static_cast<float>(i % 50) * 200.0f, 0.0f, -static_cast<float>(i / 50) * 200.0f});
            crate->update_transforms();
        }
        test_world::install_object_manager(world.playfield(), std::move(objects));
        test_world::state(world.playfield()).landscape = &landscape;
        test_world::state(world.playfield()).projectile_manager = &projectiles;
        fake_landscape::terrain(landscape).height = [](float, float) { return -1.0e6f; };
        qrn::Archive archive = corvane_test::fixed_archive(
            "game_projectiles.xml",
            "<w><projectile name=\"mortar\"><on_fire><ballistic exit_velocity=\"600\" gravity=\"0\" damage=\"5\"/>"
            "</on_fire></projectile>"
            "<projectile name=\"laser\"><on_fire><raycast range=\"50\" tracer_rate=\"1\" tracer_time=\"1000000\"/>"
            "</on_fire></projectile>"
            "<projectile name=\"blast\"><on_fire><range_damage range=\"500\" damage_max=\"10\" damage_min=\"1\"/>"
            "</on_fire></projectile></w>");
        projectiles.load(archive, false);
    }
    ~Map()
    {
        projectiles.kill_all();
        qrn::ApplicationClock::install(nullptr);
    }

    void set_time(float game_time)
    {
        clock.seconds = game_time;
        clock.delta = kFrame;
        test_world::state(world).game_time = game_time;
        test_world::state(world).frame_time = kFrame;
    }
};

void BM_Frame500ShellsAnd100TracersOver2000Objects(benchmark::State& state)
{
    Map map;
    map.set_time(1.0f);
    ProjectileProducer* mortar = map.projectiles.create_producer("mortar", kNoObject);
    ProjectileProducer* laser = map.projectiles.create_producer("laser", kNoObject);
    // Shells climbing slowly over the crate field, each along its own line.
    for (int i = 0; i < 500; ++i) {
        const qrn::Vector3 from{static_cast<float>(i % 50) * 200.0f + 100.0f, 60.0f,
                                -static_cast<float>(i / 50) * 400.0f - 100.0f};
        const ProjectileShot shot{from, qrn::normalized_or_zero({1.0f, 0.01f, -0.5f}), {}, kNoObject};
        mortar->fire(&shot, nullptr);
    }
    for (int i = 0; i < 100; ++i) {
        const ProjectileShot shot{{static_cast<float>(i) * 30.0f, 500.0f, 100.0f}, {0, 1, 0}, {}, kNoObject};
        laser->fire(&shot, nullptr);
    }
    float now = 1.0f;
    // Warm-up: every trail reaches the length it keeps.
    for (int i = 0; i < 64; ++i) {
        map.set_time(now += kFrame);
        map.projectiles.update();
        map.projectiles.render(map.device);
    }
    const std::size_t live = map.projectiles.live_objects().size();
    const long before = corvane_bench::allocations.load();
    for (auto _ : state) {
        map.set_time(now += kFrame);
        map.projectiles.update();
        map.projectiles.render(map.device);
    }
    state.counters["allocations_per_frame"] =
        static_cast<double>(corvane_bench::allocations.load() - before) / static_cast<double>(state.iterations());
    // Each flying shell casts its frame's segment once; the tracers cast nothing after their shot.
    std::size_t flying = 0;
    for (ProjectileManager::ManagedObject* object : map.projectiles.live_objects())
        if (auto* shell = dynamic_cast<ProjectileClasses::BallisticProducer::BObject*>(object))
            flying += shell->flying();
    state.counters["object_ray_casts_per_frame"] = static_cast<double>(flying);
    state.counters["live_objects"] = static_cast<double>(live);
    map.projectiles.release_producer(mortar);
    map.projectiles.release_producer(laser);
}
BENCHMARK(BM_Frame500ShellsAnd100TracersOver2000Objects)->Unit(benchmark::kMicrosecond);

void BM_ExplosionAmong128Targets(benchmark::State& state)
{
    Map map;
    map.set_time(1.0f);
    ObjectManager& objects = *map.world.playfield().object_manager();
    for (int i = 0; i < 128; ++i)
        map.targets.push_back(std::make_unique<Standing>(
            &map.world, qrn::Vector3{static_cast<float>(i % 16) * 20.0f, 0.0f, static_cast<float>(i / 16) * 20.0f}));
    ProjectileProducer* blast = map.projectiles.create_producer("blast", kNoObject);
    const ProjectileShot shot{{150.0f, 10.0f, 80.0f}, {0, 1, 0}, {}, kNoObject};
    auto& sent = fake(map.router).sent;
    for (auto _ : state) {
        blast->fire(&shot, nullptr);
        state.PauseTiming();
        sent.clear();
        state.ResumeTiming();
    }
    ObjectHandle found[128];
    state.counters["targets_found"] = objects.find_targets_in_radius(150.0f, 10.0f, 80.0f, 500.0f, 128, found);
    map.projectiles.release_producer(blast);
}
BENCHMARK(BM_ExplosionAmong128Targets)->Unit(benchmark::kMicrosecond);

}  // namespace
