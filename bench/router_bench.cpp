// One main-loop pass of game messages: 1,000 sends into the router, then the
// flush that hands each to four receivers. Once the pending batch has grown,
// a pass should allocate nothing.
#include <benchmark/benchmark.h>

#include "Source/InGame/Core/MessageReceiver.h"
#include "Source/InGame/Core/MessageRouter.h"
#include "Source/InGame/Core/Messages.h"
#include "Source/Multiplayer/ConnectionManager.h"
#include "bench/allocation_counter.h"

namespace {

class Counting : public MessageReceiver {
public:
    float damage = 0.0f;
    int deaths = 0;
    void on_ranged_hit(RangedHitMessage& message) override { damage += message.damage; }
    void on_death(DeathMessage&) override { ++deaths; }
};

void BM_RouterPass(benchmark::State& state)
{
    constexpr int kMessages = 1000;
    ConnectionManager connection;  // offline
    MessageRouter router;
    Counting receivers[4];
    for (Counting& receiver : receivers) router.add_receiver(&receiver);
    auto pass = [&] {
        for (int i = 0; i < kMessages; ++i) {
            if (i % 10 == 9)
                router.send(DeathMessage(1.0f, 0x0101, 0x0201, 5.0f, 3));
            else
                router.send(RangedHitMessage(1.0f, 0x0201, 0x0101, 3, 0.5f));
        }
        router.flush();
    };
    pass();  // the batch grows to its working size
    const long before = corvane_bench::allocations.load();
    for (auto _ : state) {
        pass();
        benchmark::DoNotOptimize(receivers[3].damage);
    }
    const double messages = static_cast<double>(state.iterations()) * kMessages;
    state.counters["allocations_per_message"] =
        static_cast<double>(corvane_bench::allocations.load() - before) / messages;
    state.counters["messages"] = benchmark::Counter(messages, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RouterPass)->Unit(benchmark::kMicrosecond);

}  // namespace
