// Each outcome of a run has its own exit status, and one program folder takes
// one updater at a time.

#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "tests/updater/install_fixture.h"
#include "updater/exit_status.h"
#include "updater/folder_lock.h"
#include "updater/updater_texts.h"

namespace updater {
namespace {

namespace fs = std::filesystem;
using test::Install;
using test::PackageWriter;
using test::snapshot;

class ExitStatuses : public Install {
protected:
    ExitStatus status_of(const std::vector<std::string>& arguments, win32::RegistryStore& registry)
    {
        ExitStatus status = ExitStatus::done;
        UpdaterWorker(arguments, ui_, registry, "/nonexistent/KX_FIXUP", &status);
        return status;
    }
    ExitStatus status_of(const PackageWriter& writer)
    {
        writer.write(package_file_);
        return status_of({"KX_FIXUP", package_file_.string()}, registry_);
    }
};

struct OutcomeCase {
    const char* name;
    ExitStatus status;
    bool changes_the_game;
    std::function<PackageWriter()> package;
    std::vector<bool> answers = {};
};

TEST_F(ExitStatuses, EveryOutcomeHasItsOwnStatusAndOnlyAnInstallChangesTheGame)
{
    const auto with_file = [](PackageWriter writer) {
        writer.add("data\\readme.txt", "new readme", true);
        return writer;
    };
    const std::vector<OutcomeCase> cases = {
        {"installed", ExitStatus::done, true, [&] { return with_file(package()); }},
        {"unsafe name", ExitStatus::usage, false, [&] { return package().add("..\\outside.txt", "x"); }},
        {"no registry entry", ExitStatus::game_not_found, false,
         [] { return PackageWriter().add("data\\readme.txt", "x"); }},
        {"another game's key", ExitStatus::game_not_found, false,
         [&] { return with_file(package(3, "Software\\Other\\Game")); }},
        {"start question cancelled",
         ExitStatus::cancelled,
         false,
         [&] {
             return with_file(package().add(":StartupMsg", test::string_list({"Corvane", "Install?"})));
         },
         {false}},
        {"level question cancelled", ExitStatus::cancelled, false, [&] { return with_file(package(2)); }, {false}},
        {"a folder in the way", ExitStatus::file_failed, false,
         [&] { return package().add("data\\readme.txt", "new readme").add("data", "a file where a folder is"); }},
    };
    for (const OutcomeCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto before = snapshot(game_);
        ui_.answers.assign(c.answers.begin(), c.answers.end());
        EXPECT_EQ(status_of(c.package()), c.status);
        EXPECT_EQ(snapshot(game_) != before, c.changes_the_game);
        if (c.changes_the_game) set_value("PatchLevel", win32::RegistryValue::dword(2));
    }

    // The packed data of the file entry damaged: the package is at fault.
    std::string damaged = with_file(package()).bytes();
    const std::size_t entry = test::get_u32(damaged, 20) + 48;  // the second table entry
    damaged[test::get_u32(damaged, entry + 32) + 3] ^= 0x33;
    test::write_file(package_file_, damaged);
    const auto before = snapshot(game_);
    EXPECT_EQ(status_of({"KX_FIXUP", package_file_.string()}, registry_), ExitStatus::usage);
    EXPECT_EQ(snapshot(game_), before);

    test::write_file(package_file_, "not a package at all");
    EXPECT_EQ(status_of({"KX_FIXUP", package_file_.string()}, registry_), ExitStatus::usage);
    EXPECT_EQ(status_of({"KX_FIXUP", package_file_.string(), "out", "makeexe"}, registry_), ExitStatus::usage);
    EXPECT_EQ(status_of({"KX_FIXUP"}, registry_), ExitStatus::usage) << "no package appended to the program";
    EXPECT_EQ(
        status_of({"KX_FIXUP", package_file_.string(), (root_.path() / "no" / "setup").string(), "MAKEEXE"}, registry_),
        ExitStatus::file_failed);
}

TEST_F(ExitStatuses, ALevelThatCannotBeRecordedHasItsOwnStatus)
{
    // The same store, whose files can no longer be replaced.
    win32::RegistryStore read_only(root_ / "registry", [](const char*, const char*) {
        errno = EACCES;
        return -1;
    });
    package().add("data\\readme.txt", "new readme").write(package_file_);
    const auto before = snapshot(game_);
    EXPECT_EQ(status_of({"KX_FIXUP", package_file_.string()}, read_only), ExitStatus::level_not_written);
    EXPECT_EQ(snapshot(game_), before);
}

TEST_F(ExitStatuses, ASecondUpdaterOnAHeldFolderChangesNothingAndTheLockGoesWithItsHolder)
{
    full_package().write(package_file_);
    const auto before = snapshot(game_);
    {
        std::optional<FolderLock> held;
        ASSERT_EQ(FolderLock::try_lock(game_, held), FolderLock::Result::locked);
        std::optional<FolderLock> second;
        EXPECT_EQ(FolderLock::try_lock(game_, second), FolderLock::Result::busy);
        EXPECT_FALSE(second.has_value());

        auto while_held = snapshot(game_);
        EXPECT_EQ(status_of({"KX_FIXUP", package_file_.string()}, registry_), ExitStatus::folder_busy);
        EXPECT_EQ(ui_.last_status(), texts::format(texts::kFolderBusy, game_.string()));
        EXPECT_EQ(snapshot(game_), while_held);
        EXPECT_EQ(stored_level(), 2u);
    }
    // Let go, the lock file is gone and the next run installs.
    EXPECT_EQ(snapshot(game_), before);
    EXPECT_EQ(status_of({"KX_FIXUP", package_file_.string()}, registry_), ExitStatus::done);
    EXPECT_EQ(snapshot(game_), full_package_tree()) << "no lock file is left behind";
}

}  // namespace
}  // namespace updater
