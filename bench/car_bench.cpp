// The car step: 1, 8 and 16 cars driving on a terrain with world objects
// near them, per step and per frame of eight steps, with the allocations made
// per step (the goal is none).

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "bench/allocation_counter.h"
#include "tests/car/car_support.h"

namespace {

struct Drive {
    explicit Drive(int count)
    {
        w.terrain().height = [](float x, float z) { return 20.0f * std::sin(x * 0.002f) * std::cos(z * 0.002f); };
        w.add_profile("buggy", car_test::drivable_profile());
        for (int i = 0; i < 4; ++i) {
            auto plate = std::make_unique<CollisionGroup>();
            const float x = 1500.0f * static_cast<float>(i);
            plate->add_wheel_box(car_test::box_corners({x, -30.0f, -3000.0f}, {x + 400.0f, 25.0f, 3000.0f}), 1.0f,
                                 200.0f, 27.5f, 3000.0f);
            plate->set_position({0, 0, 0});
            w.objects().colliders.push_back(plate.get());
            plates.push_back(std::move(plate));
        }
        w.objects().log_collisions = false;
        for (int i = 0; i < count; ++i) {
            cars.push_back(w.load("buggy"));
            cars.back()->move_to({0.0f, 200.0f, 400.0f * static_cast<float>(i)}, true, true);
            cars.back()->throttle = 1.0f;
        }
        for (int i = 0; i < 128; ++i) frame(1);  // settle and get going
    }
    void frame(int steps)
    {
        for (int s = 0; s < steps; ++s)
            for (auto& car : cars) car->step(1.0f / 64.0f, 0.0f);
        for (auto& car : cars) {
            car->post_update();
            car->steer(0.2f);
        }
    }

    car_test::CarWorld w;
    std::vector<std::unique_ptr<CollisionGroup>> plates;
    std::vector<std::unique_ptr<Car>> cars;
};

void car_steps(benchmark::State& state)
{
    Drive drive(static_cast<int>(state.range(0)));
    const int steps = static_cast<int>(state.range(1));
    long allocations = 0;
    for (auto _ : state) {
        const long before = corvane_bench::allocations.load();
        drive.frame(steps);
        allocations += corvane_bench::allocations.load() - before;
    }
    state.counters["allocations_per_step"] =
        static_cast<double>(allocations) / static_cast<double>(state.iterations() * steps);
    state.counters["cars"] = static_cast<double>(state.range(0));
}
BENCHMARK(car_steps)
    ->ArgNames({"cars", "steps"})
    ->Args({1, 1})
    ->Args({8, 1})
    ->Args({16, 1})
    ->Args({1, 8})
    ->Args({8, 8})
    ->Args({16, 8})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
