#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/win32/registry_store.h"
#include "tests/support/temp_folder.h"
#include "tests/updater/package_writer.h"
#include "updater/updater_texts.h"

extern char** environ;

namespace updater {
namespace {

namespace fs = std::filesystem;

struct ProgramRun {
    int exit_code = -1;
    std::string output;
};

// Runs a program in the terminal mode (no display), with the registry store in
// `registry`, standard input empty and standard output captured.
ProgramRun run_program(const std::vector<std::string>& arguments, const fs::path& registry, const fs::path& output)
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
    ProgramRun run;
    if (spawned != 0) {
        ADD_FAILURE() << "cannot start " << arguments[0] << ": " << std::strerror(spawned);
        return run;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.output = test::read_file(output);
    return run;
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
    {
        win32::RegistryStore store(registry_folder.string());
        store.create_key(win32::HKEY_LOCAL_MACHINE, kKey);
        store.set_value(win32::HKEY_LOCAL_MACHINE, kKey, "ProgramPath", win32::RegistryValue::string(game.string()));
        store.set_value(win32::HKEY_LOCAL_MACHINE, kKey, "ProgramName", win32::RegistryValue::string("Corvane"));
        store.set_value(win32::HKEY_LOCAL_MACHINE, kKey, "PatchLevel", win32::RegistryValue::dword(1));
    }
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
    EXPECT_EQ(cancelled.exit_code, 0);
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

}  // namespace
}  // namespace updater
