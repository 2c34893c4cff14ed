// The whole 64 Hz tick of a 16-car match through GameLoop::step on the built
// map "sandpit": the real map start, terrain, object manager with the map's
// world objects and forts, navigation data, teams, cars, weapons, projectiles,
// effects, camera and radar, and the computer drivers made by group spawning
// (threat scans, strategy and steering). The player's squad (the player's car,
// whose keys stay up, and its two wingmen) and four raider squads of 13 cars:
// one follows path a, one patrols it, one guards its spawn place and one
// attacks the player's squad. Every car's health is raised so that all 16 stay
// for the whole run. The sound back end, the input devices and the render
// device are the recording fakes, headless and CPU only; no frame is drawn.
// After 20 s of warm-up, in which the pools of effects and weapons grow to
// nearly their working size, it runs 60 s of game time and reports the
// microseconds and heap allocations per tick (goal: under 1 ms and none), the
// debug lines the game wrote meanwhile and how far each computer driver drove.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Source/GameWorld/GameLoop.h"
#include "Source/GameWorld/GameWorld.h"
#include "Source/GameWorld/PlayFieldDescription.h"
#include "Source/GameWorld/ScriptGameWorld.h"
#include "Source/GameWorld/ScriptPlayFieldDescription.h"
#include "Source/InGame/Core/CarController.h"
#include "Source/InGame/Core/ClassIds.h"
#include "Source/InGame/Core/MessageRouter.h"
#include "Source/Multiplayer/ConnectionManager.h"
#include "Source/Shell/clock.h"
#include "Source/Shell/context.h"
#include "Source/Shell/data_file_index.h"
#include "Source/Sound/sound_manager.h"
#include "Source/InGame/Object/Car/Car.h"
#include "bench/allocation_counter.h"
#include "engine/scene/engine_context.h"
#include "engine/scene/rendering_environment.h"
#include "platform/fsound/fake/fake_backend.h"
#include "platform/fsound/fsound.h"
#include "platform/ui/message_box.h"
#include "platform/win32/debug_output.h"
#include "platform/win32/performance_counter.h"
#include "tests/context/context_support.h"
#include "tests/fakes/Interface/FakeInterface.h"
#include "tests/render/recording_device.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

constexpr int kTicksPerSecond = 64;
constexpr int kWarmUpSeconds = 20;

// The benchmark's mission: four raider squads (clan bikers, enemies of the
// player's hitech squad) with one order each.
constexpr const char* kMission = R"(import Playfield, ScriptDatabase;

init() {
	ScriptDatabase.set_value("raider_squad", "slot4", "raider");
	Playfield.order_group(Playfield.spawn_group("raider_squad", "SPAWN_RAIDERS"), "follow_wp", "a");
	ScriptDatabase.set_value("raider_squad", "slot4", "none");
	Playfield.order_group(Playfield.spawn_group("raider_squad", "SPAWN_TEAM1"), "patrol_wp", "a");
	Playfield.order_group(Playfield.spawn_group("raider_squad", "SPAWN_TEAM0"), "guard");
	Playfield.order_group(Playfield.spawn_group("raider_squad", "SPAWN_FFA1"), "attack", "5a");
}

killed(victim, killer, victim_kind, killer_kind) {
	return 5;
}
)";

void BM_SandpitMatchTick(benchmark::State& state)
{
    corvane_test::TempFolder folder;
    fs::copy(std::string(CORVANE_GAMEDATA_DIR) + "/data", folder.path() / "data", fs::copy_options::recursive);
    folder.write("data/maps/sandpit/map.qsf", kMission);
    const fs::path previous = fs::current_path();
    fs::current_path(folder.path());

    long message_boxes = 0;
    long debug_lines = 0;
    ui::testing::set_message_box_handler([&](const std::string&, const std::string&, unsigned) {
        ++message_boxes;
        return ui::IDOK;
    });
    win32::testing::set_debug_output_sink([&](std::string_view) { ++debug_lines; });
    fsound::FakeBackend sound;
    fsound::install_backend(&sound);
    {
        auto sounds = std::make_unique<SoundManager>(44100, 8, 8);
        // The context with its key actions over fake input devices, none pressed.
        context_test::ContextFixture input;
        input.start();
        Context& context = *input.context;
        qrn::EngineContext engine{""};
        qrn::RenderingEnvironment environment;
        qrn::testing::RecordingDevice device;
        Clock application_clock{Clock::Role::application};
        Clock interface_clock{Clock::Role::interface};
        ConnectionManager connection;
        MessageRouter router;
        DataFileIndex index("data");
        context.render_device = &device;
        context.install_game_objects(std::make_unique<ScriptGameWorld>(),
                                     std::make_unique<ScriptPlayFieldDescription>());

        GameWorld world;
        world.map_name() = "sandpit";
        world.enter();
        for (CarController* driver : world.playfield().cars()) {
            driver->max_health = 1.0e9f;
            driver->health = 1.0e9f;
        }

        GameLoop loop(&world);
        auto tick = [&] {
            input.pass(1.0 / 64.0);  // advances the held performance counter by one tick
            application_clock.update();
            interface_clock.update();
            world.advance_clock();
            loop.step();
            router.flush();
        };
        // The fake back ends' and the fake HUD's call logs are not the game's work.
        sound.set_recording(false);
        input.back_end.recording = false;
        if (HUD* hud = world.playfield().hud()) fake_interface::state(*hud).log.recording = false;
        for (int i = 0; i < kWarmUpSeconds * kTicksPerSecond; ++i) tick();
        // The computer drivers' cars, sampled once a game second: how far they
        // drove shows that their orders keep them busy.
        std::vector<const Car*> ai_cars;
        for (CarController* driver : world.playfield().cars())
            if (driver->is_a(class_id::AIController) && driver->car() != nullptr) ai_cars.push_back(driver->car());
        std::vector<qrn::Vector3> last(ai_cars.size());
        double travelled = 0.0;
        auto sample = [&] {
            for (std::size_t i = 0; i < ai_cars.size(); ++i) {
                const qrn::Vector3 p = ai_cars[i]->position();
                const float dx = p.x - last[i].x, dz = p.z - last[i].z;
                travelled += std::sqrt(dx * dx + dz * dz);
                last[i] = p;
            }
        };
        sample();
        travelled = 0.0;
        int ticks_since_sample = 0;
        const long lines_before = debug_lines;
        const long before = corvane_bench::allocations.load();
        for (auto _ : state) {
            tick();
            if (++ticks_since_sample == kTicksPerSecond) {
                sample();
                ticks_since_sample = 0;
            }
        }
        const auto ticks = static_cast<double>(state.iterations());
        state.counters["allocations_per_tick"] =
            static_cast<double>(corvane_bench::allocations.load() - before) / ticks;
        state.counters["debug_lines_per_tick"] = static_cast<double>(debug_lines - lines_before) / ticks;
        state.counters["ai_distance_per_car"] =
            travelled / static_cast<double>(std::max<std::size_t>(ai_cars.size(), 1));
        state.counters["cars"] = static_cast<double>(world.playfield().cars().size());
        state.counters["game_seconds"] = static_cast<double>(world.game_time());
        state.counters["message_boxes"] = static_cast<double>(message_boxes);
    }
    fsound::install_backend(nullptr);
    win32::testing::set_debug_output_sink({});
    ui::testing::set_message_box_handler({});
    fs::current_path(previous);
}
// 60 s of game time at 64 ticks a second.
BENCHMARK(BM_SandpitMatchTick)->Unit(benchmark::kMicrosecond)->Iterations(60 * kTicksPerSecond);

}  // namespace
