// Sixteen drivers with real cars, one frame each per iteration: the input
// pass, every driver's update and every car's post-update; computer drivers
// (the driver base) and local-player drivers (key actions over fake input
// devices), with the allocations made per frame (the goal is none). The camera
// and the radar are real; the map's content is the fake object manager's.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "bench/allocation_counter.h"
#include "tests/context/context_support.h"
#include "tests/drivers/driver_support.h"

namespace {

constexpr int kDrivers = 16;

struct Drivers : context_test::ContextFixture {
    explicit Drivers(bool players)
    {
        start();
        test_world::state(w.world).frame_time = 1.0f / 60.0f;
        w.model_nodes["chassis"] = {"rootbox primary", "rootbox side_a", "rootbox side_b"};
        for (int i = 0; i < kDrivers; ++i) {
            const std::string name = "driver" + std::to_string(i);
            if (players)
                drivers.push_back(std::make_unique<InteractiveController>(w.locator, &w.landscape, "buggy", name,
                                                                          &w.world, 100.0f, nullptr, 10 + i));
            else
                drivers.push_back(w.driver(name));
            driver_test::put(*drivers.back(), {400.0f * static_cast<float>(i), 60.0f, 0.0f});
            drivers.back()->car()->set_engine_sound(players && i == 0 ? 1 : 2);
        }
        // The sound back end and the object manager are test fakes; their call
        // logs are not the game's work.
        w.sound.fake.set_recording(false);
        w.objects().quiet = true;
        for (int i = 0; i < 60; ++i) frame();  // settle the sounds and the track rings
    }
    ~Drivers() { drivers.clear(); }

    void frame()
    {
        pass(1.0 / 60.0);
        for (auto& driver : drivers) driver->update();
        for (auto& driver : drivers) driver->car()->post_update();
    }

    driver_test::DriverWorld w;
    std::vector<std::unique_ptr<CarController>> drivers;
};

void driver_frames(benchmark::State& state)
{
    Drivers drivers(state.range(0) != 0);
    long allocations = 0;
    for (auto _ : state) {
        const long before = corvane_bench::allocations.load();
        drivers.frame();
        allocations += corvane_bench::allocations.load() - before;
    }
    state.counters["allocations_per_frame"] =
        static_cast<double>(allocations) / static_cast<double>(state.iterations());
    state.counters["drivers"] = kDrivers;
}
BENCHMARK(driver_frames)->ArgName("players")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
