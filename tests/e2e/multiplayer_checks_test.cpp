// The program's multiplayer start: the start options stored for the lobby, and
// which of them act only in the start that gives them. Every check also fails
// on a message box it did not expect, on a crash and on a hang. The checks of
// this program hold the session port (a ctest resource lock), so two of them
// never listen on it at once.

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <future>
#include <memory>
#include <string>

#include "Source/Shell/script_database.h"
#include "tests/e2e/checks.h"
#include "tests/e2e/game_run.h"
#include "tests/e2e/session_port.h"

namespace {

using e2e::GameRun;
using e2e::RunResult;
using e2e::expect_clean_exit;
using e2e::read_profile;
using namespace std::chrono_literals;

TEST(MultiplayerOptions, HostOptionsAreStoredForTheLobbyEvenWhenTheDialogIsCancelled)
{
    // Each value of its own argument, as a shell passes it; the blanks inside
    // "ci host" and "Free For All" must survive the program's own command line.
    GameRun run("mp_options_stored");
    const RunResult result =
        run.run({"-setuponly", "-host", "-servername", "ci host", "-name", "hostp", "-mapcycle", "sandpit",
                 "-allowed_cars", "rover", "-allowed_weapons", "pulsegun", "-mode", "Free For All", "-timelimit", "2"},
                {{"CORVANE_UI_ANSWERS", "cancel"}});
    expect_clean_exit(result, 0);
    const auto settings = read_profile(run, "multiplayer_settings");
    const struct {
        const char* name;
        const char* value;
    } strings[] = {{"startup", "host"},      {"host_name", "ci host"},       {"player_name", "hostp"},
                   {"mapcycle", "sandpit"},  {"allowed_cars", "rover"},      {"allowed_weapons", "pulsegun"},
                   {"gametype", "deathmatch"}, {"timelimit", "2"},           {"password", ""}};
    for (const auto& expected : strings) {
        EXPECT_EQ(settings->value_type("settings", expected.name), ScriptDatabase::kString) << expected.name;
        EXPECT_EQ(settings->get_string("settings", expected.name), expected.value) << expected.name;
    }
    EXPECT_EQ(settings->value_type("settings", "teams"), ScriptDatabase::kInteger);
    EXPECT_EQ(settings->get_integer("settings", "teams"), 0);
}

// The player's own way into the lobby from the main menu: the pointer pushed
// into the top-left corner, moved onto "Multiplayer" (a pixel moves it 0.01
// units) and clicked.
constexpr char kOpenTheLobby[] =
    "wait Menu: main\n"
    "0.5 mouse -1000 -1000\n0.6 mouse -1000 -1000\n0.7 mouse -1000 -1000\n0.8 mouse -1000 -1000\n"
    "0.9 mouse -1000 -1000\n1.2 mouse 195 344\n1.5 button_down 0\n1.6 button_up 0\n";

// Once the lobby is there, the player stays `seconds` and quits by the chord,
// left Alt (56) and F4 (62).
std::string stay_in_the_lobby_and_quit(int seconds)
{
    const std::string at = std::to_string(seconds) + ".";
    return "wait Menu: multiplayer\n" + at + "0 key_down 56\n" + at + "1 key_down 62\n" + at + "2 key_up 62\n" + at +
           "3 key_up 56\n";
}

TEST(MultiplayerOptions, AStartWithoutOptionsForgetsTheLastPasswordAndItsLobbyHostsNothingByItself)
{
    GameRun run("mp_options_forgotten", "host");
    run.seed({"game"});
    // The first start only stores its options, the dialog answered OK.
    const std::string password = "balloon" + std::to_string(::getpid());
    const RunResult stored =
        run.run({"-setuponly", "-host", "-servername", "stale host", "-name", "hostp", "-password", password},
                {{"CORVANE_UI_ANSWERS", "ok"}});
    expect_clean_exit(stored, 0, "storing start");
    ASSERT_EQ(read_profile(run, "multiplayer_settings")->get_string("settings", "password"), password);

    // The next start has no option. Its player opens the lobby and stays 12 s;
    // the menus' autopilot leaves everything to him.
    e2e::set_autopilot(run, "mode", std::string("player"));
    run.write("lobby.inp", kOpenTheLobby + stay_in_the_lobby_and_quit(12));
    const e2e::SessionPortLock port(5600);
    ASSERT_TRUE(port.held()) << port.why();
    e2e::LineSignal lobby({"Menu: multiplayer"});
    auto plain = std::async(std::launch::async, [&] {
        RunResult result = run.run({}, {{"CORVANE_INPUT_PLAYBACK", run.file("lobby.inp").string()}}, 120s,
                                   [&](const e2e::LogLine& line) { lobby.see(line); });
        lobby.end();
        return result;
    });
    // The game list is asked all through the lobby's stay.
    int answered = 0;
    if (lobby.wait(120s)) {
        while (answered == 0 && plain.wait_for(0s) != std::future_status::ready)
            answered = e2e::answering_game_list(e2e::kFirstGameListPort, e2e::kLastGameListPort, 1000ms);
    }
    const RunResult result = plain.get();
    expect_clean_exit(result, 0, "plain start");
    ASSERT_NE(result.find("Menu: multiplayer"), nullptr) << "the player never reached the lobby\n"
                                                         << result.transcript();

    EXPECT_EQ(answered, 0) << "a game list answered on UDP port " << answered;
    for (const std::string& marker : e2e::kHostingMarkers)
        EXPECT_EQ(result.find(marker), nullptr) << result.transcript();
    const auto menus = read_profile(run, "probe_menu");
    EXPECT_EQ(menus->get_string("lobby", "status_trail"), "0") << "the lobby hosted or joined by itself";
    EXPECT_EQ(e2e::number(*menus, "lobby", "multiplayer_active"), 0.0);

    // The file no longer holds the password in any form; the other options
    // stay the lobby's defaults.
    const std::string file = e2e::read_file(run.file("data/profiles/multiplayer_settings.xml"));
    for (const std::string& form : e2e::secret_forms(password))
        EXPECT_EQ(file.find(form), std::string::npos) << "the profile still holds the password";
    const auto settings = read_profile(run, "multiplayer_settings");
    EXPECT_EQ(settings->get_string("settings", "startup"), "");
    EXPECT_EQ(settings->get_string("settings", "host_name"), "stale host");
    EXPECT_EQ(settings->get_string("settings", "player_name"), "hostp");
}

TEST(MultiplayerOptions, AHostStartHostsAtItsFirstLobbyVisitOnlyAndALaterVisitWaitsForThePlayer)
{
    GameRun run("mp_options_once", "host");
    run.seed({"game"});
    // The menus' autopilot never acts (its delay outlasts the run): only the
    // start option may host, and the player's keys end the run.
    e2e::set_autopilot(run, "menu_delay", 600.0f);
    e2e::set_autopilot(run, "play_time", 0.0f);
    // In the map, the player leaves by the in-game menu: the menu key Esc (1),
    // S (31) to "Leave to main menu", Return (28). Then he opens the lobby again.
    run.write("keys.inp", std::string("wait PlayfieldDescription Done..\n"
                                      "0.5 key_down 1\n0.6 key_up 1\n1.0 key_down 31\n1.05 char s\n1.1 key_up 31\n"
                                      "1.5 key_down 28\n1.6 key_up 28\n") +
                              kOpenTheLobby + stay_in_the_lobby_and_quit(6));
    const std::string password = "once" + std::to_string(::getpid());
    const e2e::SessionPortLock port(5600);
    ASSERT_TRUE(port.held()) << port.why();
    const RunResult result =
        run.run({"-host", "-servername", "ci once", "-name", "hostp", "-mapcycle", "sandpit", "-allowed_cars", "rover",
                 "-allowed_weapons", "pulsegun", "-mode", "Free For All", "-password", password},
                {{"CORVANE_INPUT_PLAYBACK", run.file("keys.inp").string()}}, 120s);
    expect_clean_exit(result, 0);

    // Hosted once, at the first visit, and the map came; the second visit
    // hosted nothing and lists nobody.
    EXPECT_EQ(result.count("Menu: multiplayer"), 2) << result.transcript();
    EXPECT_EQ(result.count("gamelist: answering server queries"), 1) << result.transcript();
    const auto menus = read_profile(run, "probe_menu");
    EXPECT_EQ(e2e::number(*menus, "menu", "multiplayer_visits"), 2.0);
    EXPECT_EQ(menus->get_string("lobby", "status_trail"), "0") << "the second visit hosted or joined by itself";
    EXPECT_EQ(e2e::number(*menus, "lobby", "multiplayer_active"), 0.0);
    EXPECT_EQ(e2e::number(*menus, "lobby", "players"), 0.0) << "the lobby listed the players of the session he left";
    // The start's own password stays for it, so its lobby can use it again.
    EXPECT_EQ(read_profile(run, "multiplayer_settings")->get_string("settings", "password"), password);
}

}  // namespace
