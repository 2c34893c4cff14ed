// The first start as a new player has it: an empty registry, the settings
// dialog's defaults (full screen at the display's size) accepted, the main menu,
// and the quit chord. Once on an X display of its own (a virtual X server that
// the check starts, so it always runs) and once off screen. And a player's run
// keeps the debugger output off standard error.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <thread>

#include "tests/e2e/checks.h"
#include "tests/e2e/game_run.h"

namespace {

using e2e::GameRun;
using e2e::RunResult;
using namespace std::chrono_literals;

// After the main menu is up: left Alt (56) and F4 (62) together.
constexpr char kFirstStartQuitChord[] = "1.0 key_down 56\n1.1 key_down 62\n1.2 key_up 62\n1.3 key_up 56\n";

// A virtual X server (Xvfb, 1280 x 1024 in 24-bit colour) on a display number it
// picks itself among the free ones, ended with the check.
class VirtualDisplay {
public:
    VirtualDisplay()
    {
        int numbers[2];
        if (pipe(numbers) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            setpgid(0, 0);
            close(numbers[0]);
            const int null = open("/dev/null", O_RDWR);
            dup2(null, STDIN_FILENO);
            dup2(null, STDOUT_FILENO);
            dup2(null, STDERR_FILENO);
            const std::string fd = std::to_string(numbers[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        close(numbers[1]);
        if (pid_ < 0) {
            close(numbers[0]);
            return;
        }
        // The server writes its display number once it takes connections.
        std::string text;
        char buffer[16];
        for (ssize_t got; (got = read(numbers[0], buffer, sizeof buffer)) > 0;) {
            text.append(buffer, std::size_t(got));
            if (text.find('\n') != std::string::npos) break;
        }
        close(numbers[0]);
        if (!text.empty() && text.find_first_not_of("0123456789\n") == std::string::npos)
            display_ = ":" + text.substr(0, text.find('\n'));
    }
    ~VirtualDisplay()
    {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        int status = 0;
        waitpid(pid_, &status, 0);
    }
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    // ":N", or empty when the server did not start.
    const std::string& display() const { return display_; }

private:
    pid_t pid_ = -1;
    std::string display_;
};

// The values of the game's key in the run's registry file, by name.
std::map<std::string, std::string> stored_values(const GameRun& run)
{
    std::map<std::string, std::string> values;
    std::ifstream file(run.registry_folder() / "HKEY_CURRENT_USER.reg");
    const std::regex value_line("^\"([^\"]+)\"=\"([^\"]*)\"\r?$");
    bool in_key = false;
    for (std::string line; std::getline(file, line);) {
        if (!line.empty() && line.front() == '[') in_key = line.find("Software\\Pelk\\Corvane]") != std::string::npos;
        std::smatch match;
        if (in_key && std::regex_match(line, match, value_line)) values[match[1]] = match[2];
    }
    return values;
}

// One first start: empty registry, the dialog answered "ok" (its defaults), the
// quit chord once the main menu is up.
RunResult first_start(const GameRun& run, std::map<std::string, std::string> environment)
{
    run.write("quit.inp", kFirstStartQuitChord);
    environment["CORVANE_UI_ANSWERS"] = "ok";
    environment["CORVANE_INPUT_PLAYBACK"] = run.file("quit.inp").string();
    return run.run({}, environment, 120s);
}

void expect_first_start(const GameRun& run, const RunResult& result)
{
    e2e::expect_clean_exit(result, 0);
    EXPECT_NE(result.find("Settings dialog shown at start: no stored \"d3d_options\""), nullptr) << result.transcript();
    const e2e::LogLine* menu = result.find("Menu: main");
    ASSERT_NE(menu, nullptr) << result.transcript();
    // The stored start: the device's settings and the dialog's choices.
    const auto values = stored_values(run);
    EXPECT_EQ(values.count("d3d_options"), 1u) << run.registry_folder();
    EXPECT_EQ(values.count("aspect_id"), 1u) << run.registry_folder();
    EXPECT_EQ(values.count("display_d3d_options"), 1u) << run.registry_folder();
}

TEST(FirstStart, OnAnXDisplayTheDialogsDefaultsGoFullScreenToTheMainMenuAndTheQuitChordEndsIt)
{
    const VirtualDisplay screen;
    ASSERT_FALSE(screen.display().empty()) << "Xvfb did not start (scripts/install-deps installs it)";
    GameRun run("first_start_x11");
    const RunResult result = first_start(run, {{"DISPLAY", screen.display()}, {"SDL_VIDEODRIVER", "x11"}});
    expect_first_start(run, result);
    // The dialog was a window the display showed, and the scripted "ok" came after.
    const e2e::LogLine* shown = result.find("Settings dialog: window on screen");
    ASSERT_NE(shown, nullptr) << result.transcript();
    EXPECT_EQ(result.find("showing it again"), nullptr) << result.transcript();
    const e2e::LogLine* main_window = result.find("Main window shown");
    ASSERT_NE(main_window, nullptr) << result.transcript();
    EXPECT_LT(shown->seconds, main_window->seconds);
}

TEST(FirstStart, OffScreenTheDialogsDefaultsReachTheMainMenuAndTheQuitChordEndsIt)
{
    GameRun run("first_start_offscreen");
    expect_first_start(run, first_start(run, {}));
}

// The names of the pickup types (the "name" attributes of pickups.xml).
std::set<std::string> pickup_names(const GameRun& run)
{
    const std::string pickups = e2e::read_file(run.file("data/pickups/pickups.xml"));
    std::set<std::string> names;
    const std::regex name("<pickup name=\"([^\"]+)\"");
    for (auto it = std::sregex_iterator(pickups.begin(), pickups.end(), name); it != std::sregex_iterator(); ++it)
        names.insert((*it)[1]);
    return names;
}

TEST(DebuggerOutput, APlayersRunWithoutItWritesNoneOfTheMapsDebuggerLines)
{
    // sandpit in single player, the quit chord after 15 s of play.
    GameRun run("debugger_output_off", "sp_quit");
    const std::set<std::string> pickups = pickup_names(run);
    ASSERT_FALSE(pickups.empty());
    run.seed({"game", "1.000000", "fullscreen"});
    const RunResult result =
        run.run({}, {{"CORVANE_DEBUG_OUTPUT", "0"}, {"CORVANE_INPUT_PLAYBACK", run.file("sp_quit.inp").string()}}, 150s);
    e2e::expect_clean_exit(result, 0);
    // The map ran, so its load and its orders and pickups had their chance to write.
    const auto probe = e2e::read_profile(run, "probe_map");
    EXPECT_GE(probe->get_float("probe", "time"), 10.0f);
    std::set<std::string> debugger_lines = {"MY TARGET", "ANY TARGET", "SCATTER", "FLEE", "HALT", "FORMATION", ""};
    debugger_lines.insert(pickups.begin(), pickups.end());
    for (const e2e::LogLine& line : result.log)
        EXPECT_EQ(debugger_lines.count(line.text), 0u) << "\"" << line.text << "\"\n" << result.transcript();
    EXPECT_EQ(result.find("Menu: main"), nullptr) << result.transcript();
}

}  // namespace
