// The program's multiplayer start: the start options stored for the lobby.
// Every check also fails on a message box it did not expect, on a crash and on
// a hang. The checks of this program hold the session port (a ctest resource
// lock), so two of them never listen on it at once.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Source/Shell/script_database.h"
#include "tests/e2e/checks.h"
#include "tests/e2e/game_run.h"

namespace {

using e2e::GameRun;
using e2e::RunResult;
using e2e::expect_clean_exit;
using e2e::read_profile;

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

}  // namespace
