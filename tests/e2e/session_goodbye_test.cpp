// Goodbyes between the real programs over a poor link (the harness's relay,
// which loses or holds what a check picks): the host's quit and the client's
// quit each reach the other side though the first datagram carrying the
// goodbye is lost, and a Back during a join over a slow link leaves the host
// no player, each within seconds rather than by the 10 s peer timeout. The
// client finds the host by the lobby's search at the relay, so its whole
// session crosses it. Every run also fails on a message box it did not
// expect, on a crash and on a hang. This program's checks hold the session
// port (a ctest resource lock).

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <future>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Source/Shell/script_database.h"
#include "tests/e2e/checks.h"
#include "tests/e2e/game_run.h"
#include "tests/e2e/session_port.h"
#include "tests/e2e/udp_relay.h"
#include "tests/support/enet_datagram.h"

namespace {
namespace session_goodbye {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr std::uint16_t kSessionPort = 5600;
// The session's packets of the handshake (their kind byte): the client's
// hello with its password proof, and the host's welcome once it made the
// client a player.
constexpr std::uint8_t kHello = 2, kWelcome = 3;

bool carriesGoodbye(const e2e::RelayedDatagram& d)
{
    return corvane_test::carries_enet_command(d.bytes.data(), d.bytes.size(), ENET_PROTOCOL_COMMAND_DISCONNECT);
}

long goodbyesFrom(const std::vector<e2e::RelayedDatagram>& datagrams, bool client)
{
    return std::count_if(datagrams.begin(), datagrams.end(),
                         [&](const e2e::RelayedDatagram& d) { return d.toHost == client && carriesGoodbye(d); });
}

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// The quit chord, left Alt (56) and F4 (62), `after` seconds after the last wait.
std::string quitChord(double after)
{
    std::string text;
    for (const auto& [at, event] :
         {std::pair{0.0, "key_down 56"}, {0.1, "key_down 62"}, {0.2, "key_up 62"}, {0.3, "key_up 56"}})
        text += std::to_string(after + at) + " " + event + "\n";
    return text;
}

// The host's count of players (its own included) as its game list answers,
// asked again and again from another thread while a check runs.
class PlayerCounts {
public:
    struct Reading {
        Clock::time_point at;
        int players;
    };
    void start(int listPort)
    {
        thread_ = std::thread([this, listPort] {
            while (!stop_) {
                const std::string info = e2e::game_list_answer(listPort, "\\info\\", 2s);
                if (const auto count = e2e::game_list_value(info, "numplayers")) {
                    const std::lock_guard lock(mutex_);
                    readings_.push_back({Clock::now(), std::stoi(*count)});
                }
                std::this_thread::sleep_for(200ms);  // pacing only: each reading stands on its own
            }
        });
    }
    ~PlayerCounts() { stop(); }
    void stop()
    {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
    }
    std::vector<Reading> readings() const
    {
        const std::lock_guard lock(mutex_);
        return readings_;
    }
    // Polls until a reading after `from` says `players`, or until `until`; false then.
    bool waitFor(int players, Clock::time_point from, Clock::time_point until) const
    {
        while (Clock::now() < until) {
            for (const Reading& r : readings())
                if (r.at >= from && r.players == players) return true;
            std::this_thread::sleep_for(100ms);
        }
        return false;
    }

private:
    std::atomic<bool> stop_{false};
    mutable std::mutex mutex_;
    std::vector<Reading> readings_;
    std::thread thread_;
};

// A host and a client that finds it through a relay: the client's autopilot
// searches at the relay from its lobby and joins the first server listed.
struct Session {
    e2e::GameRun host, client;
    std::string password = "farewell" + std::to_string(::getpid());
    e2e::RunResult hostResult, clientResult;

    explicit Session(const std::string& check) : host(check + "_host", "host"), client(check + "_client", "join")
    {
        host.seed({"game"});
        client.seed({"game"});
        // Neither ends by its play time: each check ends them.
        e2e::set_autopilot(host, "play_time", 0.0f);
        e2e::set_autopilot(client, "play_time", 0.0f);
        e2e::set_autopilot(client, "mode", std::string("search"));
    }

    // Runs the host (with its playback `host.inp` when written) and, once its
    // session is up, the client (with `client.inp`) through `relay`.
    // `hostWatch` and `clientWatch` see each side's lines as they come;
    // `hosting` is given the game-list port once the host is up, and
    // `clientEnded` is called when the client has ended. The host ends by
    // itself, or after that by SIGTERM.
    void run(const e2e::UdpRelay& relay, const std::function<void(const e2e::LogLine&)>& hostWatch,
             const std::function<void(const e2e::LogLine&)>& clientWatch, const std::function<void(int)>& hosting = {},
             const std::function<void()>& clientEnded = {})
    {
        const e2e::SessionPortLock port(kSessionPort);
        ASSERT_TRUE(port.held()) << port.why();
        e2e::LineSignal up(e2e::kHostingMarkers);
        std::map<std::string, std::string> hostEnvironment;
        if (std::filesystem::exists(host.file("host.inp")))
            hostEnvironment["CORVANE_INPUT_PLAYBACK"] = host.file("host.inp").string();
        auto hostRun = std::async(std::launch::async, [&] {
            e2e::RunResult result = host.run(
                {"-host", "-servername", "ci goodbye", "-name", "hostp", "-mapcycle", "sandpit", "-password", password},
                hostEnvironment, 180s, [&](const e2e::LogLine& line) {
                    up.see(line);
                    if (hostWatch) hostWatch(line);
                });
            up.end();
            return result;
        });
        if (!up.wait(150s)) {
            hostResult = hostRun.get();
            FAIL() << "the host never said its session was up\n" << hostResult.transcript();
        }
        const int listPort = e2e::game_list_port(up.line());
        if (hosting) hosting(listPort);
        clientResult = client.run({"-name", "clientp", "-password", password},
                                  {{"CORVANE_INPUT_PLAYBACK", client.file("client.inp").string()},
                                   {"CORVANE_ENUM_TARGET", "127.0.0.1:" + std::to_string(relay.port())}},
                                  150s, clientWatch);
        if (clientEnded) clientEnded();
        if (hostRun.wait_for(0s) != std::future_status::ready) host.send_signal(SIGTERM);
        hostResult = hostRun.get();
        // Both transcripts stay beside the runs for a failure's reader.
        host.write("../transcript.txt", hostResult.transcript());
        client.write("../transcript.txt", clientResult.transcript());
        ASSERT_NE(listPort, 0) << up.line();
    }
};

TEST(SessionGoodbye, TheClientIsBackInTheLobbySoonAfterTheHostQuitsThoughTheGoodbyesFirstDatagramIsLost)
{
    Session session("goodbye_host_quits");
    // The client leaves the lobby it comes back to soon after it is there.
    e2e::set_autopilot(session.client, "refusal_linger", 3.0f);
    // The client says "hi" once its map is up; the host quits half a second
    // after the line has reached it. "t" opens the line, Return (28) sends it.
    session.client.write("client.inp",
                         "wait PlayfieldDescription Done..\n"
                         "1.0 char t\n1.5 char h\n1.6 char i\n1.9 key_down 28\n2.0 key_up 28\n");
    session.host.write("host.inp", "wait ConnectionManager::on_client_text_message - CLIENTP: HI\n" + quitChord(0.5));
    e2e::UdpRelay relay(kSessionPort,
                        e2e::lose_first([](const e2e::RelayedDatagram& d) { return !d.toHost && carriesGoodbye(d); }));

    std::mutex mutex;
    std::optional<Clock::time_point> quit, back;
    ASSERT_NO_FATAL_FAILURE(session.run(
        relay,
        [&](const e2e::LogLine& line) {
            const std::lock_guard lock(mutex);
            if (!quit && line.text.find("CLIENTP: HI") != std::string::npos) quit = Clock::now() + 500ms;
        },
        [&](const e2e::LogLine& line) {
            const std::lock_guard lock(mutex);
            if (quit && !back && line.text == "Menu: multiplayer") back = Clock::now();
        }));
    e2e::expect_clean_exit(session.hostResult, 0, "host");
    e2e::expect_clean_exit(session.clientResult, 1, "client");
    ASSERT_TRUE(quit) << "the client's line never reached the host\n" << session.hostResult.transcript();
    ASSERT_TRUE(back) << "the client never came back to the lobby\n" << session.clientResult.transcript();
    // Back after the display's few seconds of "The session has ended", not
    // after the peer timeout of 10 s.
    EXPECT_LE(seconds(*back - *quit), 6.0) << session.clientResult.transcript();
    std::printf("the client was back in the lobby %.1f s after the host quit\n", seconds(*back - *quit));
    EXPECT_EQ(e2e::read_profile(session.client, "probe_menu")->get_string("lobby", "status_text"),
              "The session has ended");
    EXPECT_EQ(goodbyesFrom(relay.dropped(), false), 1) << "the host's goodbye was never lost on its way";
}

TEST(SessionGoodbye, TheHostListsOnePlayerSoonAfterTheClientQuitsThoughTheGoodbyesFirstDatagramIsLost)
{
    Session session("goodbye_client_quits");
    // The client quits three seconds after its map is up.
    session.client.write("client.inp", "wait PlayfieldDescription Done..\n" + quitChord(3.0));
    e2e::UdpRelay relay(kSessionPort,
                        e2e::lose_first([](const e2e::RelayedDatagram& d) { return d.toHost && carriesGoodbye(d); }));

    std::mutex mutex;
    std::optional<Clock::time_point> quit;
    PlayerCounts counts;
    ASSERT_NO_FATAL_FAILURE(session.run(
        relay, {},
        [&](const e2e::LogLine& line) {
            const std::lock_guard lock(mutex);
            if (!quit && line.text.find("PlayfieldDescription Done..") != std::string::npos) quit = Clock::now() + 3s;
        },
        [&](int listPort) { counts.start(listPort); },
        [&] {
            // Until the host lists its own player alone, or well past the bound.
            std::unique_lock lock(mutex);
            const std::optional<Clock::time_point> quitAt = quit;
            lock.unlock();
            if (quitAt) counts.waitFor(1, *quitAt, *quitAt + 8s);
        }));
    counts.stop();
    e2e::expect_clean_exit(session.hostResult, 0, "host");
    e2e::expect_clean_exit(session.clientResult, 0, "client");
    ASSERT_TRUE(quit) << "the client never stood in its map\n" << session.clientResult.transcript();
    const auto readings = counts.readings();
    EXPECT_TRUE(std::any_of(readings.begin(), readings.end(), [&](const PlayerCounts::Reading& r) {
        return r.at < *quit && r.players == 2;
    })) << "the host never listed the client";
    const auto alone = std::find_if(readings.begin(), readings.end(),
                                    [&](const PlayerCounts::Reading& r) { return r.at >= *quit && r.players == 1; });
    ASSERT_TRUE(alone != readings.end()) << "the host still listed the client 8 s after it quit";
    // Told at once, not after the peer timeout of 10 s.
    EXPECT_LE(seconds(alone->at - *quit), 6.0);
    std::printf("the host listed one player %.1f s after the client quit\n", seconds(alone->at - *quit));
    EXPECT_EQ(goodbyesFrom(relay.dropped(), true), 1) << "the client's goodbye was never lost on its way";
}

// A link of half a second each way: the client's hello leaves two seconds
// into its join and reaches the host half a second later, when the host
// makes it a player. The player goes Back 2.4 s into the join, after the hello
// left and before the host's welcome can come back: the host must not keep
// the player it made.
TEST(SessionGoodbye, ABackDuringAJoinOverASlowLinkLeavesTheHostNoPlayer)
{
    Session session("goodbye_back_in_join");
    // Two seconds in each menu before the autopilot acts, so that the player
    // quits in the main menu the Back leads to before it goes on to the lobby.
    e2e::set_autopilot(session.client, "menu_delay", 2.0f);
    // The autopilot joins as soon as its search lists the host. From the upper
    // left corner (-5.1, 3.8) the pointer goes to Back (-3.78, -3.15), a
    // pixel of mouse motion being 0.01 units, downwards for y.
    constexpr char kListed[] = "ConnectionManager: the search lists a server at ";
    constexpr double kBackAfter = 2.4;
    std::string playback = std::string("wait ") + kListed + "\n";
    for (int i = 0; i < 5; ++i) playback += std::to_string(0.5 + 0.1 * i) + " mouse -1000 -1000\n";
    playback += "1.2 mouse 132 695\n" + std::to_string(kBackAfter) + " button_down 0\n" +
                std::to_string(kBackAfter + 0.1) + " button_up 0\nwait Menu: main\n" + quitChord(0.3);
    session.client.write("client.inp", playback);
    e2e::UdpRelay relay(kSessionPort, {}, 500ms);

    std::mutex mutex;
    std::optional<Clock::time_point> back;
    PlayerCounts counts;
    ASSERT_NO_FATAL_FAILURE(session.run(
        relay, {},
        [&](const e2e::LogLine& line) {
            const std::lock_guard lock(mutex);
            if (!back && line.text.find(kListed) != std::string::npos)
                back = Clock::now() + std::chrono::milliseconds(static_cast<int>(kBackAfter * 1000));
        },
        [&](int listPort) { counts.start(listPort); },
        [&] {
            // The host's list is watched until 7.5 s after the Back.
            std::unique_lock lock(mutex);
            const std::optional<Clock::time_point> backAt = back;
            lock.unlock();
            if (backAt) std::this_thread::sleep_until(*backAt + 7500ms);
        }));
    counts.stop();
    e2e::expect_clean_exit(session.hostResult, 0, "host");
    e2e::expect_clean_exit(session.clientResult, 0, "client");
    ASSERT_TRUE(back) << "the search never listed the host\n" << session.clientResult.transcript();

    // The hello had left before the Back, and the host made the client a player.
    const auto recorded = relay.recorded();
    const auto carries = [](const e2e::RelayedDatagram& d, std::uint8_t kind) {
        return corvane_test::carries_enet_packet(d.bytes.data(), d.bytes.size(), kind);
    };
    const auto hello = std::find_if(recorded.begin(), recorded.end(),
                                    [&](const e2e::RelayedDatagram& d) { return d.toHost && carries(d, kHello); });
    ASSERT_NE(hello, recorded.end()) << "the client never sent its hello";
    EXPECT_LT(hello->at, *back) << "the hello left " << seconds(hello->at - *back) << " s after the Back";
    EXPECT_TRUE(std::any_of(recorded.begin(), recorded.end(), [&](const e2e::RelayedDatagram& d) {
        return !d.toHost && carries(d, kWelcome);
    })) << "the host never made the client a player";
    // The join was under way when the player went Back: never connected, no map.
    EXPECT_EQ(session.clientResult.find("PlayfieldDescription Done.."), nullptr) << "the client loaded the map";
    EXPECT_EQ(e2e::read_profile(session.client, "probe_menu")->get_string("lobby", "status_trail").find('2'),
              std::string::npos)
        << "the client connected";

    // From 2.5 s after the Back on, the host lists its own player alone.
    int read = 0;
    std::string more;  // the readings of more players, by their time after the Back
    for (const PlayerCounts::Reading& r : counts.readings()) {
        if (r.at < *back + 2500ms) continue;
        ++read;
        if (r.players != 1) more += " " + std::to_string(r.players) + " at " + std::to_string(seconds(r.at - *back));
    }
    EXPECT_EQ(more, "") << "the host listed more than its own player after the Back";
    EXPECT_GE(read, 5) << "the host's game list hardly answered after the Back";
}

}  // namespace session_goodbye
}  // namespace
