// The lobby's status box as a player sees it: a client that joins a host with
// the wrong password stays in the lobby, its probe records the refusal
// (status 4) and its screenshot shows "Wrong password" in the status box. The
// client takes a screenshot every half second; its lobby ends the run three seconds
// after it has shown a refusal, so the last screenshot comes after the probe's
// record. This program's checks hold the session port (a ctest resource lock).

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <future>
#include <sstream>
#include <string>
#include <vector>

#include "Source/Shell/script_database.h"
#include "tests/e2e/checks.h"
#include "tests/e2e/game_run.h"
#include "tests/e2e/picture.h"
#include "tests/e2e/session_port.h"

namespace {
namespace lobby_status {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The red of the lobby's failure texts (multiplayer.qsf) over its backdrop.
bool failure_red(std::uint32_t p)
{
    const int r = int((p >> 16) & 0xFF), g = int((p >> 8) & 0xFF), b = int(p & 0xFF);
    return r >= 200 && g < 160 && b < 160;
}

// The columns, in fractions of the width, from the first to the last pixel of
// failure red in a band of the screenshot; {1, 0} when there is none.
std::pair<double, double> red_columns(const e2e::Picture& shot, double top, double bottom)
{
    std::uint32_t first = shot.width, last = 0;
    for (auto y = std::uint32_t(top * shot.height); y < std::uint32_t(bottom * shot.height); ++y) {
        for (std::uint32_t x = 0; x < shot.width; ++x) {
            if (!failure_red(shot.pixels[std::size_t(y) * shot.width + x])) continue;
            first = std::min(first, x);
            last = std::max(last, x);
        }
    }
    if (first > last) return {1.0, 0.0};
    return {double(first) / shot.width, double(last + 1) / shot.width};
}

TEST(LobbyStatus, AWrongPasswordShowsInTheStatusBoxAndNoMapLoads)
{
    e2e::GameRun host("lobby_wrong_password_host", "host");
    e2e::GameRun client("lobby_wrong_password_client", "join");
    host.seed({"game", "1.000000", "fullscreen"});
    client.seed({"game", "1.000000", "fullscreen"});
    // The host outlasts the client; the client's run is bounded by its play
    // time, but ends three seconds after its lobby showed the refusal.
    e2e::set_autopilot(host, "play_time", 20.0f);
    e2e::set_autopilot(client, "play_time", 18.0f);
    e2e::set_autopilot(client, "refusal_linger", 3.0f);
    std::string shots;
    for (int tenth = 5; tenth < 200; tenth += 5)
        shots += std::to_string(tenth / 10) + "." + std::to_string(tenth % 10) + " key_down 183\n" +
                 std::to_string(tenth / 10) + "." + std::to_string(tenth % 10 + 1) + " key_up 183\n";
    client.write("shots.inp", shots);

    const std::vector<std::string> host_options = {"-host", "-servername", "ci host", "-name", "hostp",
                                                   "-mapcycle", "sandpit", "-allowed_cars", "rover",
                                                   "-allowed_weapons", "pulsegun", "-password", "secret"};
    // The session port is the machine's; the client starts once the host's
    // log says its session is up.
    const e2e::SessionPortLock port(5600);
    ASSERT_TRUE(port.held()) << port.why();
    e2e::LineSignal hosting_line(e2e::kHostingMarkers);
    auto hosting = std::async(std::launch::async, [&] {
        e2e::RunResult result = host.run(host_options, {}, 120s, [&](const e2e::LogLine& line) { hosting_line.see(line); });
        hosting_line.end();
        return result;
    });
    if (!hosting_line.wait(120s)) {
        const e2e::RunResult hosted = hosting.get();
        FAIL() << "the host never said its session was up\n" << hosted.transcript();
    }
    const e2e::RunResult joined =
        client.run({"-ip", "127.0.0.1", "-name", "clientp", "-password", "guess"},
                   {{"CORVANE_INPUT_PLAYBACK", client.file("shots.inp").string()}}, 90s);
    const e2e::RunResult hosted = hosting.get();
    e2e::expect_clean_exit(joined, 1, "client");
    e2e::expect_clean_exit(hosted, 1, "host");

    const auto lobby = e2e::read_profile(client, "probe_menu");
    std::istringstream trail(lobby->get_string("lobby", "status_trail"));
    std::vector<int> states;
    for (int state; trail >> state;) states.push_back(state);
    ASSERT_NE(std::find(states.begin(), states.end(), 4), states.end()) << lobby->get_string("lobby", "status_trail");
    // Read once, the refusal falls back to idle, and its text stays.
    EXPECT_EQ(lobby->get_string("lobby", "status_text"), "Wrong password");
    EXPECT_FALSE(fs::exists(client.file("data/profiles/probe_hud.xml"))) << "the client loaded a map";

    // The last screenshot, taken after the refusal was shown.
    std::vector<fs::path> pictures;
    for (const auto& entry : fs::directory_iterator(client.file("dump"))) pictures.push_back(entry.path());
    ASSERT_FALSE(pictures.empty());
    const e2e::Picture shot = e2e::read_picture(*std::max_element(pictures.begin(), pictures.end()));
    // The status box lies right of the back pick, from 0.275 of the width and
    // between 0.88 and 0.94 of the height (multiplayer.scene); its text is left
    // aligned. "Wrong password" is 14 glyphs of 0.01663 of the width each
    // (size 0.035, widened 1.33 times, cells 15 of 21 texels), the last inked
    // over its first 12 texels and the first from its third: 0.2239 from the
    // first red pixel to the last. Every other failure text is longer by at
    // least five glyphs; "Connection lost" is orange.
    const auto [left, right] = red_columns(shot, 0.86, 0.96);
    EXPECT_NEAR(left, 0.275, 0.01) << "the status text starts elsewhere";
    EXPECT_NEAR(right - left, 0.2239, 0.012) << "the status box holds a text of another length";
}

}  // namespace lobby_status
}  // namespace
