// The in-game display in a session: a player has no car until he asks for
// one (a player does it by releasing the fire button), and until then a line
// of the display tells him how; it goes once his car is there. A player who
// leaves the session by the in-game menu takes its chat lines along: the main
// menu shows none of them. A click on the in-game menu's "Resume game" asks
// for no car. One hosting program alone, whose autopilot asks for its
// car a few seconds into the map, or not at all; the check reads the display's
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

// Hosts a session with `options` in which the player acts by `keys`, which
// end the run (the main menu stays until they do); the autopilot asks for the
// car `spawn_delay` seconds into the map. Fails the check (fatally) when the
// session port is taken.
void host_with_keys(const GameRun& host, const std::string& keys, float spawn_delay,
                    const std::vector<std::string>& options, RunResult& result)
{
    host.seed({"game"});
    e2e::set_autopilot(host, "spawn_delay", spawn_delay);
    e2e::set_autopilot(host, "play_time", 0.0f);
    e2e::set_autopilot(host, "menu_delay", 600.0f);
    host.write("keys.inp", keys);
    const e2e::SessionPortLock port(5600);
    ASSERT_TRUE(port.held()) << port.why();
    result = host.run(options, {{"CORVANE_INPUT_PLAYBACK", host.file("keys.inp").string()}}, 90s);
    e2e::expect_clean_exit(result, 0);
}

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
    const GameRun host("hud_spawn_hint", "host");
    // The car is asked for 3 s into the map.
    RunResult result;
    ASSERT_NO_FATAL_FAILURE(
        host_with_keys(host, kChatsAndLeaves, 3.0f,
                       {"-host", "-servername", "ci hint", "-name", "hostp", "-mapcycle", "sandpit", "-allowed_cars",
                        "rover", "-allowed_weapons", "pulsegun", "-mode", "Free For All", "-password", "sandgrain"},
                       result));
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

// A player without a car opens the in-game menu (Esc, 1) and clicks "Resume
// game", over which its pointer opens: the click's release comes while the
// menu still holds the controls, so it asks for no car. His own press and
// release of fire 2 s later does. Once his car is there he leaves by the
// menu, the pointer moved down a line (39 pixels) to "Leave to main menu" and
// clicked, and in the main menu he quits by the chord.
constexpr char kResumesThenFires[] =
    "wait PlayfieldDescription Done..\n"
    "1.0 key_down 1\n1.1 key_up 1\n1.5 button_down 0\n1.6 button_up 0\n"
    "3.5 button_down 0\n3.6 button_up 0\n"
    "wait Loading car\n"
    "0.5 key_down 1\n0.6 key_up 1\n1.0 mouse 0 39\n1.5 button_down 0\n1.6 button_up 0\n"
    "wait Menu: main\n"
    "0.5 key_down 56\n0.6 key_down 62\n0.7 key_up 62\n0.8 key_up 56\n";

TEST(HudSession, ResumeGameClickedWithoutACarAsksForNoneAndTheNextPressAndReleaseOfFireDoes)
{
    const GameRun host("hud_resume_click", "host");
    // The autopilot asks for no car.
    RunResult result;
    ASSERT_NO_FATAL_FAILURE(host_with_keys(host, kResumesThenFires, 600.0f,
                                           {"-host", "-servername", "ci resume", "-name", "hostp"}, result));
    // The display's last record is the one of the pick that left.
    const auto hud = e2e::read_profile(host, "probe_hud");
    ASSERT_EQ(hud->get_integer("session", "multiplayer_active"), 1);
    EXPECT_EQ(hud->get_integer("menu", "opened"), 2);
    EXPECT_EQ(hud->get_string("menu", "picked"), "leave");
    // On the display's clock from the map's start: the resume click about
    // 1.5 s in, the press of fire about 3.5 s in.
    const double car_at = e2e::number(*hud, "hint", "car_at");
    EXPECT_GT(car_at, 3.4) << "the click on \"Resume game\" asked for a car, or none came";
    EXPECT_LT(car_at, 5.6) << "the press of fire after the menu brought no car, or a late one";
}

}  // namespace hud_session_checks
