#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <string>
#include <vector>

#include "platform/win32/registry_store.h"
#include "tests/support/temp_folder.h"
#include "tests/updater/package_writer.h"
#include "updater/file_transaction.h"
#include "updater/updater_texts.h"

extern char** environ;

namespace updater {
namespace {

namespace fs = std::filesystem;

struct ProgramRun {
    int exit_code = -1;
    std::string output;
};

// Starts a program in the terminal mode (no display), with the registry store in
// `registry`, standard input empty and standard output going to `output`; 0 when
// it cannot start.
pid_t start_program(const std::vector<std::string>& arguments, const fs::path& registry, const fs::path& output)
{
    std::vector<std::string> environment;
    for (char** variable = environ; *variable != nullptr; ++variable) {
        const std::string_view entry(*variable);
        if (entry.rfind("DISPLAY=", 0) == 0 || entry.rfind("WAYLAND_DISPLAY=", 0) == 0 ||
            entry.rfind("CORVANE_REGISTRY_DIR=", 0) == 0)
            continue;
        environment.emplace_back(entry);
    }
    environment.push_back("CORVANE_REGISTRY_DIR=" + registry.string());

    std::vector<char*> argv, envp;
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (const std::string& e : environment) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        ADD_FAILURE() << "cannot start " << arguments[0] << ": " << std::strerror(spawned);
        return 0;
    }
    return pid;
}

// Runs a program as start_program does and waits for its end.
ProgramRun run_program(const std::vector<std::string>& arguments, const fs::path& registry, const fs::path& output)
{
    ProgramRun run;
    const pid_t pid = start_program(arguments, registry, output);
    if (pid == 0) return run;
    int status = 0;
    waitpid(pid, &status, 0);
    run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.output = test::read_file(output);
    return run;
}

// Records a game in `game` at patch level 1 under `key` of the registry store in `registry`.
void register_game(const fs::path& registry, const char* key, const fs::path& game)
{
    win32::RegistryStore store(registry.string());
    store.create_key(win32::HKEY_LOCAL_MACHINE, key);
    store.set_value(win32::HKEY_LOCAL_MACHINE, key, "ProgramPath", win32::RegistryValue::string(game.string()));
    store.set_value(win32::HKEY_LOCAL_MACHINE, key, "ProgramName", win32::RegistryValue::string("Corvane"));
    store.set_value(win32::HKEY_LOCAL_MACHINE, key, "PatchLevel", win32::RegistryValue::dword(1));
}

TEST(EndToEnd, MakeexeBuildsASelfInstallingUpdaterThatInstallsItsPackageWithYes)
{
    const corvane_test::TempFolder root;
    const fs::path tools = root.path() / "my tools";  // a program path with a space in it
    const fs::path game = root.path() / "game";
    const fs::path registry_folder = root.path() / "registry";
    const fs::path output = root.path() / "output.txt";
    fs::create_directories(tools);
    fs::create_directories(game);
    fs::copy_file(KX_FIXUP_PATH, tools / "KX_FIXUP");
    test::write_file(game / "Corvane", "old program");
    fs::permissions(game / "Corvane", fs::perms(0755));

    constexpr char kKey[] = "Software\\Pelk\\Corvane";
    register_game(registry_folder, kKey, game);
    test::PackageWriter()
        .add(":StartupMsg", test::string_list({"Corvane", "\xD3\xF1\xF2\xE0\xED\xEE\xE2\xE8\xF2\xFC?"}))
        .add(":RegistryKeys", test::registry_keys_text(kKey, "ProgramPath", "ProgramName", "PatchLevel", 2))
        .add("Corvane",
             "\x7F"
             "ELF new program",
             true)
        .add("data\\d3d\\nvlinker.dll", "new library", true)
        .write(root.path() / "update.pak");

    const fs::path setup = root.path() / "setup";
    const ProgramRun build =
        run_program({(tools / "KX_FIXUP").string(), (root.path() / "update.pak").string(), setup.string(), "MAKEEXE"},
                    registry_folder, output);
    ASSERT_EQ(build.exit_code, 0) << build.output;
    EXPECT_EQ(fs::file_size(setup), fs::file_size(KX_FIXUP_PATH) + fs::file_size(root.path() / "update.pak") + 8);

    // Without "--yes" and with no answer on standard input the question is cancelled.
    const ProgramRun cancelled = run_program({setup.string()}, registry_folder, output);
    EXPECT_EQ(cancelled.exit_code, 4) << "cancelled at a question";
    EXPECT_NE(cancelled.output.find("[Corvane] Установить?"), std::string::npos) << cancelled.output;
    EXPECT_EQ(test::read_file(game / "Corvane"), "old program");

    const ProgramRun installed = run_program({setup.string(), "--yes"}, registry_folder, output);
    EXPECT_EQ(installed.exit_code, 0);
    EXPECT_NE(installed.output.find("Обновление успешно установлено!\n"), std::string::npos) << installed.output;
    EXPECT_EQ(test::read_file(game / "Corvane"),
              "\x7F"
              "ELF new program");
    EXPECT_EQ(test::read_file(game / "data" / "d3d" / "nvlinker.dll"), "new library");
    EXPECT_NE(fs::status(game / "Corvane").permissions() & fs::perms::owner_exec, fs::perms::none);
    win32::RegistryStore store(registry_folder.string());
    EXPECT_EQ(store.value(win32::HKEY_LOCAL_MACHINE, kKey, "PatchLevel"), win32::RegistryValue::dword(2));

    // The plain program has no package appended to it.
    const ProgramRun plain = run_program({(tools / "KX_FIXUP").string()}, registry_folder, output);
    EXPECT_EQ(plain.output, std::string(texts::kUsage) + "\n");
}

TEST(EndToEnd, AnInstallKilledWhileItRunsIsWholeOldOrWholeNewAfterTheNextStart)
{
    const corvane_test::TempFolder root;
    const fs::path game = root.path() / "game";
    const fs::path registry_folder = root.path() / "registry";
    const fs::path output = root.path() / "output.txt";
    fs::create_directories(game);
    constexpr char kKey[] = "Software\\Pelk\\Corvane";
    register_game(registry_folder, kKey, game);
    // Large entries of bytes that do not compress, so that the install takes a while.
    std::string noise(16 << 20, '\0');
    std::uint32_t state = 12345;
    for (char& c : noise) {
        state = state * 1664525u + 1013904223u;
        c = static_cast<char>(state >> 24);
    }
    const std::string names[] = {"Corvane", "data\\one.pak", "data\\two.pak"};
    test::write_file(game / "Corvane", "old program");
    test::PackageWriter writer;
    writer.add(":StartupMsg", test::string_list({"Corvane", "Install?"}))
        .add(":RegistryKeys", test::registry_keys_text(kKey, "ProgramPath", "ProgramName", "PatchLevel", 2));
    for (std::size_t i = 0; i < std::size(names); ++i) {
        noise[0] = static_cast<char>('0' + i);
        writer.add(names[i], noise);
    }
    writer.write(root.path() / "update.pak");

    const pid_t pid = start_program({KX_FIXUP_PATH, (root.path() / "update.pak").string(), "--yes"}, registry_folder,
                                    output);
    ASSERT_NE(pid, 0);
    // Killed as soon as its staged copies appear, or when it is done already.
    int status = 0;
    while (!fs::exists(game / kWorkFolderName) && waitpid(pid, &status, WNOHANG) == 0) usleep(200);
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);

    // The next start recovers before its question, which the empty input cancels.
    run_program({KX_FIXUP_PATH, (root.path() / "update.pak").string()}, registry_folder, output);
    std::vector<std::string> left;
    for (const auto& item : fs::recursive_directory_iterator(game)) left.push_back(item.path().filename().string());
    std::sort(left.begin(), left.end());
    const win32::RegistryStore store(registry_folder.string());
    const auto level = store.value(win32::HKEY_LOCAL_MACHINE, kKey, "PatchLevel");
    if (test::read_file(game / "Corvane") == "old program") {
        EXPECT_EQ(left, std::vector<std::string>{"Corvane"});
        EXPECT_EQ(level, win32::RegistryValue::dword(1));
    } else {
        EXPECT_EQ(left, (std::vector<std::string>{"Corvane", "data", "one.pak", "two.pak"}));
        EXPECT_EQ(level, win32::RegistryValue::dword(2));
        noise[0] = '1';
        EXPECT_TRUE(test::read_file(game / "data" / "one.pak") == noise);
    }
}

}  // namespace
}  // namespace updater
