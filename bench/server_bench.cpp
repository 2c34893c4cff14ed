// The host's broadcast tick: 16 ready players, each sending a car state
// before every tick, on the transport's recording back end. Per tick the
// time of Server::update, the bytes of its broadcast and the allocations it
// made (the goal is none in the steady state), less the back end's copy of
// each message it records, which stands for the transport's own copy and is
// counted apart.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include <unistd.h>

#include "Source/Multiplayer/Packages/GamePackages.h"
#include "Source/Multiplayer/Packages/SessionPackages.h"
#include "Source/Multiplayer/Packages/WorldPackages.h"
#include "Source/Multiplayer/ServerState.h"
#include "Source/Shell/data_file_index.h"
#include "Source/net/netEvents.h"
#include "Source/net/netHost.h"
#include "Source/net/netSystem.h"
#include "bench/allocation_counter.h"
#include "engine/scene/application_clock.h"
#include "tests/fakes/Multiplayer/FakeConnectionManager.h"
#include "tests/fakes/support/TestAccess.h"
#include "tests/net/fake_dplay8.h"

namespace {

constexpr std::uint32_t kPlayers = 16;
constexpr std::uint32_t kGroup = 77;  // the ready group's id on the recording back end

struct Hosting {
    Hosting() : root_(std::filesystem::temp_directory_path() / ("server_bench_" + std::to_string(::getpid())))
    {
        std::filesystem::create_directories(root_ / "data" / "maps" / "arena");
        if (std::FILE* file = std::fopen((root_ / "data" / "maps" / "arena" / "mp_script.qsf").c_str(), "wb")) {
            std::fputs("init() { }\n", file);
            std::fclose(file);
        }
        old_ = std::filesystem::current_path();
        std::filesystem::current_path(root_);
        index_ = std::make_unique<DataFileIndex>("data");

        fake.state.groupContexts = true;
        registerGamePackages(system);
        system.setHostName("Arena");
        host.init();
        host.host();
        qrn::ApplicationClock::install(&clock);
        clock.seconds = 100.0f;
        server = std::make_unique<Server>(&host, "Arena");
        server->setMapCycle({"arena"});
        for (std::uint32_t id = 1; id <= kPlayers; ++id) {
            net::netCreatePlayer created;
            created.playerId = id;
            net::queueEvent(host, created, 0, 0);
            host.processAll();
            ReadyToPlay flag;
            flag.ready = 1;
            receive(id, flag);
            host.processAll();
            TestAccess::state(*server)._players.at(id).alive = true;
        }
        for (int i = 0; i < 64; ++i) tick();  // reach the steady state
    }
    ~Hosting()
    {
        server.reset();
        qrn::ApplicationClock::install(nullptr);
        index_.reset();
        std::filesystem::current_path(old_);
        std::filesystem::remove_all(root_);
    }

    void receive(std::uint32_t from, const net::netPackage& package)
    {
        net::netBuffer message(8);
        net::writeMessage(package, message);
        net::queueReceived(host, message.data(), message.size(), from);
        host.processAll();
    }
    // Every player's car state, as each sends one per heartbeat.
    void send_states()
    {
        for (std::uint32_t id = 1; id <= kPlayers; ++id) {
            state.state[0] = static_cast<float>(id) + static_cast<float>(clock.seconds);
            receive(id, state);
        }
    }
    // One pass of the server, 1/25 s after the last.
    void update()
    {
        clock.seconds += 0.04f;
        clock.delta = 0.04f;
        server->update();
    }
    // Completes every send since the last call, as the transport reports;
    // answers the bytes broadcast to the ready group meanwhile.
    std::size_t complete_sends()
    {
        std::size_t bytes = 0;
        for (const nettest::SentMessage& message : fake.state.sent) {
            if (message.player == kGroup) bytes += message.bytes.size();
            if (!message.async) continue;
            net::netSendComplete done;
            done.asyncHandle = next_handle_++;
            net::queueEvent(host, done, static_cast<std::uint32_t>(message.context), 0);
        }
        fake.state.sent.clear();
        host.processAll();
        return bytes;
    }
    void tick()
    {
        send_states();
        update();
        complete_sends();
    }

    nettest::FakeFactory fake;
    net::netSystem system;
    ConnectionManager connection;
    net::netHost host;
    qrn::ClockReading clock;
    std::unique_ptr<Server> server;
    AbsoluteCarState state;

private:
    std::filesystem::path root_;
    std::filesystem::path old_;
    std::unique_ptr<DataFileIndex> index_;
    std::uint32_t next_handle_ = 100;  // the back end numbers asynchronous sends from 100
};

void server_ticks(benchmark::State& state)
{
    Hosting hosting;
    long allocations = 0;
    long recorded = 0;
    std::size_t bytes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        hosting.send_states();
        const long before = corvane_bench::allocations.load();
        state.ResumeTiming();
        hosting.update();
        state.PauseTiming();
        allocations += corvane_bench::allocations.load() - before;
        recorded += static_cast<long>(hosting.fake.state.sent.size());
        bytes += hosting.complete_sends();
        state.ResumeTiming();
    }
    const auto ticks = static_cast<double>(state.iterations());
    state.counters["allocations_per_tick"] = static_cast<double>(allocations - recorded) / ticks;
    state.counters["backend_copies_per_tick"] = static_cast<double>(recorded) / ticks;
    state.counters["bytes_per_broadcast"] = static_cast<double>(bytes) / ticks;
    state.counters["players"] = kPlayers;
}
BENCHMARK(server_ticks)->Unit(benchmark::kMicrosecond);

}  // namespace
