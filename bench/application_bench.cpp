// The application's main loop and the movie layer.
// - BM_MainLoopPass: one pass of the main loop with an empty world, the game
//   context's key actions over a fake keyboard and mouse, a recording device and
//   the router; reports the allocations per pass (goal: none).
// - BM_MovieFrame: decoding one 640 x 480 picture of a clip made with the ffmpeg
//   tool, converting it to RGBA and uploading and drawing it (SDL_VIDEODRIVER=offscreen).

#include <benchmark/benchmark.h>

#include <SDL.h>

#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "Source/Shell/application.h"
#include "Source/Shell/clock.h"
#include "Source/Shell/context.h"
#include "Source/Shell/world.h"
#include "bench/allocation_counter.h"
#include "engine/input/input_hub.h"
#include "engine/scene/engine_context.h"
#include "platform/dinput8/fake/fake_direct_input.h"
#include "platform/dshow/ffmpeg/movie_decoder.h"
#include "platform/dshow/ffmpeg/movie_drawing.h"
#include "platform/win32/event_pump.h"
#include "platform/win32/registry_store.h"
#include "platform/win32/window.h"
#include "tests/render/recording_device.h"
#include "tests/support/temp_folder.h"

namespace {

// A world whose frame is one benchmark iteration; it posts the quit when the
// benchmark has run enough passes.
class BenchWorld final : public World {
public:
    explicit BenchWorld(benchmark::State& state) : state_(state) {}
    void frame() override
    {
        if (!state_.KeepRunning()) win32::post_quit(0);
    }

private:
    benchmark::State& state_;
};

void BM_MainLoopPass(benchmark::State& state)
{
    SDL_InitSubSystem(SDL_INIT_EVENTS);
    corvane_test::TempFolder folder;
    win32::RegistryStore registry{folder / "registry"};
    qrn::EngineContext engine("");
    Clock application_clock(Clock::Role::application);
    Clock interface_clock(Clock::Role::interface);
    auto context = std::make_unique<Context>(registry);
    dinput8::fake::FakeBackEnd back_end;
    back_end.recording = false;
    std::vector<dinput8::BYTE> keys;
    for (int code = 1; code < 0xEE; ++code) keys.push_back(static_cast<dinput8::BYTE>(code));
    back_end.devices.push_back(dinput8::fake::keyboard("Keys", 1, keys));
    back_end.devices.push_back(dinput8::fake::mouse("Rodent", 2, 3, true));
    auto application = std::make_unique<Application>();
    application->set_input_hub(std::make_unique<qrn::InputHub>(dinput8::GUID{}, "bench", nullptr, back_end.factory()));
    context->load_bindings(folder / "bindings.xml");
    application->set_render_device(std::make_unique<qrn::testing::RecordingDevice>());
    application->set_world_factories([&](const std::string&) { return std::make_unique<BenchWorld>(state); },
                                     [&](const std::string&) { return std::make_unique<BenchWorld>(state); });
    application->request_menu("main");

    const long before = corvane_bench::allocations.load();
    application->run();
    state.counters["allocations_per_pass"] = benchmark::Counter(
        static_cast<double>(corvane_bench::allocations.load() - before), benchmark::Counter::kAvgIterations);
    application.reset();
    win32::take_quit();
}
BENCHMARK(BM_MainLoopPass)->Unit(benchmark::kMicrosecond);

void BM_MovieFrame(benchmark::State& state)
{
    corvane_test::TempFolder folder;
    const std::string clip = folder / "clip.avi";
    const std::string make = "ffmpeg -v error -y -f lavfi -i testsrc=size=640x480:rate=25:duration=2 -c:v mpeg4 "
                             "-q:v 2 '" + clip + "'";
    if (std::system(make.c_str()) != 0) {
        state.SkipWithError("the ffmpeg tool could not make the clip");
        return;
    }
    std::unique_ptr<win32::Window> window;
    try {
        window = std::make_unique<win32::Window>("movie", 640, 480);
    } catch (const std::exception& error) {
        state.SkipWithError(error.what());
        return;
    }
    dshow::ffmpeg::MovieDrawing drawing(window->handle());
    auto decoder = std::make_unique<dshow::ffmpeg::MovieDecoder>(clip, false);
    dshow::ffmpeg::VideoFrame frame;
    for (auto _ : state) {
        if (!decoder->next_frame(frame, {})) {
            state.PauseTiming();
            decoder = std::make_unique<dshow::ffmpeg::MovieDecoder>(clip, false);
            state.ResumeTiming();
            decoder->next_frame(frame, {});
        }
        drawing.render(frame, {});
        glFinish();
    }
}
BENCHMARK(BM_MovieFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
