// A host that was stopped (SIGSTOP, as a debugger, a suspended laptop or a
// stalled machine stops it) for longer than the transport's peer timeout, and
// then continued: its own player, joined over 127.0.0.1, stood as long as the
// rest of it, so the session goes on. The host stays in its map, answers the
// game list, and a client started afterwards joins it and chats with it. The
// run also fails on a message box it did not expect, on a crash and on a hang.

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <future>
#include <string>
#include <thread>

#include "Source/Shell/script_database.h"
#include "tests/e2e/checks.h"
#include "tests/e2e/game_run.h"
#include "tests/e2e/session_port.h"

namespace {
namespace stopped_host {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Longer than the peer timeout (10 s), with room for the service loop's own gap.
constexpr auto kStopped = 15s;

// The client says "hi" once its map is up; the host quits by its chord when
// the line has reached it. "t" opens the line, Return (28) sends it, left Alt
// (56) and F4 (62) quit.
constexpr char kClientSaysHi[] =
    "wait PlayfieldDescription Done..\n"
    "1.0 char t\n1.5 char h\n1.6 char i\n1.9 key_down 28\n2.0 key_up 28\n";
constexpr char kHostQuitsOnHi[] =
    "wait ConnectionManager::on_client_text_message - CLIENTP: HI\n"
    "0.5 key_down 56\n0.6 key_down 62\n0.7 key_up 62\n0.8 key_up 56\n";

TEST(StoppedHost, AHostStoppedLongerThanThePeerTimeoutKeepsHostingAnswersTheGameListAndTakesANewPlayer)
{
    e2e::GameRun host("mp_stopped_host", "host");
    e2e::GameRun client("mp_stopped_client", "join");
    host.seed({"game"});
    client.seed({"game"});
    // Neither program ends by its play time: the host quits once the client's
    // line has reached it, and the client leaves the lobby it comes back to
    // soon after it is there.
    e2e::set_autopilot(host, "play_time", 0.0f);
    e2e::set_autopilot(client, "play_time", 0.0f);
    e2e::set_autopilot(client, "refusal_linger", 3.0f);
    host.write("host.inp", kHostQuitsOnHi);
    client.write("client.inp", kClientSaysHi);
    // A password of this run's own, so that no other program on the machine joins this session.
    const std::string password = "stilled" + std::to_string(::getpid());
    const std::vector<std::string> host_options = {"-host",        "-servername", "ci host", "-name",
                                                   "hostp",        "-mapcycle",   "sandpit", "-mode",
                                                   "Free For All", "-password",   password};
    const std::vector<std::string> client_options = {"-ip", "127.0.0.1", "-name", "clientp", "-password", password};

    const e2e::SessionPortLock port(5600);
    ASSERT_TRUE(port.held()) << port.why();
    e2e::LineSignal hosting_line(e2e::kHostingMarkers);
    e2e::LineSignal map_up({"PlayfieldDescription Done.."});
    auto hosting = std::async(std::launch::async, [&] {
        e2e::RunResult result = host.run(host_options, {{"CORVANE_INPUT_PLAYBACK", host.file("host.inp").string()}},
                                         180s, [&](const e2e::LogLine& line) {
                                             hosting_line.see(line);
                                             map_up.see(line);
                                         });
        hosting_line.end();
        map_up.end();
        return result;
    });
    if (!hosting_line.wait(120s) || !map_up.wait(120s)) {
        const e2e::RunResult result = hosting.get();
        FAIL() << "the host never stood in its map with its session up\n" << result.transcript();
    }
    const int list_port = e2e::game_list_port(hosting_line.line());

    // Alone in its map, the host stops for longer than the peer timeout.
    host.send_signal(SIGSTOP);
    std::this_thread::sleep_for(kStopped);
    host.send_signal(SIGCONT);
    const auto continued = Clock::now();
    bool answered = false;
    while (!answered && Clock::now() - continued < 20s)
        answered = e2e::answering_game_list(list_port, list_port, 1s) != 0;
    const double answer_after = std::chrono::duration<double>(Clock::now() - continued).count();

    const e2e::RunResult client_result =
        client.run(client_options, {{"CORVANE_INPUT_PLAYBACK", client.file("client.inp").string()}}, 120s);
    const e2e::RunResult host_result = hosting.get();

    ASSERT_NE(list_port, 0) << hosting_line.line();
    EXPECT_TRUE(answered) << "the game list did not answer within 20 s after the host continued";
    std::printf("the game list answered %.1f s after the host continued\n", answer_after);
    e2e::expect_clean_exit(host_result, 0, "host");
    e2e::expect_clean_exit(client_result, 1, "client");
    // The host never saw its session end, and it played the client's chat
    // line: the client joined the host that had stood.
    const auto host_hud = e2e::read_profile(host, "probe_hud");
    EXPECT_LT(e2e::number(*host_hud, "session", "ended_at"), 0.0) << host_result.transcript();
    EXPECT_EQ(host_hud->get_integer("session", "players_seen"), 2);
    EXPECT_EQ(host_hud->get_string("chat", "trail"), "CLIENTP: HI");
    // The lobby it hosted from is the only one it saw: it stayed in its map.
    EXPECT_EQ(std::count_if(host_result.log.begin(), host_result.log.end(),
                            [](const e2e::LogLine& line) { return line.text == "Menu: multiplayer"; }),
              1)
        << host_result.transcript();
    const auto client_hud = e2e::read_profile(client, "probe_hud");
    EXPECT_EQ(client_hud->get_integer("session", "players_seen"), 2);
    EXPECT_EQ(client_hud->get_string("chat", "trail"), "CLIENTP: HI");
}

}  // namespace stopped_host
}  // namespace
