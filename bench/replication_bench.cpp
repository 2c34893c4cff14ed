// The host's replication cost over the real transport: a hosting server and
// 16 bare clients in this process on 127.0.0.1, each joined, ready and sending
// its car state once per tick, the ticks 1/30 s apart in real time. Per tick
// the host main thread's CPU time (its delivery pass and the server's update)
// and its allocations in the steady state (the goal is none; the transport's
// and the clients' threads are not counted); per client and second the bytes
// and packages the host sent; the broadcasts per second and the time from a
// broadcast's send until the transport queues its completion for the host.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "Source/Multiplayer/Packages/GamePackages.h"
#include "Source/Multiplayer/Packages/SessionPackages.h"
#include "Source/Multiplayer/Packages/WorldPackages.h"
#include "Source/Multiplayer/ServerState.h"
#include "Source/Shell/data_file_index.h"
#include "Source/net/netClient.h"
#include "Source/net/netEvents.h"
#include "Source/net/netHost.h"
#include "Source/net/netSystem.h"
#include "bench/allocation_counter.h"
#include "engine/scene/application_clock.h"
#include "platform/dplay8/enet_factory.h"
#include "tests/fakes/Multiplayer/FakeConnectionManager.h"
#include "tests/fakes/support/TestAccess.h"

namespace {

constexpr std::uint32_t kClients = 16;
// The server broadcasts at most once per 1/30 s of its clock. The ticks are
// 1/30 s apart in real time and the game clock moves on 1 % more, so that
// float rounding never puts a tick just short of the interval.
constexpr float kTick = 1.01f / 30.0f;

double threadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

struct Loopback {
    Loopback() : root_(std::filesystem::temp_directory_path() / ("replication_bench_" + std::to_string(::getpid())))
    {
        std::filesystem::create_directories(root_ / "data" / "maps" / "arena");
        if (std::FILE* file = std::fopen((root_ / "data" / "maps" / "arena" / "mp_script.qsf").c_str(), "wb")) {
            std::fputs("init() { }\n", file);
            std::fclose(file);
        }
        old_ = std::filesystem::current_path();
        std::filesystem::current_path(root_);
        index_ = std::make_unique<DataFileIndex>("data");

        dplay8::setFactory(&factory);
        registerGamePackages(system);
        system.setHostName("Arena");
        system.maxPlayers = kClients + 1;
        host.init();
        host.host();
        system.port = host.hostedPort();
        qrn::ApplicationClock::install(&clock);
        clock.seconds = 100.0f;
        server = std::make_unique<Server>(&host, "Arena");
        server->setMapCycle({"arena"});
        for (std::uint32_t i = 0; i < kClients; ++i) {
            auto client = std::make_unique<net::netClient>();
            client->create();
            client->connect("127.0.0.1", 0, nullptr, nullptr);
            clients.push_back(std::move(client));
        }
        // Every client is a player once the host has its creation event.
        settle([&] { return TestAccess::state(*server)._players.size() >= kClients; });
        ReadyToPlay ready;
        ready.ready = 1;
        for (auto& client : clients) client->send(ready, nullptr, 0);
        settle([&] { return false; }, std::chrono::milliseconds(300));
        for (auto& [id, player] : TestAccess::state(*server)._players) player.alive = true;
        for (int i = 0; i < 64; ++i) tick();  // reach the steady state
    }
    ~Loopback()
    {
        clients.clear();
        server.reset();
        host.close();
        qrn::ApplicationClock::install(nullptr);
        dplay8::setFactory(nullptr);
        index_.reset();
        std::filesystem::current_path(old_);
        std::filesystem::remove_all(root_);
    }

    // Delivers on every side until `done` or the limit.
    template <class Done>
    void settle(Done done, std::chrono::milliseconds limit = std::chrono::milliseconds(5000))
    {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (!done() && std::chrono::steady_clock::now() < end) {
            host.processAll();
            drainClients();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    void drainClients()
    {
        for (auto& client : clients) client->processAll();
    }
    void sendStates()
    {
        for (std::uint32_t i = 0; i < kClients; ++i) {
            state.state[0] = static_cast<float>(i) + clock.seconds;
            clients[i]->send(state, nullptr, 0);
        }
        // The states cross 127.0.0.1 before the host's pass.
        const std::uint32_t target = host.receivedBytes() + kClients * (8 + AbsoluteCarState::kBodySize);
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
        while (host.receivedBytes() < target && std::chrono::steady_clock::now() < end) std::this_thread::yield();
    }
    // The host main thread's work of one tick: its delivery pass and the server's update.
    void hostPass()
    {
        clock.seconds += kTick;
        clock.delta = kTick;
        host.processAll();
        server->update();
    }
    // After a pass that broadcast, waits (up to the next tick) for the transport
    // to queue anything for the host, which is then the broadcast's completion
    // since no client sends meanwhile, and answers the seconds it took; -1 when
    // nothing came or nothing was broadcast.
    double awaitCompletion(std::uint32_t updatesBefore, std::chrono::steady_clock::time_point sent,
                           std::uint32_t queuedBefore)
    {
        if (TestAccess::state(*server)._updateCount == updatesBefore) return -1.0;
        while (std::chrono::steady_clock::now() < nextTick_) {
            if (host.queuedBytes() != queuedBefore)
                return std::chrono::duration<double>(std::chrono::steady_clock::now() - sent).count();
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
        return -1.0;
    }
    // Sleeps until the next tick, 1/30 s after the last one.
    void pace()
    {
        std::this_thread::sleep_until(nextTick_);
        const auto now = std::chrono::steady_clock::now();
        nextTick_ = std::max(nextTick_ + std::chrono::microseconds(33333), now);
    }
    void tick()
    {
        pace();
        sendStates();
        hostPass();
        drainClients();
    }

    dplay8::EnetFactory factory;
    net::netSystem system;
    ConnectionManager connection;
    net::netHost host;
    qrn::ClockReading clock;
    std::unique_ptr<Server> server;
    std::vector<std::unique_ptr<net::netClient>> clients;
    AbsoluteCarState state;

private:
    std::chrono::steady_clock::time_point nextTick_ = std::chrono::steady_clock::now();
    std::filesystem::path root_;
    std::filesystem::path old_;
    std::unique_ptr<DataFileIndex> index_;
};

void replication_over_loopback(benchmark::State& state)
{
    Loopback loopback;
    long allocations = 0;
    const std::uint32_t bytesBefore = loopback.host.sentBytes();
    const std::uint32_t packagesBefore = loopback.host.sentPackages();
    const float secondsBefore = loopback.clock.seconds;
    const std::uint32_t updatesBefore = TestAccess::state(*loopback.server)._updateCount;
    double latencySum = 0.0;
    double latencyMax = 0.0;
    int completions = 0;
    for (auto _ : state) {
        loopback.pace();
        loopback.sendStates();
        const std::uint32_t updates = TestAccess::state(*loopback.server)._updateCount;
        const long before = corvane_bench::thread_allocations;
        const double started = threadSeconds();
        loopback.hostPass();
        state.SetIterationTime(threadSeconds() - started);
        allocations += corvane_bench::thread_allocations - before;
        const auto sent = std::chrono::steady_clock::now();
        const std::uint32_t queued = loopback.host.queuedBytes();
        loopback.drainClients();
        const double latency = loopback.awaitCompletion(updates, sent, queued);
        if (latency >= 0.0) {
            latencySum += latency;
            latencyMax = std::max(latencyMax, latency);
            ++completions;
        }
    }
    const double ticks = static_cast<double>(state.iterations());
    const double seconds = loopback.clock.seconds - secondsBefore;
    const double perClientSecond = static_cast<double>(kClients) * seconds;
    state.counters["allocations_per_tick"] = static_cast<double>(allocations) / ticks;
    state.counters["bytes_per_client_s"] = (loopback.host.sentBytes() - bytesBefore) / perClientSecond;
    state.counters["packages_per_client_s"] = (loopback.host.sentPackages() - packagesBefore) / perClientSecond;
    state.counters["players"] = static_cast<double>(TestAccess::state(*loopback.server)._players.size());
    state.counters["broadcasts_per_s"] =
        static_cast<double>(TestAccess::state(*loopback.server)._updateCount - updatesBefore) / seconds;
    state.counters["completion_ms_mean"] = completions > 0 ? 1000.0 * latencySum / completions : -1.0;
    state.counters["completion_ms_max"] = 1000.0 * latencyMax;
}
// 30 s at one tick per 1/30 s.
BENCHMARK(replication_over_loopback)->UseManualTime()->Iterations(900)->Unit(benchmark::kMicrosecond);

}  // namespace
