// A real client that joins a hostile game host: the host starts sandpit with
// team counts outside 0 to 6, serves projectile definitions whose values no
// reader may take, hits the client's car with NaN and infinite damage and, in
// one of two runs, floods the client with archives nobody asked for and
// answers over 4 MB. The client refuses or clamps each with a line, stays in
// the session, and the flood costs its peak memory little. The check holds
// the session port (ctest's resource lock and the machine-wide lock file).

#include <gtest/gtest.h>

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <thread>

#include "Source/Shell/script_database.h"
#include "tests/e2e/checks.h"
#include "tests/e2e/game_run.h"
#include "tests/e2e/session_port.h"

namespace {

namespace fs = std::filesystem;
using e2e::GameRun;
using e2e::RunResult;
using e2e::read_profile;
using e2e::set_autopilot;
using namespace std::chrono_literals;

constexpr std::uint16_t kHostilePort = 5600;

std::size_t lines_containing(const RunResult& result, const std::string& text)
{
    return static_cast<std::size_t>(std::count_if(result.log.begin(), result.log.end(), [&](const e2e::LogLine& l) {
        return l.text.find(text) != std::string::npos;
    }));
}

// The highest peak resident size (VmHWM, in kB) of any process whose working
// folder is `folder`, read every 100 ms until stopped.
class PeakMemory {
public:
    explicit PeakMemory(fs::path folder) : folder_(fs::weakly_canonical(std::move(folder)))
    {
        thread_ = std::thread([this] {
            while (!stop_) {
                scan();
                std::this_thread::sleep_for(100ms);
            }
        });
    }
    ~PeakMemory() { stop(); }
    void stop()
    {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
    }
    long kilobytes() const { return peak_; }

private:
    void scan()
    {
        DIR* processes = ::opendir("/proc");
        if (processes == nullptr) return;
        while (const dirent* entry = ::readdir(processes)) {
            const std::string pid = entry->d_name;
            if (pid.empty() || !std::all_of(pid.begin(), pid.end(), ::isdigit)) continue;
            std::error_code error;
            if (fs::read_symlink("/proc/" + pid + "/cwd", error) != folder_ || error) continue;
            std::ifstream status("/proc/" + pid + "/status");
            for (std::string line; std::getline(status, line);)
                if (line.rfind("VmHWM:", 0) == 0) peak_ = std::max(peak_.load(), std::atol(line.c_str() + 6));
        }
        ::closedir(processes);
    }

    fs::path folder_;
    std::atomic<bool> stop_{false};
    std::atomic<long> peak_{0};
    std::thread thread_;
};

struct HostileGame {
    RunResult host;
    RunResult client;
    long client_peak_kb = 0;
};

// One client against the hostile game host, quiet or flooding.
HostileGame play_against_hostile_host(const std::string& mode)
{
    HostileGame game;
    GameRun hostile("hostile_game_" + mode + "_host");
    GameRun client("hostile_game_" + mode + "_client", "join");
    client.seed({"game"});
    // The flood's 400 MB take the transport about a minute on a loaded machine:
    // the client plays on until all of it has come.
    set_autopilot(client, "play_time", mode == "flood" ? 100.0f : 12.0f);
    const e2e::SessionPortLock port(kHostilePort);
    EXPECT_TRUE(port.held()) << port.why();
    if (!port.held()) return game;
    auto hosting = std::async(std::launch::async, [&] {
        return hostile.run_program(HOSTILE_PEER_PROGRAM, {"host-game", std::to_string(kHostilePort), "240", mode}, {},
                                   {}, 300s);
    });
    const auto deadline = std::chrono::steady_clock::now() + 120s;
    while (!fs::exists(hostile.file("hosting")) && hosting.wait_for(100ms) != std::future_status::ready &&
           std::chrono::steady_clock::now() < deadline) {
    }
    if (!fs::exists(hostile.file("hosting"))) {
        game.host = hosting.get();
        ADD_FAILURE() << "the hostile host never hosted\n" << game.host.transcript();
        return game;
    }
    PeakMemory peak(client.folder());
    game.client = client.run({"-ip", "127.0.0.1", "-name", "clientp"}, {}, 240s);
    peak.stop();
    game.client_peak_kb = peak.kilobytes();
    game.host = hosting.get();
    // The client's own record of its session, for the checks below.
    const auto hud = read_profile(client, "probe_hud");
    EXPECT_EQ(hud->get_integer("session", "multiplayer_active"), 1) << mode << ": the client left the session";
    EXPECT_EQ(hud->get_integer("session", "is_server"), 0) << mode;
    const double life = e2e::number(*hud, "car", "life");
    EXPECT_TRUE(std::isfinite(life)) << mode << ": car life " << life;
    return game;
}

TEST(HostileHost, AClientRefusesOrClampsEachBadValueStaysInTheSessionAndAFloodCostsLittleMemory)
{
    const HostileGame quiet = play_against_hostile_host("quiet");
    ASSERT_FALSE(HasFailure()) << "quiet run\nhost:\n" << quiet.host.transcript() << "\nclient:\n"
                               << quiet.client.transcript();
    const HostileGame flood = play_against_hostile_host("flood");
    ASSERT_FALSE(HasFailure()) << "flood run\nhost:\n" << flood.host.transcript() << "\nclient:\n"
                               << flood.client.transcript();

    for (const HostileGame* game : {&quiet, &flood}) {
        const RunResult& client = game->client;
        const std::string side = game == &quiet ? "quiet" : "flood";
        // Ended by its autopilot in the game, with no box and no crash.
        e2e::expect_clean_exit(client, 1, side);
        EXPECT_EQ(lines_containing(game->host, "closed"), 1u) << game->host.transcript();
        // The team counts, the definitions and the hits: each refused with a line.
        for (const char* count : {"-1", "7"})
            EXPECT_EQ(lines_containing(client, std::string("ConnectionManager::on_current_map - refused the team count ") +
                                                   count + ": it is not 0 to 6."),
                      1u)
                << side << "\n" << client.transcript();
        EXPECT_GE(lines_containing(client, "game_projectiles.xml: <spread> multiplier refused, \"-1\""), 1u)
            << side << "\n" << client.transcript();
        EXPECT_GE(lines_containing(client, "game_projectiles.xml: <spread> multiplier refused, \"1000000\""), 1u)
            << side << "\n" << client.transcript();
        for (const char* damage : {"\"nan\"", "\"inf\""})
            EXPECT_GE(lines_containing(client, std::string("game_projectiles.xml: <raycast> damage refused, ") + damage),
                      1u)
                << side << "\n" << client.transcript();
    }
    // The hits of NaN and infinite damage (in the flood they may also find the
    // queue full and go unread).
    EXPECT_EQ(lines_containing(quiet.client, "MessagePackage: dropped a message of kind 3 whose time or damage"), 3u)
        << quiet.client.transcript();
    EXPECT_EQ(lines_containing(quiet.client, "MessagePackage: dropped a message of kind 5 whose time or damage"), 1u)
        << quiet.client.transcript();
    // The flood: each of the 200 archives nobody asked for and the 50 answers
    // over 4 MB is dropped with a line, by the archive handler or, while too
    // many bytes wait, by the queue.
    const RunResult& client = flood.client;
    std::size_t queue_drops = 0;
    for (const e2e::LogLine& line : client.log) {
        static const std::string note = "ConnectionManager::update - dropped ";
        if (line.text.rfind(note, 0) == 0 && line.text.find(" messages of the host") != std::string::npos)
            queue_drops += static_cast<std::size_t>(std::atol(line.text.c_str() + note.size()));
    }
    const std::size_t unasked =
        lines_containing(client, "ConnectionManager::on_archive - dropped the archive data\\profiles\\unasked");
    const std::size_t too_large = lines_containing(client, "pickups.xml of 4194305 bytes: more than 4194304.");
    const std::size_t answered_before = lines_containing(client, "pickups.xml that was not asked for.");
    EXPECT_LE(too_large, 1u) << client.transcript();
    EXPECT_GE(unasked + too_large + answered_before + queue_drops, 250u)
        << unasked << " unasked, " << too_large << " too large, " << answered_before << " answered before, "
        << queue_drops << " dropped by the queue\n"
        << client.transcript();
    EXPECT_EQ(lines_containing(quiet.client, "ConnectionManager::on_archive - dropped"), 0u)
        << quiet.client.transcript();
    // What the flood cost the client's peak memory.
    ASSERT_GT(quiet.client_peak_kb, 0);
    ASSERT_GT(flood.client_peak_kb, 0);
    EXPECT_LE(flood.client_peak_kb - quiet.client_peak_kb, 32 * 1024)
        << "peak resident memory: " << quiet.client_peak_kb << " kB quiet, " << flood.client_peak_kb << " kB flooded";
    std::printf("client peak resident memory: %ld kB quiet, %ld kB flooded\n", quiet.client_peak_kb,
                flood.client_peak_kb);
}

}  // namespace
