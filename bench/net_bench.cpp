// The net library's hot paths in a session: the server's broadcast of car
// states as one collection (built, written, then read and unpacked by each
// receiver), and the main thread's delivery of queued messages to handlers.
#include <benchmark/benchmark.h>

#include <memory>
#include <new>

#include "Source/Multiplayer/Packages/SessionPackages.h"
#include "Source/Multiplayer/Packages/WorldPackages.h"
#include "Source/net/netCollectionPackage.h"
#include "Source/net/netIoInterface.h"
#include "Source/net/netSystem.h"

namespace {

template <class T>
std::unique_ptr<net::netPackage> make()
{
    return std::unique_ptr<net::netPackage>(new (std::nothrow) T());
}

// Collections of 30 car states per second: build and write on the sender,
// read and unpack on the receiver.
void BM_CarStateCollection(benchmark::State& state)
{
    net::netSystem system;
    system.registerPackage(AbsoluteCarState::kTypeId, &make<AbsoluteCarState>);
    AbsoluteCarState car;
    double values[AbsoluteCarState::kStateCount];
    for (int i = 0; i < AbsoluteCarState::kStateCount; ++i) values[i] = i * 0.5;
    car.setState(values);
    net::netQueue queue;
    for (auto _ : state) {
        net::netCollectionPackage collection;
        for (uint32_t player = 1; player <= 30; ++player) {
            car.targetId = player;
            collection.add(car);
        }
        net::netBuffer message(8);
        net::writeMessage(collection, message);
        std::unique_ptr<net::netPackage> received = net::readMessage(message);
        static_cast<net::netCollectionPackage&>(*received).unpack(queue, net::netOrigin::received);
        benchmark::DoNotOptimize(queue.size());
        queue.clear();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CarStateCollection);

class Bench : public net::netIoInterface {
public:
    void cancelAll() override {}
    void cancel(uint32_t) override {}
    void send(net::netPackage&, uint32_t*, uint32_t) override {}
    void sendTo(uint32_t, net::netPackage&, uint32_t*, uint32_t) override {}
};

struct Receiver {
    void onPackage(net::netPackage* package) { sum += static_cast<YouAre*>(package)->playerHandle; }
    uint64_t sum = 0;
};

// Messages per second through processAll: 10,000 queued messages, two
// handlers each.
void BM_ProcessAll(benchmark::State& state)
{
    constexpr int kMessages = 10000;
    net::netSystem system;
    system.registerPackage(YouAre::kTypeId, &make<YouAre>);
    Bench io;
    Receiver first, second;
    io.addHandler(YouAre::kTypeId, 0, &first, &Receiver::onPackage);
    io.addHandler(YouAre::kTypeId, 0, &second, &Receiver::onPackage);
    YouAre you;
    for (auto _ : state) {
        state.PauseTiming();
        for (int i = 0; i < kMessages; ++i) {
            you.playerHandle = static_cast<uint32_t>(i);
            auto buffer = std::make_unique<net::netBuffer>(8);
            net::writeMessage(you, *buffer);
            io.queueBuffer(std::move(buffer), 1, net::netOrigin::received);
        }
        state.ResumeTiming();
        io.processAll();
    }
    benchmark::DoNotOptimize(first.sum + second.sum);
    state.SetItemsProcessed(state.iterations() * kMessages);
}
BENCHMARK(BM_ProcessAll)->Unit(benchmark::kMillisecond);

}  // namespace
