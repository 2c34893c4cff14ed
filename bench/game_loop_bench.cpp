// The game loop's own cost per frame: GameLoop::step with 16 fake drivers on a
// flat fake terrain and the fake managers, at a 1/60 s frame (one or two fixed
// steps). Reports microseconds and heap allocations per frame (goal: none).

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>

#include "Source/GameWorld/GameLoop.h"
#include "Source/GameWorld/GameWorld.h"
#include "Source/Landscape/Landscape.h"
#include "Source/Landscape/ObjectManager.h"
#include "Source/Multiplayer/ConnectionManager.h"
#include "Source/Shell/clock.h"
#include "bench/allocation_counter.h"
#include "engine/scene/camera.h"
#include "engine/scene/rendering_environment.h"
#include "platform/win32/performance_counter.h"
#include "tests/fakes/Car/FakeCar.h"
#include "tests/fakes/Car/FakeCarController.h"
#include "tests/fakes/GameWorld/FakeMapStart.h"

namespace {

class LocalDriver : public FakeDriver {
public:
    using FakeDriver::FakeDriver;
    bool is_a(std::uint32_t id) const override { return id == class_id::InteractiveController || FakeDriver::is_a(id); }
};

void BM_GameLoopStep(benchmark::State& state)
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
    fake_map_start::set_filler([&](PlayFieldDescription&, PlayFieldDescription::State& field, const std::string&) {
        field.landscape = std::make_unique<Landscape>(locator, GameWorld::instance());
        field.object_manager = std::make_unique<ObjectManager>(field.landscape.get());
    });
    {
        GameWorld world;
        world.enter();
        for (int i = 0; i < 16; ++i) {
            std::unique_ptr<FakeDriver> driver =
                i == 0 ? std::make_unique<LocalDriver>(&world) : std::make_unique<FakeDriver>(&world);
            fake_car::state(*driver->car()).position = {100.0f + 10.0f * static_cast<float>(i), 0.0f, -100.0f};
            world.playfield().add_car(std::move(driver));
        }
        GameLoop loop(&world);
        const auto frame_counts = static_cast<std::int64_t>(std::llround(static_cast<double>(frequency) / 60.0));
        // The first frames size the loop's kept lists.
        for (int i = 0; i < 4; ++i) {
            counter.advance(frame_counts);
            application_clock.update();
            world.advance_clock();
            loop.step();
        }
        const long before = corvane_bench::allocations.load();
        for (auto _ : state) {
            counter.advance(frame_counts);
            application_clock.update();
            world.advance_clock();
            loop.step();
        }
        state.counters["allocations_per_frame"] = benchmark::Counter(
            static_cast<double>(corvane_bench::allocations.load() - before) / static_cast<double>(state.iterations()));
    }
    fake_map_start::set_filler(nullptr);
}
BENCHMARK(BM_GameLoopStep)->Unit(benchmark::kMicrosecond);

}  // namespace
