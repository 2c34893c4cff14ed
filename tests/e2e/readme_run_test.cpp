// The README's run command, read from the README itself so the two cannot
// drift apart, starts the game on the built data: the main menu comes up over
// its backdrop and the quit chord ends the program cleanly.

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>

#include "tests/e2e/game_run.h"
#include "tests/e2e/picture.h"

namespace {

// The README's command for running the game from a copy of the built data.
std::string readme_run_command()
{
    const std::string readme = e2e::read_file(CORVANE_README);
    std::smatch match;
    const std::regex command("`(cp -r build/gamedata [^`]*build/Corvane)`");
    if (!std::regex_search(readme, match, command)) return {};
    return match[1];
}

// Replaces every occurrence of `from` in `text`; false when there is none.
bool replace_all(std::string& text, const std::string& from, const std::string& to)
{
    bool found = false;
    for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
        found = true;
    }
    return found;
}

TEST(ReadmeRunCommand, StartsTheMainMenuOverItsBackdropAndQuitsCleanly)
{
    std::string command = readme_run_command();
    ASSERT_FALSE(command.empty()) << "the README names no run command";
    // The command as a developer types it, with this build's paths and a
    // scratch folder in place of the README's placeholders.
    e2e::GameRun run("readme_run");
    const std::filesystem::path copy = run.folder() / "run";
    ASSERT_TRUE(replace_all(command, "<path>/build/Corvane", CORVANE_PROGRAM)) << command;
    ASSERT_TRUE(replace_all(command, "build/gamedata", CORVANE_GAMEDATA_DIR)) << command;
    ASSERT_TRUE(replace_all(command, "/tmp/run", copy.string())) << command;

    run.seed({"game", "1.000000", "fullscreen"});
    // After the first menu line: the screenshot key, then left Alt + F4.
    run.write("playback.inp", "1.0 key_down 183\n1.1 key_up 183\n1.5 key_down 56\n1.6 key_down 62\n"
                              "1.7 key_up 62\n1.8 key_up 56\n");
    const e2e::RunResult result = run.run_program("/bin/sh", {"-c", command}, {},
                                                  {{"CORVANE_INPUT_PLAYBACK", run.file("playback.inp").string()}});
    EXPECT_FALSE(result.timed_out) << result.transcript();
    EXPECT_EQ(result.signal, 0) << result.transcript();
    EXPECT_EQ(result.exit_code, 0) << result.transcript();
    EXPECT_TRUE(result.box_lines().empty()) << result.transcript();
    ASSERT_NE(result.find("Menu: main"), nullptr) << result.transcript();

    const e2e::Picture shot = e2e::read_picture(copy / "dump/shot0000.tga");
    for (const auto& [x, y] : {std::pair{0.5, 0.62}, std::pair{0.03, 0.97}, std::pair{0.97, 0.03}})
        EXPECT_TRUE(shot.near(x, y, {32, 64, 128}, 3)) << x << ", " << y;
}

}  // namespace
