// The in-game display in a session: a player has no car until he asks for
// one (a player does it by releasing the fire button), and until then a line
// of the display tells him how; it goes once his car is there. A player who
// leaves the session by the in-game menu takes its chat lines along: the main
// menu shows none of them. One hosting program alone, whose autopilot asks
// for its car a few seconds into the map; the check reads the display's
// probe, which records when the line came and went and when the car came, on
// the display's own clock, and the menus' probe.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Source/Shell/script_database.h"
#include "tests/e2e/checks.h"
#include "tests/e2e/game_run.h"
#include "tests/e2e/session_port.h"

namespace hud_session_checks {

using e2e::GameRun;
using e2e::RunResult;
using namespace std::chrono_literals;

// The player's keys, each step waiting on a line of the program's own log:
// once his car is there he says "hi" ("t" opens the line, Return (28) sends
// it); once the line has come back he leaves by the in-game menu (the menu
// key Esc (1), S (31) to "Leave to main menu", Return), and in the main menu
// he quits by the chord, left Alt (56) and F4 (62).
constexpr char kChatsAndLeaves[] =
    "wait Loading car\n"
    "0.5 char t\n1.0 char h\n1.1 char i\n1.4 key_down 28\n1.5 key_up 28\n"
    "wait ConnectionManager::on_client_text_message - HOSTP: HI\n"
    "0.5 key_down 1\n0.6 key_up 1\n1.0 key_down 31\n1.05 char s\n1.1 key_up 31\n1.5 key_down 28\n1.6 key_up 28\n"
    "wait Menu: main\n"
    "0.5 key_down 56\n0.6 key_down 62\n0.7 key_up 62\n0.8 key_up 56\n";

TEST(HudSession, TheLineOnGettingACarShowsUntilThePlayersCarIsThereAndLeavingTakesTheSessionsChatAlong)
{
    GameRun host("hud_spawn_hint", "host");
    host.seed({"game"});
    // The car is asked for 3 s into the map; the player's keys end the run,
    // and the main menu stays until they do.
    e2e::set_autopilot(host, "spawn_delay", 3.0f);
    e2e::set_autopilot(host, "play_time", 0.0f);
    e2e::set_autopilot(host, "menu_delay", 600.0f);
    host.write("keys.inp", kChatsAndLeaves);
    const e2e::SessionPortLock port(5600);
    ASSERT_TRUE(port.held()) << port.why();
    const RunResult result = host.run({"-host", "-servername", "ci hint", "-name", "hostp", "-mapcycle", "sandpit",
                                       "-allowed_cars", "rover", "-allowed_weapons", "pulsegun", "-mode",
                                       "Free For All", "-password", "sandgrain"},
                                      {{"CORVANE_INPUT_PLAYBACK", host.file("keys.inp").string()}}, 90s);
    e2e::expect_clean_exit(result, 0);
    const auto hud = e2e::read_profile(host, "probe_hud");
    ASSERT_EQ(hud->get_integer("session", "multiplayer_active"), 1);
    EXPECT_EQ(hud->get_string("hint", "text"), "Press and release fire to get your car");
    const double shown_at = e2e::number(*hud, "hint", "shown_at"), car_at = e2e::number(*hud, "hint", "car_at"),
                 hidden_at = e2e::number(*hud, "hint", "hidden_at");
    // Shown from the map's first frames, while the player had no car ...
    EXPECT_GE(shown_at, 0.0);
    EXPECT_LT(shown_at, 1.0);
    EXPECT_GT(car_at, 3.0) << "the car came before it was asked for";
    // ... and gone in the frame his car came, for the rest of the run.
    EXPECT_DOUBLE_EQ(hidden_at, car_at);
    EXPECT_EQ(hud->get_integer("hint", "shown"), 0);
    EXPECT_EQ(hud->get_integer("hud", "player_car"), 1);

    // The display's last record is the one of the pick: the line had come
    // back from the host, and the player left.
    EXPECT_EQ(hud->get_string("chat", "trail"), "HOSTP: HI");
    EXPECT_EQ(hud->get_string("menu", "picked"), "leave");
    const auto menus = e2e::read_profile(host, "probe_menu");
    EXPECT_EQ(menus->get_integer("menu", "main_visits"), 1) << result.transcript();
    EXPECT_EQ(menus->get_integer("menu", "main_messages"), 0) << "the session's chat line stayed in the main menu";
}

}  // namespace hud_session_checks
