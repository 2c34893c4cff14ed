// The whole 64 Hz tick of a 16-car match through GameLoop::step: one player
// car and 15 computer drivers in three groups of a team (attacking the player,
// patrolling a path, in formation behind their leader), real cars on a fake
// terrain with wheel-box plates as world objects, the object manager's
// collision calls, the real camera and radar, and the drivers' threat scans,
// strategy and steering (the sound back end and the map's content are fakes
// that record nothing here). Runs 60 s of game time after a second of warm-up
// and reports microseconds and heap allocations per tick (goal: under 1 ms and
// none).

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Source/GameWorld/GameLoop.h"
#include "Source/GameWorld/GameWorld.h"
#include "Source/GameWorld/PlayFieldDescription.h"
#include "Source/GameWorld/PlayFieldState.h"
#include "Source/GameWorld/Team.h"
#include "Source/InGame/Core/ClassIds.h"
#include "Source/InGame/Object/Car/Car.h"
#include "Source/Landscape/Landscape.h"
#include "Source/Landscape/ObjectManager.h"
#include "Source/Multiplayer/ConnectionManager.h"
#include "Source/Physics/Collision/collision_box.h"
#include "Source/Physics/Collision/collision_group.h"
#include "Source/Shell/clock.h"
#include "Source/Shell/data_file_index.h"
#include "Source/Shell/script_database.h"
#include "Source/Sound/sound_manager.h"
#include "Source/ai/AIController.h"
#include "Source/ai/AIOrder.h"
#include "Source/ai/WaypointPaths.h"
#include "bench/allocation_counter.h"
#include "engine/scene/camera.h"
#include "engine/scene/model.h"
#include "engine/scene/object3d.h"
#include "engine/scene/rendering_environment.h"
#include "platform/win32/performance_counter.h"
#include "tests/fakes/GameWorld/FakeMapStart.h"
#include "tests/fakes/Landscape/FakeLandscape.h"
#include "tests/fakes/Landscape/FakeObjectManager.h"
#include "tests/sound/sound_test_support.h"
#include "tests/support/memory_data_store.h"
#include "tests/support/temp_folder.h"

namespace {

constexpr int kTicksPerSecond = 64;

// The player's car: drives a wide circle at part throttle.
class Player : public TeamMember {
public:
    Player(const qrn::FileArchiveLocator& locator, Landscape* landscape, GameWorld* world)
        : TeamMember(locator, landscape, "buggy", "player", kLocal, world, 1000.0f, nullptr, 0)
    {
    }
    bool is_a(std::uint32_t id) const override { return id == class_id::InteractiveController || TeamMember::is_a(id); }
    void order(std::int32_t, std::int32_t, bool) override {}
    void update() override
    {
        CarController::update();
        if (Car* c = car()) {
            c->throttle = 0.6f;
            c->steer(0.15f);
        }
    }
};

// The drivable test car's profile (as the car tests use it): 1000 mass units
// on four wheels of radius 40, axles 240 apart and 140 wide, rear drive.
std::string buggy_profile()
{
    const char* floats[][2] = {
        {"chassis_mass", "1000"}, {"front_wheel_mass", "25"}, {"back_wheel_mass", "25"},
        {"front_wheel_radius", "40"}, {"back_wheel_radius", "40"}, {"front_wheel_span", "140"},
        {"back_wheel_span", "140"}, {"front_wheel_width", "30"}, {"back_wheel_width", "30"},
        {"suspension_stiffness", "50"}, {"suspension_damping", "0.7"}, {"front_suspension_limit_min", "-25"},
        {"front_suspension_limit_max", "25"}, {"back_suspension_limit_min", "-25"},
        {"back_suspension_limit_max", "25"}, {"forward_speed", "3000"}, {"backward_speed", "800"},
        {"forward_gears", "4"}, {"backward_gears", "1"}, {"engine_power", "4e8"}, {"neutral_rpm", "800"},
        {"max_steering_angle", "30"}, {"back_wheel_friction", "1"}, {"ground_gravity", "-490"},
        {"air_gravity", "-490"}, {"nitro_power", "2e6"}, {"nr_nitro", "3"}};
    const char* strings[][2] = {{"chassis_mesh", "chassis"}, {"front_wheel_mesh", "wheel_f"},
                                {"back_wheel_mesh", "wheel_b"}, {"front_wheel_position", "120 -10 0"},
                                {"back_wheel_position", "-120 -10 0"}};
    std::string xml = "<ScriptDataBase><block name=\"properties\">";
    for (const auto& f : floats) xml += std::string("<float name=\"") + f[0] + "\" value=\"" + f[1] + "\"/>";
    for (const auto& t : strings) xml += std::string("<string name=\"") + t[0] + "\" value=\"" + t[1] + "\"/>";
    return xml + "</block></ScriptDataBase>";
}

// The eight corners of the box between lo and hi, numbered as collision boxes take them.
CollisionBox::Corners box_corners(const qrn::Vector3& lo, const qrn::Vector3& hi)
{
    return {qrn::Vector3{lo.x, lo.y, hi.z}, {lo.x, hi.y, hi.z}, {hi.x, hi.y, hi.z}, {hi.x, lo.y, hi.z},
            {lo.x, lo.y, lo.z},             {lo.x, hi.y, lo.z}, {hi.x, hi.y, lo.z}, {hi.x, lo.y, lo.z}};
}

// The data a car loads: its folder, sounds and profile.
struct CarData {
    CarData()
    {
        folder.write("data/graphics/vehicles/buggy/readme.txt", "");
        index = std::make_unique<DataFileIndex>(folder / "data");
        for (const char* file : {"sandslide_out1.wav", "sandslide_out2.wav", "sandslide_out3.wav", "wheelscream.wav",
                                 "engine_base.wav", "Motor_high01.wav", "landning1.wav", "enemy_engine.wav"})
            sound.fake.set_file(std::string("data\\sound\\") + file, {22050, 22050, 1000});
        for (int i = 1; i <= 10; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "gnissel%02d.wav", i);
            sound.fake.set_file(std::string("data\\sound\\") + name, {22050, 22050, 1000});
        }
        for (int i = 1; i <= 9; ++i)
            sound.fake.set_file("data\\sound\\kaross" + std::to_string(i) + ".wav", {22050, 22050, 1000});
        sounds = std::make_unique<SoundManager>(44100, 8, 8);
        const std::string profile = buggy_profile();
        ScriptDatabase::set_remote_loader([profile](const std::string& path) -> qrn::Archive* {
            if (path != "Data\\Profiles\\buggy.xml") return nullptr;
            return new qrn::Archive(corvane_test::fixed_archive(path, profile));
        });
    }
    ~CarData() { ScriptDatabase::set_remote_loader(nullptr); }

    corvane_test::TempFolder folder;
    corvane_test::FakeSound sound;
    std::unique_ptr<DataFileIndex> index;
    std::unique_ptr<SoundManager> sounds;
};

// A model object of the cars' parts, with the bounds of a small chassis.
class PartObject : public qrn::Model {
public:
    const qrn::Bounds* bounds() const override { return &box; }
    qrn::Bounds box{{-150, -50, -80}, {150, 50, 80}, 180, 0};
};

void BM_MatchTick(benchmark::State& state)
{
    std::int64_t frequency = 1;
    win32::QueryPerformanceFrequency(&frequency);
    win32::testing::HeldPerformanceCounter counter{1000};
    Clock application_clock(Clock::Role::application);
    Clock interface_clock(Clock::Role::interface);
    qrn::RenderingEnvironment environment;
    qrn::Camera camera;
    environment.camera = &camera;
    ConnectionManager connection;
    qrn::FileArchiveLocator locator;
    CarData data;
    std::vector<std::unique_ptr<CollisionGroup>> plates;
    WaypointPaths paths;
    for (int i = 0; i < 6; ++i) {
        char name[8];
        std::snprintf(name, sizeof name, "wp_a%02d", i);
        qrn::Object3D node;
        node.set_name(name);
        const float angle = static_cast<float>(i) * 1.0471976f;
        node.set_position({20000.0f + 8000.0f * std::cos(angle), 20000.0f + 8000.0f * std::sin(angle), 0.0f});
        paths.add_waypoint(&node, nullptr, nullptr);
    }
    fake_map_start::set_filler([&](PlayFieldDescription&, PlayFieldDescription::State& field, const std::string&) {
        field.landscape = std::make_unique<Landscape>(locator, GameWorld::instance());
        fake_landscape::Terrain& terrain = fake_landscape::terrain(*field.landscape);
        terrain.min_x = -100000.0f, terrain.max_x = 100000.0f, terrain.min_z = -100000.0f, terrain.max_z = 100000.0f;
        terrain.quiet_gravel = true;
        field.object_manager = std::make_unique<ObjectManager>(field.landscape.get());
        ObjectManager::State& objects = fake(*field.object_manager);
        for (std::uint32_t id : {class_id::CollisionObject3D, class_id::RigidObject3D, class_id::LODObject3D})
            objects.factories[id] = [&objects]() -> qrn::Object3D* {
                // Named after the model of the create_object call just logged.
                const std::string path = objects.log.calls().back().args.at(1);
                auto* part = new PartObject;
                part->set_name(path.substr(path.find_last_of('\\') + 1));
                return part;
            };
        objects.waypoint_paths = &paths;
        objects.radius_skips_centre = true;
        objects.quiet = true;
        objects.log_collisions = false;
        objects.quiet_ray_casts = true;
        objects.quiet_searches = true;
        // Wheel-box plates across the field: the world objects the cars meet.
        for (int i = 0; i < 8; ++i) {
            auto plate = std::make_unique<CollisionGroup>();
            const float x = 10000.0f + 3000.0f * static_cast<float>(i);
            plate->add_wheel_box(box_corners({x, -30.0f, -40000.0f}, {x + 400.0f, 25.0f, 0.0f}), 1.0f,
                                 200.0f, 27.5f, 20000.0f);
            plate->set_position({0, 0, 0});
            objects.colliders.push_back(plate.get());
            plates.push_back(std::move(plate));
        }
    });
    {
        GameWorld world;
        world.enter();
        PlayFieldDescription& field = world.playfield();
        Landscape* landscape = field.landscape();
        ObjectManager::State& objects = fake(*field.object_manager());
        Clan* raiders = field.clan_by_name("Black Raiders Clan");
        Clan* freaks = field.clan_by_name("Freaks Clan");

        auto player = std::make_unique<Player>(locator, landscape, &world);
        Player* player_raw = player.get();
        player->set_clan(freaks);
        player->place_at({20000.0f, 0.0f, -30000.0f});
        field.team(0)->join(player.get(), 0);
        objects.radius_targets.push_back(player->handle());
        field.add_car(std::move(player));

        Team& team = *field.team(1);
        std::vector<AIController*> ai;
        for (int i = 0; i < 15; ++i) {
            const int group = i / 5;
            auto driver = std::make_unique<AIController>(locator, landscape, "buggy", "raider", &world, 100.0f,
                                                         30000.0f);
            driver->set_clan(raiders);
            driver->place_at({12000.0f + 6000.0f * static_cast<float>(group), 0.0f,
                              -5000.0f - 1500.0f * static_cast<float>(i % 5)});
            driver->reset_track();
            team.join(driver.get(), group);
            if (i % 5 != 0) driver->set_formation_offset(-1500.0f * static_cast<float>(i % 5), 0.0f,
                                                          (i % 2 == 0 ? 1.0f : -1.0f) * 1000.0f);
            objects.radius_targets.push_back(driver->handle());
            ai.push_back(driver.get());
            field.add_car(std::move(driver));
        }
        team.order(AIOrder::kAttack, player_raw->handle(), 0, true);
        team.order(AIOrder::kPatrolPath, 0, 1, true);
        team.order(AIOrder::kMoveFormation, 0, 2, true);

        GameLoop loop(&world);
        const auto tick_counts = static_cast<std::int64_t>(std::llround(static_cast<double>(frequency) / 64.0));
        auto tick = [&] {
            counter.advance(tick_counts);
            application_clock.update();
            world.advance_clock();
            loop.step();
        };
        data.sound.fake.set_recording(false);  // the fake back end's call log is not the game's work
        for (int i = 0; i < kTicksPerSecond; ++i) tick();  // warm-up: the first strategy steps size their lists
        const long before = corvane_bench::allocations.load();
        for (auto _ : state) tick();
        state.counters["allocations_per_tick"] = benchmark::Counter(
            static_cast<double>(corvane_bench::allocations.load() - before) / static_cast<double>(state.iterations()));
        state.counters["game_seconds"] = static_cast<double>(world.game_time());
    }
    fake_map_start::set_filler(nullptr);
}
// 60 s of game time at 64 ticks a second.
BENCHMARK(BM_MatchTick)->Unit(benchmark::kMicrosecond)->Iterations(60 * kTicksPerSecond);

}  // namespace
