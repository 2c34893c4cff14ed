// The mission-script rule: a map's script parses, keeps CR LF line ends and
// imports only what the map start offers it; a map without a script is found.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/findings.h"
#include "tests/support/temp_folder.h"
#include "tools/lib/mission_check.h"
#include "tools/lib/output_file.h"

namespace {

using corvane_test::joined;

TEST(MissionScriptLint, ImportsLineEndsAndSyntaxOfAMapScript)
{
    struct Case {
        const char* what;
        std::string bytes;
        std::string finding;  // empty: none
    };
    const Case cases[] = {
        {"all nine objects",
         "import ScriptDatabase, Context, Callback, SoundManager, GameWorld, Playfield, RemoteCall, HUD, GameDialog;\r\n"
         "init() {\r\n\tPlayfield.get_cars();\r\n}\r\n",
         ""},
        {"a menu's object", "import Playfield, Menu;\r\ninit() {\r\n}\r\n", "Object \"Menu\" not found to import"},
        {"a scene node of the map", "import Playfield, SPAWN_PLAYER;\r\n", "Object \"SPAWN_PLAYER\" not found to import"},
        {"the mouse of a menu", "import MOUSE_X;\r\n", "Object \"MOUSE_X\" not found to import"},
        {"LF line ends", "import Playfield;\ninit() {\n}\n", "a line ends without CR LF"},
        {"no line end at the end", "import Playfield;\r\ninit() {\r\n}", "the last line has no line end"},
        {"a high byte", "import Playfield;\r\n// caf\xe9\r\n", "a byte of 128 or above"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string found = joined(qrn::tools::check_map_script("map.qsf", c.bytes));
        if (c.finding.empty())
            EXPECT_EQ(found, "");
        else
            EXPECT_NE(found.find("map.qsf: " + c.finding), std::string::npos) << found;
    }
}

TEST(MissionScriptLint, TheNegativeFixtureAndAMapWithoutScript)
{
    const std::string fixture = std::string(CORVANE_LINT_FIXTURES) + "/map_script_menu_import.qsf";
    const std::string found = joined(qrn::tools::check_map_script(fixture, qrn::tools::read_file(fixture)));
    EXPECT_NE(found.find("Object \"Keyboard\" not found to import"), std::string::npos) << found;

    corvane_test::TempFolder root;
    root.write("data/maps/pit/pit.quorin", "x");
    root.write("data/maps/dune/map.qsf.enc", "x");  // the enciphered set is not read here
    root.write("data/maps/lake/map.qsf", "import Playfield;\r\n");
    EXPECT_EQ(joined(qrn::tools::check_map_scripts(root.path().string())),
              (root.path() / "data/maps/pit/map.qsf").string() + ": missing from the map pit\n");
}

}  // namespace
