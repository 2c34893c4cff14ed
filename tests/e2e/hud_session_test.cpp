// The in-game display in a session: a player has no car until he asks for
// one (a player does it by releasing the fire button), and until then a line
// of the display tells him how; it goes once his car is there. One hosting
// program alone, whose autopilot asks for its car a few seconds into the
// map; the check reads the display's probe, which records when the line came
// and went and when the car came, on the display's own clock.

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

TEST(HudSession, TheLineOnGettingACarShowsUntilThePlayersCarIsThereAndThenGoes)
{
    GameRun host("hud_spawn_hint", "host");
    host.seed({"game"});
    // The car is asked for 3 s into the map; the run ends 3 s later.
    e2e::set_autopilot(host, "spawn_delay", 3.0f);
    e2e::set_autopilot(host, "play_time", 6.0f);
    const e2e::SessionPortLock port(5600);
    ASSERT_TRUE(port.held()) << port.why();
    const RunResult result = host.run({"-host", "-servername", "ci hint", "-name", "hostp", "-mapcycle", "sandpit",
                                       "-allowed_cars", "rover", "-allowed_weapons", "pulsegun", "-mode",
                                       "Free For All", "-password", "sandgrain"},
                                      {}, 90s);
    e2e::expect_clean_exit(result, 1);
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
}

}  // namespace hud_session_checks
