// The pickup manager's frame: 100 spawn points refilling after 1 s and 16
// hurt cars circling over them, for 60 s of game time per iteration at 60
// frames a second, over the test world with the fake object manager and the
// real router and rule book. Reports the time per update, the messages per
// frame and the heap allocations per frame after a warm-up minute.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <string>

#include "bench/allocation_counter.h"
#include "tests/pickups/pickup_field.h"

namespace {

struct MessageCount : MessageReceiver {
    long count = 0;
    void on_pickup(PickUpMessage&) override { ++count; }
    void on_spawn_pickup(SpawnPickUpMessage&) override { ++count; }
    void on_remove_pickup(RemovePickUpMessage&) override { ++count; }
};

constexpr int kFramesPerMinute = 60 * 60;
constexpr float kFrame = 1.0f / 60.0f;

void BM_PickUpManagerMinute(benchmark::State& state)
{
    pickup_test::Field f;
    f.load(R"(<pickup name="medkit" object="medkit"><on_pickup><life ammount="50"/></on_pickup></pickup>)");
    for (int i = 0; i < 100; ++i)
        f.pickups->make_spawnpoint({static_cast<float>(i % 10) * 400.0f, 100.0f, static_cast<float>(i / 10) * 400.0f},
                                   R"(<pickup><spawn type="medkit" respawn_rate="1"/></pickup>)", "point");
    std::vector<CarController*> cars;
    for (int i = 0; i < 16; ++i) cars.push_back(&f.add_driver({}, 10.0f));
    MessageCount messages;
    f.router.add_receiver(&messages);

    float now = 0.0f;
    const auto frame = [&] {
        now += kFrame;
        for (std::size_t c = 0; c < cars.size(); ++c) {
            // Each car circles the field on its own radius, always hurt.
            const float angle = now * 0.5f + static_cast<float>(c) * 0.4f;
            const float radius = 300.0f + 100.0f * static_cast<float>(c);
            fake_driver::state(*cars[c]).position = {1800.0f + radius * std::cos(angle), 100.0f,
                                                     1800.0f + radius * std::sin(angle)};
            cars[c]->set_health(10.0f);
        }
        f.frame(now);
    };
    for (int i = 0; i < kFramesPerMinute; ++i) frame();

    long frames = 0;
    const long messages_before = messages.count;
    const long allocations_before = corvane_bench::allocations.load();
    std::chrono::duration<double, std::micro> spent{};
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kFramesPerMinute; ++i) frame();
        spent += std::chrono::steady_clock::now() - start;
        frames += kFramesPerMinute;
    }
    const double count = static_cast<double>(frames);
    // Per frame: the cars' moves, the manager's update and the router's delivery.
    state.counters["update_us"] = spent.count() / count;
    state.counters["messages_per_frame"] = static_cast<double>(messages.count - messages_before) / count;
    state.counters["allocations_per_frame"] =
        static_cast<double>(corvane_bench::allocations.load() - allocations_before) / count;
    f.router.remove_receiver(&messages);
}
BENCHMARK(BM_PickUpManagerMinute)->Unit(benchmark::kMillisecond);

}  // namespace
