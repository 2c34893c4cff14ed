// The single-player map "sandpit" as the program plays it: the real game world
// with every real game unit, on the Direct3D device over OpenGL at 640 x 480
// (headless: SDL_VIDEODRIVER=offscreen, Mesa llvmpipe), in a scratch copy of the
// built data with the bench overlay content/ci/bench_map (its mission script
// spawns further raider squads: 16 cars in all). 600 frames at the pace of the
// real clock; after 100 frames of warm-up it reports the frame time (mean and
// 95th percentile, milliseconds; the 60 frames-per-second goal is 16.7) and the
// heap allocations per frame. One iteration is the whole run.

#include <benchmark/benchmark.h>

#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Source/GameWorld/GameWorld.h"
#include "Source/GameWorld/PlayFieldDescription.h"
#include "Source/GameWorld/ScriptGameWorld.h"
#include "Source/GameWorld/ScriptPlayFieldDescription.h"
#include "Source/InGame/Core/MessageRouter.h"
#include "Source/Multiplayer/ConnectionManager.h"
#include "Source/Shell/clock.h"
#include "Source/Shell/context.h"
#include "Source/Shell/data_file_index.h"
#include "Source/Sound/sound_manager.h"
#include "bench/allocation_counter.h"
#include "engine/D3DDriver/d3d_render_device.h"
#include "engine/input/input_hub.h"
#include "engine/io/archive.h"
#include "engine/io/file_archive_locator.h"
#include "engine/scene/engine_context.h"
#include "engine/scene/rendering_environment.h"
#include "platform/dinput8/fake/fake_direct_input.h"
#include "platform/ui/message_box.h"
#include "platform/win32/registry_store.h"
#include "platform/win32/window.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

constexpr int kFrames = 600;
constexpr int kWarmUp = 100;

void BM_SandpitFrame(benchmark::State& state)
{
    corvane_test::TempFolder folder;
    fs::copy(std::string(CORVANE_GAMEDATA_DIR) + "/data", folder.path() / "data", fs::copy_options::recursive);
    fs::copy(CORVANE_BENCH_OVERLAY, folder.path(),
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    const fs::path previous = fs::current_path();
    fs::current_path(folder.path());

    std::vector<std::string> boxes;
    ui::testing::set_message_box_handler([&](const std::string& caption, const std::string& text, unsigned) {
        boxes.push_back(caption + ": " + text);
        return ui::IDOK;
    });
    {
        qrn::EngineContext engine("");
        {
            std::unique_ptr<qrn::Archive> methods = qrn::FileArchiveLocator("data/d3d").open("render_methods.txt");
            engine.render_methods().parse(*methods);
        }
        qrn::RenderingEnvironment environment;
        win32::Window window("sandpit", 640, 480);
        qrn::D3DRenderDevice device(window.handle(), "data\\d3d");
        device.go_windowed();
        win32::RegistryStore registry{folder / "registry"};
        Clock application_clock{Clock::Role::application};
        Clock interface_clock{Clock::Role::interface};
        ConnectionManager connection;
        MessageRouter router;
        DataFileIndex index("data");
        Context context(registry);
        context.render_device = &device;
        // The cars load their sounds through the sound manager (silent headless).
        SoundManager sound(44110, 128, 128);
        context.set_sound_manager(&sound);
        // The map script imports the game's script objects, as in the program.
        context.install_game_objects(std::make_unique<ScriptGameWorld>(), std::make_unique<ScriptPlayFieldDescription>());
        // The player's driver and the HUD read the key actions: a keyboard and a
        // mouse that nobody touches, with the default bindings.
        dinput8::fake::FakeBackEnd back_end;
        back_end.recording = false;
        std::vector<dinput8::BYTE> keys;
        for (int code = 1; code < 0xEE; ++code) keys.push_back(static_cast<dinput8::BYTE>(code));
        back_end.devices.push_back(dinput8::fake::keyboard("Keys", 1, keys));
        back_end.devices.push_back(dinput8::fake::mouse("Rodent", 2, 3, true));
        qrn::InputHub hub(dinput8::GUID{}, "sandpit", nullptr, back_end.factory());
        context.load_bindings(folder / "bindings.xml");

        GameWorld world;
        world.map_name() = "sandpit";
        world.enter();
        const auto cars = static_cast<double>(world.playfield().cars().size());

        std::vector<double> milliseconds;
        long allocations = 0;
        for (auto _ : state) {
            milliseconds.clear();
            for (int frame = 0; frame < kFrames; ++frame) {
                const long before = corvane_bench::allocations.load(std::memory_order_relaxed);
                const auto start = std::chrono::steady_clock::now();
                application_clock.update();
                interface_clock.update();
                device.begin_scene();
                device.clear(1 | 2);
                world.frame();
                router.flush();
                device.end_scene();
                device.present(0);
                glFinish();
                const auto end = std::chrono::steady_clock::now();
                if (frame < kWarmUp) continue;
                milliseconds.push_back(std::chrono::duration<double, std::milli>(end - start).count());
                allocations += corvane_bench::allocations.load(std::memory_order_relaxed) - before;
            }
        }
        std::vector<double> sorted = milliseconds;
        std::sort(sorted.begin(), sorted.end());
        double sum = 0.0;
        for (const double ms : sorted) sum += ms;
        const auto measured = static_cast<double>(sorted.size()) * static_cast<double>(state.iterations());
        state.counters["cars"] = cars;
        state.counters["frame_ms_mean"] = sum / static_cast<double>(sorted.size());
        state.counters["frame_ms_p95"] = sorted[sorted.size() * 95 / 100];
        state.counters["allocations_per_frame"] = static_cast<double>(allocations) / measured;
        state.counters["game_seconds"] = world.game_time();
        state.counters["message_boxes"] = static_cast<double>(boxes.size());
    }
    ui::testing::set_message_box_handler({});
    fs::current_path(previous);
}
BENCHMARK(BM_SandpitFrame)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
