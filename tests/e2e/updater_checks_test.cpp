// The updater over the game's own data: the test packages the build made from the
// lists in content/ci/updater/, installed by KX_FIXUP over a copy of the built game
// with a stub program file, then the updated game started. Each check also fails on a crash
// or a hang of the program it runs.

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <memory>
#include <optional>
#include <map>
#include <string>

#include "platform/win32/registry_store.h"
#include "tests/e2e/game_run.h"

namespace {

namespace fs = std::filesystem;
using e2e::GameRun;
using e2e::kGameKey;
using e2e::RunResult;

constexpr char kInstalled[] = "Обновление успешно установлено!";
const fs::path kSources = fs::path(CORVANE_FIXTURES_DIR) / "updater";

fs::path package(const std::string& name) { return fs::path(CORVANE_PACKAGES_DIR) / name; }

// Every file of a folder by its relative path, with its bytes (folders as "<folder>").
std::map<std::string, std::string> snapshot(const fs::path& folder)
{
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        const std::string name = fs::relative(entry.path(), folder).generic_string();
        files[name] = entry.is_directory() ? "<folder>" : e2e::read_file(entry.path());
    }
    return files;
}

// An installed game: the built data, the old program file and a file the patch
// removes, recorded in HKLM as the updater looks it up.
class UpdaterCheck : public ::testing::Test {
protected:
    void install_game(const std::string& check)
    {
        run_ = std::make_unique<GameRun>(check);
        run_->write("Corvane", "#!/bin/sh\necho \"Corvane\"\n");
        run_->write("data/d3d/old.txt", "old notes\n");
        run_->seed({"set", "HKLM", kGameKey, "ProgramPath", run_->folder().string()});
        run_->seed({"set", "HKLM", kGameKey, "ProgramName", "Corvane"});
        before_ = snapshot(run_->folder());
    }

    RunResult updater(const std::vector<std::string>& arguments, const std::string& input = {}) const
    {
        const RunResult result = run_->run_program(KX_FIXUP_PROGRAM, arguments, input);
        EXPECT_FALSE(result.timed_out) << result.transcript();
        EXPECT_EQ(result.signal, 0) << result.transcript();
        return result;
    }

    std::optional<win32::RegistryValue> patch_level() const
    {
        const win32::RegistryStore store(run_->registry_folder().string());
        return store.value(win32::RegistryRoot::HKEY_LOCAL_MACHINE, kGameKey, "PatchLevel");
    }

    // Patch 2 is installed whole, and nothing of the install is left behind.
    void expect_patch2_installed() const
    {
        auto expected = before_;
        expected.erase("data/d3d/old.txt");
        expected["data/notes"] = "<folder>";
        expected["data/notes/readme.txt"] = e2e::read_file(kSources / "readme.txt");
        expected["data/d3d/config.xml"] = e2e::read_file(kSources / "config.xml");
        expected["Corvane"] = e2e::read_file(kSources / "program_stub");
        EXPECT_EQ(snapshot(run_->folder()), expected);
        EXPECT_EQ(patch_level(), win32::RegistryValue::dword(2));
    }

    void expect_unchanged() const
    {
        EXPECT_EQ(snapshot(run_->folder()), before_);
        EXPECT_EQ(patch_level(), std::nullopt);
    }

    std::unique_ptr<GameRun> run_;
    std::map<std::string, std::string> before_;
};

TEST_F(UpdaterCheck, InstallReplacesAddsAndRemovesFilesAndRecordsTheLevel)
{
    install_game("updater_install");
    const RunResult result = updater({package("test_patch2_stub.pak").string()});
    EXPECT_EQ(result.exit_code, 0) << result.transcript();
    EXPECT_NE(result.find(kInstalled), nullptr) << result.transcript();
    expect_patch2_installed();
}

TEST_F(UpdaterCheck, ASecondInstallOfTheSameLevelAsksAndACancelChangesNothing)
{
    install_game("updater_again");
    ASSERT_EQ(updater({package("test_patch2_stub.pak").string()}).exit_code, 0);
    before_ = snapshot(run_->folder());
    const RunResult again = updater({package("test_patch2_stub.pak").string()}, "cancel\n");
    EXPECT_EQ(again.exit_code, 4) << again.transcript();
    EXPECT_NE(again.find("OK / Cancel"), nullptr) << "the level question" << again.transcript();
    EXPECT_EQ(again.find(kInstalled), nullptr) << again.transcript();
    EXPECT_EQ(snapshot(run_->folder()), before_);
    EXPECT_EQ(patch_level(), win32::RegistryValue::dword(2));
}

TEST_F(UpdaterCheck, ASelfInstallingUpdaterCarriesThePackageAndInstallsWithoutArguments)
{
    install_game("updater_self_installing");
    const fs::path setup = run_->folder().parent_path() / "setup";
    const RunResult made = updater({package("test_patch2_stub.pak").string(), setup.string(), "MAKEEXE"});
    ASSERT_EQ(made.exit_code, 0) << made.transcript();
    EXPECT_EQ(fs::file_size(setup), fs::file_size(KX_FIXUP_PROGRAM) + fs::file_size(package("test_patch2_stub.pak")) + 8);
    const std::string bytes = e2e::read_file(setup);
    EXPECT_EQ(bytes.substr(bytes.size() - 4), "LMTX");
    const RunResult installed = run_->run_program(setup, {});
    EXPECT_EQ(installed.exit_code, 0) << installed.transcript();
    EXPECT_NE(installed.find(kInstalled), nullptr) << installed.transcript();
    expect_patch2_installed();
}

TEST_F(UpdaterCheck, TheStartMessageCancelledChangesNothingAndAnsweredOkInstalls)
{
    install_game("updater_start_message");
    const RunResult cancelled = updater({package("test_patch2_stub_msg.pak").string()}, "cancel\n");
    EXPECT_EQ(cancelled.exit_code, 4) << cancelled.transcript();
    EXPECT_NE(cancelled.find("[Corvane] Install patch 2 of Corvane?"), nullptr) << cancelled.transcript();
    expect_unchanged();
    const RunResult accepted = updater({package("test_patch2_stub_msg.pak").string()}, "ok\n");
    EXPECT_EQ(accepted.exit_code, 0) << accepted.transcript();
    expect_patch2_installed();
}

TEST_F(UpdaterCheck, BrokenInputsAreRefusedWithoutChangingTheGame)
{
    install_game("updater_broken");
    // One changed byte of the magic: no package.
    std::string bytes = e2e::read_file(package("test_patch2_stub.pak"));
    bytes[3] ^= 0x20;
    run_->write("../broken.pak", bytes);
    const RunResult broken = updater({run_->file("../broken.pak").string()});
    EXPECT_NE(broken.find("Usage: KX_FIXUP.EXE"), nullptr) << broken.transcript();
    expect_unchanged();

    // The recorded program file is missing.
    fs::rename(run_->file("Corvane"), run_->file("../Corvane.away"));
    before_ = snapshot(run_->folder());
    const RunResult missing = updater({package("test_patch2_stub.pak").string()});
    EXPECT_NE(missing.find("Оригинальная программа не найдена"), nullptr) << missing.transcript();
    expect_unchanged();

    // qrn-pack refuses an entry name of 32 characters, and leaves no package.
    run_->write("../long.list", "<package>\n<registry key=\"k\" path_value=\"p\" name_value=\"n\" level_value=\"l\" level=\"2\"/>\n"
                                "<file entry=\"" + std::string(32, 'x') + "\" source=\"long.list\"/>\n</package>\n");
    const RunResult refused =
        run_->run_program(CORVANE_PACK, {"package", run_->file("../long.list").string(), run_->file("../long.pak").string()});
    EXPECT_EQ(refused.exit_code, 1) << refused.transcript();
    EXPECT_NE(refused.find("must have 1 to 31 bytes"), nullptr) << refused.transcript();
    EXPECT_FALSE(fs::exists(run_->file("../long.pak")));
}

TEST_F(UpdaterCheck, AnInstallKilledMidwayIsFinishedByTheNextStart)
{
    install_game("updater_killed");
    // The updater stops dead after its 13th file operation, as a power cut would:
    // three files staged (7), the journal written (3), the notes folder made, the
    // old notes moved aside and the readme moved in, with the rest still to move.
    const RunResult killed = run_->run_program(KX_FIXUP_PROGRAM, {package("test_patch2_stub.pak").string()}, {},
                                               {{"KX_FIXUP_STOP_AFTER", "13"}});
    ASSERT_EQ(killed.signal, SIGKILL) << killed.transcript();
    // The next start finishes it; the same package then finds its level installed
    // and is cancelled. The whole patch is there and no journal or copy is left.
    const RunResult next = updater({package("test_patch2_stub.pak").string()});
    EXPECT_EQ(next.exit_code, 4) << "the level question, cancelled" << next.transcript();
    expect_patch2_installed();
}

TEST_F(UpdaterCheck, TheUpdatedGameOffersTheNewScreenAspect)
{
    install_game("updater_game");
    ASSERT_EQ(updater({package("test_patch2_stub.pak").string()}).exit_code, 0);
    const RunResult result = run_->run({"-setuponly"}, {{"CORVANE_UI_ANSWERS", "aspect:3,ok"}});
    EXPECT_EQ(result.exit_code, 0) << result.transcript();
    EXPECT_TRUE(result.box_lines().empty()) << result.transcript();
    const win32::RegistryStore store(run_->registry_folder().string());
    const auto aspect = store.value(win32::RegistryRoot::HKEY_CURRENT_USER, kGameKey, "aspect_width");
    ASSERT_TRUE(aspect.has_value());
    EXPECT_EQ(aspect->data, std::string("0.937500") + '\0');
}

}  // namespace
