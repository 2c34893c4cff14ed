// The game and its updater as a new user meets them: an installation made by
// scripts/install-game as the README says, updated by KX_FIXUP with the build's
// data package; the updater's exit statuses, its lock on the program folder and
// its recovery of a cut install; and the failures that name the file at fault.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/win32/registry_store.h"
#include "tests/e2e/checks.h"
#include "tests/e2e/game_run.h"

namespace {

namespace fs = std::filesystem;
using e2e::GameRun;
using e2e::kGameKey;
using e2e::RunResult;

constexpr char kInstalledText[] = "Обновление успешно установлено!";
const fs::path kProjectRoot = fs::path(CORVANE_README).parent_path();
const fs::path kBuildFolder = fs::path(CORVANE_PROGRAM).parent_path();
const fs::path kUpdaterSources = fs::path(CORVANE_FIXTURES_DIR) / "updater";
// The debug output, where the lines naming a file at fault go.
const std::map<std::string, std::string> kDebugOutput = {{"CORVANE_DEBUG_OUTPUT", "1"}};

fs::path built_package(const std::string& name) { return fs::path(CORVANE_PACKAGES_DIR) / name; }

std::map<std::string, std::string> tree_of(const fs::path& folder)
{
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        const std::string name = fs::relative(entry.path(), folder).generic_string();
        files[name] = entry.is_directory() ? "<folder>" : e2e::read_file(entry.path());
    }
    return files;
}

std::optional<win32::RegistryValue> stored(const GameRun& run, win32::RegistryRoot root, const std::string& name)
{
    const win32::RegistryStore store(run.registry_folder().string());
    return store.value(root, kGameKey, name);
}

// The index of the first line containing `text`, or -1.
int line_index(const RunResult& result, const std::string& text)
{
    for (std::size_t i = 0; i < result.log.size(); ++i)
        if (result.log[i].text.find(text) != std::string::npos) return static_cast<int>(i);
    return -1;
}

// A program started in the run's folder whose standard input stays open until
// it is given its answer, so that it can be held at a question while other
// programs run. Its output is read as it comes; the destructor ends it.
class HeldProgram {
public:
    HeldProgram(const GameRun& run, const fs::path& program, const std::vector<std::string>& arguments)
    {
        int output[2], input[2];
        if (pipe2(output, O_CLOEXEC) != 0 || pipe2(input, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
        pid_ = fork();
        if (pid_ < 0) throw std::runtime_error("fork failed");
        if (pid_ == 0) {
            setpgid(0, 0);
            dup2(output[1], STDOUT_FILENO);
            dup2(output[1], STDERR_FILENO);
            dup2(input[0], STDIN_FILENO);
            if (chdir(run.folder().c_str()) != 0) _exit(126);
            unsetenv("DISPLAY");
            unsetenv("WAYLAND_DISPLAY");
            setenv("CORVANE_REGISTRY_DIR", run.registry_folder().c_str(), 1);
            std::vector<std::string> copies{program.string()};
            copies.insert(copies.end(), arguments.begin(), arguments.end());
            std::vector<char*> argv;
            for (std::string& argument : copies) argv.push_back(argument.data());
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            _exit(127);
        }
        close(output[1]);
        close(input[0]);
        output_ = output[0];
        input_ = input[1];
    }
    ~HeldProgram()
    {
        if (pid_ > 0 && !reaped_) {
            kill(-pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (output_ >= 0) close(output_);
        if (input_ >= 0) close(input_);
    }
    HeldProgram(const HeldProgram&) = delete;
    HeldProgram& operator=(const HeldProgram&) = delete;

    // Reads its output until `text` has come (true), or the output ends or
    // `limit` passes (false).
    bool wait_for(const std::string& text, std::chrono::seconds limit = std::chrono::seconds(60))
    {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (output_text_.find(text) == std::string::npos) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) return false;
            pollfd ready{output_, POLLIN, 0};
            const int polled = poll(&ready, 1, static_cast<int>(left.count()));
            if (polled < 0 && errno == EINTR) continue;
            if (polled <= 0) continue;
            char buffer[4096];
            const ssize_t got = read(output_, buffer, sizeof buffer);
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) return false;
            output_text_.append(buffer, static_cast<std::size_t>(got));
        }
        return true;
    }

    // Writes `answer` to its input, closes the input and waits for its end (at
    // most `limit`); its exit status, or -1 when it did not exit by itself.
    int answer_and_wait(const std::string& answer, std::chrono::seconds limit = std::chrono::seconds(60))
    {
        if (write(input_, answer.data(), answer.size()) != static_cast<ssize_t>(answer.size())) return -1;
        close(input_);
        input_ = -1;
        wait_for("\x01 never written", limit);  // reads everything up to the end of its output
        int status = 0;
        const auto deadline = std::chrono::steady_clock::now() + limit;
        for (;;) {
            const pid_t done = waitpid(pid_, &status, WNOHANG);
            if (done == pid_) break;
            if (std::chrono::steady_clock::now() > deadline) return -1;
            usleep(20000);
        }
        reaped_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    const std::string& output() const { return output_text_; }

private:
    pid_t pid_ = -1;
    int output_ = -1;
    int input_ = -1;
    bool reaped_ = false;
    std::string output_text_;
};

// A copy of the built game with a stand-in program and a file the test
// packages remove, recorded in HKLM as scripts/install-game records it.
class UpdaterOnAGame : public ::testing::Test {
protected:
    void make_game(const std::string& check, bool registered = true)
    {
        run_ = std::make_unique<GameRun>(check);
        run_->write("Corvane", "#!/bin/sh\necho \"Corvane\"\n");
        run_->write("data/d3d/old.txt", "old notes\n");
        if (registered) {
            run_->seed({"set", "HKLM", kGameKey, "ProgramPath", run_->folder().string()});
            run_->seed({"set", "HKLM", kGameKey, "ProgramName", "Corvane"});
        }
    }

    RunResult updater(const std::vector<std::string>& arguments, const std::string& input = {},
                      const std::map<std::string, std::string>& environment = {}) const
    {
        const RunResult result = run_->run_program(KX_FIXUP_PROGRAM, arguments, input, environment);
        EXPECT_FALSE(result.timed_out) << result.transcript();
        return result;
    }

    std::unique_ptr<GameRun> run_;
};

// The README's installation, played once, updated with the build's data
// package, then played again with the new screen aspect.
TEST(Installation, MadeAsTheReadmeSaysIsFoundByTheUpdaterAndTakesTheDataPackage)
{
    GameRun run("installation");
    const fs::path folder = run.folder();
    // A new user's registry: nothing recorded yet.
    ASSERT_TRUE(fs::is_empty(run.registry_folder()));
    const RunResult installed = run.run_program(kProjectRoot / "scripts" / "install-game", {folder.string()}, {},
                                                {{"CORVANE_BUILD", kBuildFolder.string()}});
    ASSERT_EQ(installed.exit_code, 0) << installed.transcript();
    EXPECT_EQ(stored(run, win32::HKEY_LOCAL_MACHINE, "ProgramPath"), win32::RegistryValue::string(folder.string()));
    EXPECT_EQ(stored(run, win32::HKEY_LOCAL_MACHINE, "ProgramName"), win32::RegistryValue::string("Corvane"));
    const std::string program = e2e::read_file(CORVANE_PROGRAM);
    ASSERT_EQ(e2e::read_file(folder / "Corvane"), program);

    // Played once from the installation: the first-run settings dialog taken
    // as it comes, the main menu, the quit chord.
    run.write("playback.inp", "1.0 key_down 56\n1.1 key_down 62\n1.2 key_up 62\n1.3 key_up 56\n");
    const RunResult played = run.run_program(folder / "Corvane", {}, {},
                                             {{"CORVANE_UI_ANSWERS", "ok"},
                                              {"CORVANE_DEBUG_OUTPUT", "1"},  // for "Menu: main"
                                              {"CORVANE_INPUT_PLAYBACK", run.file("playback.inp").string()}});
    e2e::expect_clean_exit(played, 0, "first game");
    EXPECT_NE(played.find("Menu: main"), nullptr) << played.transcript();

    const RunResult updated = run.run_program(KX_FIXUP_PROGRAM, {built_package("patch2_data.pak").string()});
    EXPECT_EQ(updated.exit_code, 0) << updated.transcript();
    EXPECT_NE(updated.find(kInstalledText), nullptr) << updated.transcript();
    EXPECT_EQ(e2e::read_file(folder / "data/notes/readme.txt"), e2e::read_file(kUpdaterSources / "readme.txt"));
    EXPECT_EQ(e2e::read_file(folder / "data/d3d/config.xml"), e2e::read_file(kUpdaterSources / "config.xml"));
    EXPECT_EQ(e2e::read_file(folder / "Corvane"), program) << "a data package leaves the program as it is";
    EXPECT_EQ(stored(run, win32::HKEY_LOCAL_MACHINE, "PatchLevel"), win32::RegistryValue::dword(2));
    for (const char* leftover : {"KX_FIXUP.journal", "KX_FIXUP.staging", "KX_FIXUP.lock"})
        EXPECT_FALSE(fs::exists(folder / leftover)) << leftover;

    // Played again: the settings dialog offers the fourth aspect, 5:4.
    const RunResult setup =
        run.run_program(folder / "Corvane", {"-setuponly"}, {}, {{"CORVANE_UI_ANSWERS", "aspect:3,ok"}});
    e2e::expect_clean_exit(setup, 0, "settings");
    EXPECT_EQ(stored(run, win32::HKEY_CURRENT_USER, "aspect_id"), win32::RegistryValue::string("3"));
    EXPECT_EQ(stored(run, win32::HKEY_CURRENT_USER, "aspect_width"), win32::RegistryValue::string("0.937500"));
}

TEST_F(UpdaterOnAGame, EachFailureEndsWithItsOwnExitStatusAndChangesNothing)
{
    make_game("updater_statuses", false);
    const auto before = tree_of(run_->folder());
    const fs::path stub = built_package("test_patch2_stub_msg.pak");

    // No game recorded: not found.
    const RunResult not_installed = updater({stub.string()});
    EXPECT_EQ(not_installed.exit_code, 2) << not_installed.transcript();
    EXPECT_NE(not_installed.find("Оригинальная программа не найдена"), nullptr) << not_installed.transcript();

    run_->seed({"set", "HKLM", kGameKey, "ProgramPath", run_->folder().string()});
    run_->seed({"set", "HKLM", kGameKey, "ProgramName", "Corvane"});
    const RunResult missing = updater({run_->file("../no_such.pak").string()});
    EXPECT_EQ(missing.exit_code, 1) << missing.transcript();
    EXPECT_NE(missing.find("Usage: KX_FIXUP.EXE"), nullptr) << missing.transcript();

    std::string bytes = e2e::read_file(stub);
    bytes[20] = static_cast<char>(0xFF);  // a table offset far beyond the end
    bytes[21] = static_cast<char>(0xFF);
    run_->write("../damaged.pak", bytes);
    const RunResult damaged = updater({run_->file("../damaged.pak").string()});
    EXPECT_EQ(damaged.exit_code, 1) << damaged.transcript();

    const RunResult cancelled = updater({stub.string()}, "cancel\n");
    EXPECT_EQ(cancelled.exit_code, 4) << cancelled.transcript();
    EXPECT_NE(cancelled.find("[Corvane] Install patch 2 of Corvane?"), nullptr) << cancelled.transcript();

    EXPECT_EQ(tree_of(run_->folder()), before);
    EXPECT_EQ(stored(*run_, win32::HKEY_LOCAL_MACHINE, "PatchLevel"), std::nullopt);
}

TEST_F(UpdaterOnAGame, ASecondUpdaterOnTheSameFolderExitsSixWhileTheFirstWaitsAtItsQuestion)
{
    make_game("updater_lock");
    HeldProgram first(*run_, KX_FIXUP_PROGRAM, {built_package("test_patch2_stub_msg.pak").string()});
    ASSERT_TRUE(first.wait_for("Install patch 2 of Corvane?")) << first.output();

    const auto held = tree_of(run_->folder());
    const RunResult second = updater({built_package("patch2_data.pak").string()}, "ok\n");
    EXPECT_EQ(second.exit_code, 6) << second.transcript();
    EXPECT_EQ(tree_of(run_->folder()), held) << "the second changed the folder";

    EXPECT_EQ(first.answer_and_wait("ok\n"), 0) << first.output();
    EXPECT_NE(first.output().find(kInstalledText), std::string::npos) << first.output();
    EXPECT_EQ(e2e::read_file(run_->file("Corvane")), e2e::read_file(kUpdaterSources / "program_stub"));
    EXPECT_FALSE(fs::exists(run_->file("KX_FIXUP.lock")));
}

// Killed after its third file operation (a file staged, no journal yet: undone)
// and after its 13th (journal written, moves half done: finished).
TEST_F(UpdaterOnAGame, AnInstallKilledMidwayIsSettledByTheNextStartWithAnotherPackageForTheGame)
{
    for (const char* stop_after : {"3", "13"}) {
        SCOPED_TRACE(std::string("killed after operation ") + stop_after);
        make_game(std::string("updater_killed_") + stop_after);
        const auto before = tree_of(run_->folder());
        const RunResult killed = run_->run_program(KX_FIXUP_PROGRAM, {built_package("test_patch2_stub.pak").string()},
                                                   {}, {{"KX_FIXUP_STOP_AFTER", stop_after}});
        ASSERT_EQ(killed.signal, SIGKILL) << killed.transcript();

        // A start without a package leaves the folder alone.
        const auto cut = tree_of(run_->folder());
        EXPECT_EQ(updater({}).exit_code, 1);
        EXPECT_EQ(tree_of(run_->folder()), cut);

        // Another package for the same game settles the cut install before its
        // own work: the game is wholly old (then the data package installs) or
        // wholly patched (then its level question comes, answered Cancel).
        const RunResult next = updater({built_package("patch2_data.pak").string()}, "cancel\n");
        const auto after = tree_of(run_->folder());
        for (const char* leftover : {"KX_FIXUP.journal", "KX_FIXUP.staging", "KX_FIXUP.lock"})
            EXPECT_EQ(after.count(leftover), 0u) << leftover << next.transcript();
        if (std::string(stop_after) == "3") {
            EXPECT_EQ(next.exit_code, 0) << next.transcript();
            auto expected = before;
            expected["data/notes"] = "<folder>";
            expected["data/notes/readme.txt"] = e2e::read_file(kUpdaterSources / "readme.txt");
            expected["data/d3d/config.xml"] = e2e::read_file(kUpdaterSources / "config.xml");
            EXPECT_EQ(after, expected) << "undone, then the data package" << next.transcript();
        } else {
            EXPECT_EQ(next.exit_code, 4) << next.transcript();
            EXPECT_NE(next.find("OK / Cancel"), nullptr) << next.transcript();
            EXPECT_EQ(after.at("Corvane"), e2e::read_file(kUpdaterSources / "program_stub")) << "finished";
            EXPECT_EQ(after.count("data/d3d/old.txt"), 0u);
            EXPECT_EQ(after.count("data/d3d/old.txt.bak"), 0u);
        }
        EXPECT_EQ(stored(*run_, win32::HKEY_LOCAL_MACHINE, "PatchLevel"), win32::RegistryValue::dword(2));
    }
}

TEST_F(UpdaterOnAGame, ADamagedRegistryStoreIsNamedAndNeverRewrittenByTheGameOrTheUpdater)
{
    make_game("damaged_registry");
    run_->seed({"game"});
    // One value line of each root's file cut short, as a failed disk write might leave it.
    std::map<fs::path, std::string> damaged;
    for (const char* root : {"HKEY_CURRENT_USER.reg", "HKEY_LOCAL_MACHINE.reg"}) {
        const fs::path file = run_->registry_folder() / root;
        damaged[file] = e2e::read_file(file) + "\"broken\"=dword:12\n";
        run_->write("../registry/" + std::string(root), damaged[file]);
    }
    const fs::path user_file = run_->registry_folder() / "HKEY_CURRENT_USER.reg";
    const fs::path machine_file = run_->registry_folder() / "HKEY_LOCAL_MACHINE.reg";

    // The game reads its settings from the user's file: the box of a key it cannot open.
    const RunResult game = run_->run({}, kDebugOutput);
    EXPECT_FALSE(game.timed_out) << game.transcript();
    const auto boxes = game.box_lines();
    ASSERT_EQ(boxes.size(), 1u) << game.transcript();
    EXPECT_NE(boxes[0].find("Registry: Error creating/opening key"), std::string::npos) << boxes[0];
    const int named = line_index(game, "Registry: cannot parse " + user_file.string() + ": line ");
    EXPECT_GE(named, 0) << game.transcript();
    EXPECT_LT(named, line_index(game, "MessageBox[")) << "the line comes before the box";

    // The updater reads the machine's file: the game is not found.
    const RunResult update = updater({built_package("patch2_data.pak").string()}, {}, kDebugOutput);
    EXPECT_EQ(update.exit_code, 2) << update.transcript();
    EXPECT_NE(update.find("Registry: cannot parse " + machine_file.string() + ": line "), nullptr)
        << update.transcript();
    for (const auto& [file, bytes] : damaged) EXPECT_EQ(e2e::read_file(file), bytes) << file;
}

TEST(FileFailures, ADamagedModelIsNamedBeforeItsBox)
{
    GameRun run("damaged_model");
    run.seed({"game"});
    std::string model = e2e::read_file(run.file("data/menu/main/main.quorin"));
    ASSERT_GT(model.size(), 64u);
    model.resize(model.size() / 2);  // cut off in the middle of an object
    run.write("data/menu/main/main.quorin", model);

    const RunResult result = run.run({}, kDebugOutput);
    EXPECT_FALSE(result.timed_out) << result.transcript();
    EXPECT_EQ(result.signal, 0) << result.transcript();
    const int named = line_index(result, "ObjectDatabase: cannot load the model file main\\main.quorin: ");
    ASSERT_GE(named, 0) << result.transcript();
    const int box = line_index(result, "MessageBox[");
    ASSERT_GE(box, 0) << result.transcript();
    EXPECT_LT(named, box);
    // The box says what the failure says, no more.
    const std::string failure = result.log[named].text.substr(result.log[named].text.find(": ", 30) + 2);
    EXPECT_NE(result.log[box].text.find(failure), std::string::npos) << result.transcript();
}

// A menu script that recurses without end: what its own catch sees whole, and
// the box that ends the program a digest of at most 4 KB.
TEST(FileFailures, ARunawayRecursionGivesAShortBoxWhileTheScriptsCatchSeesTheWholeText)
{
    GameRun run("script_recursion");
    run.seed({"game"});
    run.write("data/menu/main/main.qsf",
              "import ScriptDatabase;\n"
              "\n"
              "deep(n) {\n"
              "\tif (n = 100000) { return n; }\n"
              "\treturn deep(n + 1);\n"
              "}\n"
              "\n"
              "init() {\n"
              "\ttry { deep(0); } catch e {\n"
              "\t\tScriptDatabase.set_profile(\"probe_recursion\");\n"
              "\t\tScriptDatabase.set_value(\"caught\", \"text\", e);\n"
              "\t\tScriptDatabase.save();\n"
              "\t}\n"
              "\tdeep(0);\n"
              "}\n");
    const RunResult result = run.run({});
    EXPECT_FALSE(result.timed_out) << result.transcript();
    EXPECT_EQ(result.signal, 0) << result.transcript();
    const auto boxes = result.box_lines();
    ASSERT_FALSE(boxes.empty()) << result.transcript();
    // The box line writes each line break as "\n".
    std::string box = boxes[0].substr(boxes[0].find("]: ") + 3);
    for (std::size_t at; (at = box.find("\\n")) != std::string::npos;) box.replace(at, 2, "\n");
    EXPECT_LE(box.size(), 4096u) << box.substr(0, 300);
    EXPECT_TRUE(box.ends_with("Script recursion too deep"))
        << box.substr(box.size() - std::min<std::size_t>(box.size(), 300));
    EXPECT_NE(box.find(" more) "), std::string::npos) << box.substr(0, 300);

    const auto probe = e2e::read_profile(run, "probe_recursion");
    const std::string caught = probe->get_string("caught", "text");
    EXPECT_GT(caught.size(), 4096u);
    EXPECT_TRUE(caught.ends_with("Script recursion too deep")) << caught.substr(0, 200);
    std::size_t prefixes = 0;
    for (std::size_t at = caught.find("Error on line "); at != std::string::npos;
         at = caught.find("Error on line ", at + 1))
        ++prefixes;
    EXPECT_GT(prefixes, 100u) << "every level's prefix stays in what the script sees";
}

}  // namespace
