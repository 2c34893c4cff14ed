// Installs cut off at every moment: the process stops dead after its Nth file
// operation (or is killed from outside), and one further start must leave the
// whole old installation or the whole new one, with nothing of the install behind.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>

#include "tests/updater/install_fixture.h"
#include "updater/file_transaction.h"
#include "updater/updater_texts.h"

namespace updater {
namespace {

namespace fs = std::filesystem;
using test::PackageWriter;
using test::snapshot;

// The longest name a file system with 255-byte names takes.
const std::string kLongName = std::string(251, 'n') + ".dat";

class InterruptedInstall : public test::Install {
protected:
    void SetUp() override
    {
        Install::SetUp();
        test::write_file(game_ / "data" / kLongName, "old long");
        old_ = snapshot(game_);
        // A package that replaces, adds, removes and creates folders, asks first
        // (so that a start can recover and then be cancelled) and installs under a
        // long name (through the name table: entry names are short).
        PackageWriter writer = full_package();
        writer.add(":StartupMsg", test::string_list({"Corvane", "Install?"}))
            .add(":Folders", test::string_list({"saves"}))
            .add(":XlatNamesTable", test::string_list({"long.dat", "data\\" + kLongName}))
            .add("long.dat", "new long", true);
        writer.write(package_file_);
        new_ = full_package_tree();
        new_["data/" + kLongName] = "new long";
        new_["saves"] = "<folder>";
    }

    // Runs an install in a child process that stops after `stop_after` file
    // operations (0: never); true when the stop ended it.
    bool install_stopping_after(long stop_after, bool answer)
    {
        const pid_t child = ::fork();
        if (child == 0) {
            if (stop_after > 0) ::setenv(kStopAfterVariable, std::to_string(stop_after).c_str(), 1);
            test::RecordingUi ui;
            ui.answers = {answer};
            UpdaterWorker({"KX_FIXUP", package_file_.string()}, ui, registry_, "/nonexistent/KX_FIXUP");
            ::_exit(0);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        if (WIFSIGNALED(status)) {
            EXPECT_EQ(WTERMSIG(status), SIGKILL);
            return true;
        }
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        return false;
    }

    // The installation is whole, old or new, with its patch level; nothing else is there.
    void expect_whole(const std::string& what)
    {
        const auto now = snapshot(game_);
        if (now == new_) {
            EXPECT_EQ(stored_level(), 3u) << what;
        } else {
            EXPECT_EQ(now, old_) << what;
            EXPECT_EQ(stored_level(), 2u) << what;
        }
    }

    std::map<std::string, std::string> old_;
    std::map<std::string, std::string> new_;
};

TEST_F(InterruptedInstall, AStopAfterAnyFileOperationLeavesTheOldOrTheNewInstallationAfterOneMoreStart)
{
    long operations = 0;
    int old_outcomes = 0, new_outcomes = 0;
    for (long stop = 1; stop < 200 && operations == 0; ++stop) {
        const std::string what = "stopped after operation " + std::to_string(stop);
        if (!install_stopping_after(stop, true)) {
            operations = stop - 1;  // the install ran to its end
            EXPECT_EQ(snapshot(game_), new_) << what;
            break;
        }
        // The next start recovers before its question, which is cancelled.
        ui_ = {};
        ui_.answers = {false};
        EXPECT_EQ(UpdaterWorker({"KX_FIXUP", package_file_.string()}, ui_, registry_, "/nonexistent/KX_FIXUP"),
                  UpdaterState::ending)
            << what;
        expect_whole(what);
        (snapshot(game_) == new_ ? new_outcomes : old_outcomes) += 1;

        // Back to the old installation for the next case.
        fs::remove_all(game_);
        SetUp();
    }
    // Every stage and move counts: the table covered a real install, with both outcomes.
    EXPECT_GT(operations, 20);
    EXPECT_GT(old_outcomes, 5);
    EXPECT_GT(new_outcomes, 3);
}

TEST_F(InterruptedInstall, ARecoveryStoppedInTurnIsFinishedByTheNextStart)
{
    // Cut off in the middle of the moves, then each recovery cut off as well.
    for (const long first : {14L, 18L, 22L}) {
        for (long stop = 1; stop < 50; ++stop) {
            const std::string what = "install stopped after " + std::to_string(first) + ", recovery after " +
                                     std::to_string(stop);
            fs::remove_all(game_);
            SetUp();
            ASSERT_TRUE(install_stopping_after(first, true)) << what;
            const bool stopped = install_stopping_after(stop, false);
            ui_ = {};
            ui_.answers = {false};
            UpdaterWorker({"KX_FIXUP", package_file_.string()}, ui_, registry_, "/nonexistent/KX_FIXUP");
            expect_whole(what);
            if (!stopped) break;
        }
    }
}

TEST_F(InterruptedInstall, AnInstallRunsThroughWithLongNamesAndShowsEachInstalledFile)
{
    ui_.answers = {true};
    EXPECT_EQ(UpdaterWorker({"KX_FIXUP", package_file_.string()}, ui_, registry_, "/nonexistent/KX_FIXUP"),
              UpdaterState::waiting);
    EXPECT_EQ(ui_.last_status(), texts::kInstalled);
    EXPECT_EQ(snapshot(game_), new_);
    EXPECT_EQ(stored_level(), 3u);
    for (const char* name : {"Corvane", "data/readme.txt", "data/d3d/nvlinker.dll"}) {
        const std::string shown = texts::format(texts::kFileInstalled, (game_ / name).string());
        EXPECT_EQ(std::count(ui_.statuses.begin(), ui_.statuses.end(), shown), 1) << name;
    }
}

TEST_F(InterruptedInstall, ADamagedJournalIsReportedAndNothingIsTouched)
{
    const std::string journals[] = {
        "",
        "KX_FIXUP journal 1\n7:forward\n",
        // Well formed, but naming a file outside the program folder.
        "KX_FIXUP journal 1\n7:forward\n1:0\n1:1\n2:F0\n9:../escape\n0:\n5:x.new\nend\n",
    };
    for (const std::string& journal : journals) {
        test::write_file(game_ / kJournalName, journal);
        const auto before = snapshot(root_.path());
        ui_ = {};
        EXPECT_EQ(UpdaterWorker({"KX_FIXUP", package_file_.string()}, ui_, registry_, "/nonexistent/KX_FIXUP"),
                  UpdaterState::waiting);
        EXPECT_EQ(ui_.last_status(), texts::format(texts::kFileError, (game_ / kJournalName).string())) << journal;
        EXPECT_TRUE(ui_.questions.empty());
        EXPECT_EQ(snapshot(root_.path()), before) << journal;
    }
}

}  // namespace
}  // namespace updater
