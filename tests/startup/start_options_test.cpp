#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "Source/Shell/script_database.h"
#include "Source/Shell/start_options.h"
#include "platform/win32/command_line.h"

namespace {

struct OptionCase {
    const char* text;
    // Expected text values of block "settings" ("" when absent is checked by has_value).
    std::vector<std::pair<const char*, const char*>> strings;
    std::vector<std::pair<const char*, int>> integers;
    bool saved;
    bool multiplayer;
    bool setup_only;
    bool show_dialog;  // starting from a decision that would not show it
};

class StartOptionsTest : public ::testing::TestWithParam<OptionCase> {};

TEST_P(StartOptionsTest, CommandLineReachesTheStoreAndTheDecision)
{
    const OptionCase& c = GetParam();
    ScriptDatabase settings;
    settings.setValue("settings", "password", "");
    StartDecision decision;
    decision.show_dialog = false;
    apply_start_options(read_start_options(c.text), settings, decision);

    for (const auto& [name, value] : c.strings) EXPECT_EQ(settings.get_string("settings", name), value) << name;
    for (const auto& [name, value] : c.integers) EXPECT_EQ(settings.get_integer("settings", name), value) << name;
    EXPECT_EQ(decision.options_changed, c.saved);
    EXPECT_EQ(decision.start_in_multiplayer, c.multiplayer);
    EXPECT_EQ(decision.setup_only, c.setup_only);
    EXPECT_EQ(decision.show_dialog, c.show_dialog);
}

INSTANTIATE_TEST_SUITE_P(
    Table, StartOptionsTest,
    ::testing::Values(
        OptionCase{R"("C:\Games\Corvane.exe" -ip "1.2.3.4" -name "Bob")",
                   {{"startup", "connect"}, {"ip", "1.2.3.4"}, {"player_name", "Bob"}, {"password", ""}}, {},
                   true, true, false, false},
        // An unquoted value is not taken, yet the option counts.
        OptionCase{R"("Corvane" -name Bob)", {{"player_name", ""}}, {}, true, false, false, false},
        // Without the quoted program path nothing is read, not even -setup.
        OptionCase{R"(Corvane -setup -name "Bob")", {{"player_name", ""}}, {}, false, false, false, false},
        // "host" sorts before "ip": the connect wins.
        OptionCase{R"("Corvane" -ip "5.6.7.8" -host)", {{"startup", "connect"}, {"ip", "5.6.7.8"}}, {}, true, true,
                   false, false},
        OptionCase{R"("Corvane" -host "ignored")", {{"startup", "host"}, {"ip", ""}}, {}, true, true, false, false},
        OptionCase{R"("Corvane" -mode "3 Teams")", {{"gametype", "team"}}, {{"teams", 3}}, true, false, false, false},
        OptionCase{R"("Corvane" -mode "6 Teams")", {{"gametype", "team"}}, {{"teams", 6}}, true, false, false, false},
        OptionCase{R"("Corvane" -mode "Free For All")", {{"gametype", "deathmatch"}}, {{"teams", 0}}, true, false,
                   false, false},
        // An unknown mode stores nothing but is still saved.
        OptionCase{R"("Corvane" -mode "7 Teams")", {{"gametype", ""}}, {{"teams", 0}}, true, false, false, false},
        OptionCase{R"("Corvane" -name "First" -name "Second")", {{"player_name", "First"}}, {}, true, false, false,
                   false},
        OptionCase{R"("Corvane" -servername "Den" -password "pw" -max_players "8" -radar_range "300")",
                   {{"host_name", "Den"}, {"password", "pw"}, {"max_players", "8"}, {"radar_range", "300"}}, {}, true,
                   false, false, false},
        OptionCase{R"("Corvane" -setuponly)", {}, {}, false, false, true, true},
        OptionCase{R"("Corvane" - "x" -setup)", {}, {}, false, false, false, true},
        // A text that ends inside an open quote or an option name is read to its end.
        OptionCase{R"("Corvane" -name "Bo)", {{"player_name", "Bo"}}, {}, true, false, false, false},
        OptionCase{R"("Corvane" -setu)", {}, {}, false, false, false, false},
        OptionCase{R"("Corvane -setup)", {}, {}, false, false, false, false},
        OptionCase{R"("Corvane" -)", {}, {}, false, false, false, false}));

TEST(StartOptions, FirstOccurrenceOfANameWinsAndValuesKeepTheirBlanks)
{
    const StartOptions options = read_start_options(R"("x"   -mapcycle  "a b , c"-radar "on" -mapcycle "z")");
    ASSERT_EQ(options.size(), 2u);
    EXPECT_EQ(options.at("mapcycle"), "a b , c");
    EXPECT_EQ(options.at("radar"), "on");
}

// The program's arguments as a shell passes them, the text the program
// rebuilds from them, and the start options read back from that text (a
// quoted stray argument may read as an unknown name, which nothing acts on).
TEST(CommandLine, ArgumentsBecomeTheWindowsStyleTextAndOnlyOptionNamesStayBare)
{
    const struct {
        std::vector<const char*> argv;
        const char* text;
        StartOptions options;
    } cases[] = {
        {{"/opt/corvane/Corvane", "-ip", "1.2.3.4", "-name", "Bob Smith", "-setuponly"},
         R"("/opt/corvane/Corvane" -ip "1.2.3.4" -name "Bob Smith" -setuponly)",
         {{"ip", "1.2.3.4"}, {"name", "Bob Smith"}, {"setuponly", ""}}},
        // A value that begins with a dash is still the value.
        {{"C", "-host", "-password", "-dashpw"}, R"("C" -host -password "-dashpw")",
         {{"host", ""}, {"password", "-dashpw"}}},
        {{"C", "-host", "-name", "x"}, R"("C" -host -name "x")", {{"host", ""}, {"name", "x"}}},
        // An option's name after an option is that option, not its value.
        {{"C", "-password", "-host"}, R"("C" -password -host)", {{"password", ""}, {"host", ""}}},
        // A lone dash is no option; after one it is the value.
        {{"C", "-", "-name", "-", "-setup"}, R"("C" "-" -name "-" -setup)", {{"name", "-"}, {"setup", ""}}},
        {{"C", "", "-password", "", "-host"}, R"("C" "" -password "" -host)", {{"password", ""}, {"host", ""}}},
        // Every option's name stays bare: none becomes the value of the one before.
        {{"C", "-setuponly", "-setup", "-ip", "i", "-host", "-name", "n", "-servername", "s", "-password", "p",
          "-max_players", "8", "-floglimit", "5", "-timelimit", "2", "-mapcycle", "m", "-allowed_cars", "c",
          "-allowed_weapons", "w", "-radar", "on", "-radar_range", "300", "-mode", "Free For All"},
         R"("C" -setuponly -setup -ip "i" -host -name "n" -servername "s" -password "p" -max_players "8")"
         R"( -floglimit "5" -timelimit "2" -mapcycle "m" -allowed_cars "c" -allowed_weapons "w" -radar "on")"
         R"( -radar_range "300" -mode "Free For All")",
         {{"setuponly", ""}, {"setup", ""}, {"ip", "i"}, {"host", ""}, {"name", "n"}, {"servername", "s"},
          {"password", "p"}, {"max_players", "8"}, {"floglimit", "5"}, {"timelimit", "2"}, {"mapcycle", "m"},
          {"allowed_cars", "c"}, {"allowed_weapons", "w"}, {"radar", "on"}, {"radar_range", "300"},
          {"mode", "Free For All"}}},
    };
    for (const auto& c : cases) {
        const std::string text = win32::command_line(int(c.argv.size()), c.argv.data(), is_start_option_name);
        EXPECT_EQ(text, c.text);
        StartOptions options = read_start_options(text);
        std::erase_if(options, [](const auto& option) { return !is_start_option_name(option.first); });
        EXPECT_EQ(options, c.options) << text;
    }
}

// A double quote would end the value early and let the rest pass for options.
TEST(CommandLine, AnArgumentHoldingADoubleQuoteIsRefusedByName)
{
    for (const char* argument : {"a\"b", "x\" -password \"zz", "\"", "-\"host"}) {
        SCOPED_TRACE(argument);
        const std::vector<const char*> argv{"C", "-servername", argument, "-host"};
        try {
            win32::command_line(int(argv.size()), argv.data(), is_start_option_name);
            ADD_FAILURE() << "accepted";
        } catch (const std::invalid_argument& refused) {
            EXPECT_NE(std::string(refused.what()).find(std::string("'") + argument + "'"), std::string::npos)
                << refused.what();
        }
    }
}

}  // namespace

namespace {

// The start-up's reasons for the settings dialog, in their order: each later
// check is asked only when the earlier ones would let the dialog be skipped.
TEST(StartDialogCause, TheFirstFailingCheckNamesTheCauseAndLaterChecksAreNotAsked)
{
    const struct {
        bool has_settings, accepted;
        const char* choice;
        bool shift;
        DialogCause cause;
        int accept_calls, shift_calls;
        const char* line_part;
    } cases[] = {
        {false, true, "no", false, DialogCause::no_stored_settings, 0, 0, "no stored \"d3d_options\""},
        {true, false, "no", true, DialogCause::settings_refused, 1, 0, "do not fit this display"},
        {true, true, "yes", true, DialogCause::display_choice, 1, 0, "\"display_d3d_options\" is \"yes\""},
        {true, true, "", false, DialogCause::display_choice, 1, 0, "is \"\", not \"no\""},
        {true, true, "no", true, DialogCause::shift_held, 1, 1, "Shift was held"},
        {true, true, "no", false, DialogCause::none, 1, 1, nullptr},
    };
    for (const auto& c : cases) {
        int accept_calls = 0, shift_calls = 0;
        const DialogCause cause = stored_settings_dialog_cause(
            c.has_settings, [&] { ++accept_calls; return c.accepted; }, c.choice,
            [&] { ++shift_calls; return c.shift; });
        EXPECT_EQ(cause, c.cause) << c.choice;
        EXPECT_EQ(accept_calls, c.accept_calls) << c.choice;
        // Reading Shift clears its pressed state: only the last check may read it.
        EXPECT_EQ(shift_calls, c.shift_calls) << c.choice;
        const std::string line = dialog_cause_line(cause, c.choice);
        if (c.line_part == nullptr) {
            EXPECT_EQ(line, "");
        } else {
            EXPECT_EQ(line.rfind("Settings dialog shown at start: ", 0), 0u) << line;
            EXPECT_NE(line.find(c.line_part), std::string::npos) << line;
            EXPECT_EQ(line.back(), '\n');
        }
    }
    EXPECT_NE(dialog_cause_line(DialogCause::start_option, "no").find("-setup"), std::string::npos);
}

}  // namespace
