// The connection manager: how long a data file request of 1 MB blocks the
// main thread on the hosting program and on a second program over
// 127.0.0.1, what one update pass costs that delivers the score packages
// of 20 players (time and allocations), and what the n-th chat line costs.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>

#include "Source/Multiplayer/ConnectionManagerState.h"
#include "Source/Multiplayer/Packages/ArchivePackages.h"
#include "Source/Multiplayer/Packages/GamePackages.h"
#include "Source/Multiplayer/Packages/MatchPackages.h"
#include "Source/Multiplayer/Packages/SessionPackages.h"
#include "Source/net/netSystem.h"
#include "Source/net/netTransport.h"
#include "bench/allocation_counter.h"
#include "engine/io/archive.h"
#include "engine/scene/application_clock.h"
#include "tests/fakes/Shell/TestApplication.h"
#include "tests/fakes/support/TestAccess.h"
#include "tests/net/enet_support.h"
#include "tests/shell_text/text_support.h"

namespace {

constexpr std::uint32_t kFileSize = 1u << 20;
const std::string kFileName = "data\\maps\\dunes\\terrain.raw";

// Answers every data file request on `host` with 1 MB of bytes.
struct FileService {
    net::netHost* host = nullptr;
    std::string bytes = std::string(kFileSize, 'x');
    void onRequest(net::netPackage* package)
    {
        ArchivePackage answer;
        answer.archiveName = static_cast<RequestArchivePackage&>(*package).archiveName;
        answer.found = 1;
        answer.data.write_bytes(bytes.data(), kFileSize);
        host->sendTo(package->senderId, answer, nullptr, 0);
    }
};

// The program: net system, clock, application and connection manager.
struct Program {
    Program()
    {
        registerGamePackages(system);
        system.setHostName("Bench");
        system.port = 0;
        qrn::ApplicationClock::install(&clock);
        connection = std::make_unique<ConnectionManager>();
    }
    ~Program()
    {
        connection.reset();
        qrn::ApplicationClock::install(nullptr);
    }
    ConnectionManager::State& s() { return TestAccess::state(*connection); }
    bool pumpUntil(const std::function<bool()>& done)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            connection->update();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    void request(benchmark::State& state)
    {
        for (auto _ : state) {
            state.PauseTiming();
            s()._archiveCache.clear();
            state.ResumeTiming();
            std::unique_ptr<qrn::Archive> archive(connection->requestArchive(kFileName));
            if (!archive || archive->size() != kFileSize) {
                state.SkipWithError("no answer");
                return;
            }
        }
    }

    nettest::LoopbackFactory factory;
    net::netSystem system;
    qrn::ClockReading clock;
    Application application;
    std::unique_ptr<ConnectionManager> connection;
};

void BM_RequestArchiveOnTheHostingProgram(benchmark::State& state)
{
    Program program;
    program.connection->host();
    if (program.connection->state() != ConnectionManager::kHosting) {
        state.SkipWithError("no session");
        return;
    }
    FileService files{program.connection->hostInterface()};
    net::netIoPackageHandler* handler =
        program.connection->hostInterface()->addHandler(RequestArchivePackage::kTypeId, 0, &files, &FileService::onRequest);
    program.connection->update();
    program.request(state);
    handler->active = 0;
}
BENCHMARK(BM_RequestArchiveOnTheHostingProgram)->Unit(benchmark::kMillisecond);

void BM_RequestArchiveFromASecondProgram(benchmark::State& state)
{
    Program program;
    std::atomic<std::uint32_t> port{0};
    std::atomic<bool> stop{false};
    // The other program's host, serviced on its own thread.
    std::thread other([&] {
        net::netHost host;
        FileService files{&host};
        host.addHandler(RequestArchivePackage::kTypeId, 0, &files, &FileService::onRequest);
        if (host.init() != dplay8::DPN_OK || !host.host()) {
            port = 1;
            return;
        }
        port = host.hostedPort();
        while (!stop) {
            host.processAll();
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    while (port == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    program.system.port = port;
    program.connection->connect("127.0.0.1");
    if (!program.pumpUntil([&] { return program.connection->state() == ConnectionManager::kConnected; })) {
        state.SkipWithError("no session");
    } else {
        program.request(state);
    }
    program.connection->disconnect(false);
    stop = true;
    other.join();
}
BENCHMARK(BM_RequestArchiveFromASecondProgram)->Unit(benchmark::kMillisecond);

void BM_UpdateWithTheScoresOfTwentyPlayers(benchmark::State& state)
{
    Program program;
    program.s()._state = ConnectionManager::kConnected;
    net::netClient& client = *program.connection->client();
    std::vector<std::vector<std::uint8_t>> messages;
    for (std::int32_t player = 1; player <= 20; ++player) {
        PlayerScorePackage score;
        score.playerHandle = player;
        score.score = player * 3;
        score.kills = player;
        score.deaths = 20 - player;
        net::netBuffer message(8);
        net::writeMessage(score, message);
        messages.emplace_back(message.data(), message.data() + message.size());
    }
    long allocations = 0;
    long passes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        for (const auto& message : messages)
            net::queueReceived(client, message.data(), static_cast<std::uint32_t>(message.size()), 0);
        const long before = corvane_bench::allocations.load(std::memory_order_relaxed);
        state.ResumeTiming();
        program.connection->update();
        state.PauseTiming();
        allocations += corvane_bench::allocations.load(std::memory_order_relaxed) - before;
        ++passes;
        state.ResumeTiming();
    }
    state.counters["allocations_per_pass"] = passes > 0 ? static_cast<double>(allocations) / passes : 0.0;
}
BENCHMARK(BM_UpdateWithTheScoresOfTwentyPlayers)->Unit(benchmark::kMicrosecond);

// The n-th chat line from the server: it is added to "MessageList", shown as
// the in-game display shows it (6 row slots of 33 characters), which holds the
// lines before it, and the list is brought to its end. Every third line wraps
// onto a second sub-row. Before each line the list is cut back to n - 1 lines
// when it holds more (outside the timing).
void BM_ChatLineWithTheScrollToTheEnd(benchmark::State& state)
{
    Program program;
    text_test::FixedFont font;
    ScriptListBox& list = *program.s()._messageList;
    list.setFont(&font);
    list.setTextSize(0.03f);
    list.setPos(-0.98f, -0.72f);
    list.setSize(1.0f, 0.18f);
    list.fitRowsToHeight();
    const std::int64_t n = state.range(0);
    // Texts of the same length whatever n is.
    const auto text = [](std::int64_t i) {
        char number[8];
        std::snprintf(number, sizeof number, "%05d", int(i % 100000));
        return "PLAYER" + std::to_string(i % 7) + ": LINE " + number +
               (i % 3 == 0 ? " AND SOME MORE WORDS THAT WRAP" : "");
    };
    for (std::int64_t i = 0; i + 2 < n; ++i) list.addLine({text(i)}, 0, 0);
    TextMessage line;
    line.text = text(n - 2);
    program.s().on_client_text_message(&line);
    std::int64_t next = n - 1;
    for (auto _ : state) {
        state.PauseTiming();
        while (list.lineCount() >= n) list.removeLine(0);
        line.text = text(next++);
        state.ResumeTiming();
        program.s().on_client_text_message(&line);
    }
    state.counters["lines"] = list.lineCount();
    state.counters["row_slots"] = list.rowCount();
}
BENCHMARK(BM_ChatLineWithTheScrollToTheEnd)->Arg(10)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace
