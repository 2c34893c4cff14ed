#include <gtest/gtest.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "platform/win32/registry_store.h"
#include "tests/support/temp_folder.h"
#include "tests/updater/package_writer.h"
#include "updater/exit_status.h"
#include "updater/updater_dialog.h"
#include "updater/updater_texts.h"
#include "updater/updater_win_main.h"

namespace updater {
namespace {

namespace fs = std::filesystem;
using test::kKey;

// Stands in for the dialog's window: pump() sleeps until wake() or the timeout, like
// the real window, and then lets the test act as the user on the dialog's state.
class FakeHost : public ui::DialogHost {
public:
    ui::DialogView& view() override { return view_; }

    std::vector<int> pump(std::chrono::milliseconds timeout) override
    {
        EXPECT_EQ(std::this_thread::get_id(), main_thread_) << "the dialog is pumped on the main thread only";
        {
            std::unique_lock lock(mutex_);
            woken_.wait_for(lock, timeout, [this] { return wakes_ > 0; });
            wakes_ = 0;
        }
        ++pumps;
        return user ? user(view_) : std::vector<int>{};
    }

    void wake() override
    {
        {
            std::lock_guard lock(mutex_);
            ++wakes_;
        }
        woken_.notify_one();
    }

    // What the user does at each pump: answers, clicks (button ids).
    std::function<std::vector<int>(ui::DialogView&)> user;
    int pumps = 0;

private:
    ui::DialogView view_{updater_dialog()};
    std::thread::id main_thread_ = std::this_thread::get_id();
    std::mutex mutex_;
    std::condition_variable woken_;
    int wakes_ = 0;
};

class DialogProgram : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directories(game_);
        test::write_file(game_ / "Corvane", "old program");
        registry_.create_key(win32::HKEY_LOCAL_MACHINE, kKey);
        registry_.set_value(win32::HKEY_LOCAL_MACHINE, kKey, "ProgramPath",
                            win32::RegistryValue::string(game_.string()));
        registry_.set_value(win32::HKEY_LOCAL_MACHINE, kKey, "ProgramName", win32::RegistryValue::string("Corvane"));
        registry_.set_value(win32::HKEY_LOCAL_MACHINE, kKey, "PatchLevel", win32::RegistryValue::dword(5));
        // Level 5 is installed already, so the patch-level question is asked.
        test::PackageWriter()
            .add(":RegistryKeys", test::registry_keys_text(kKey, "ProgramPath", "ProgramName", "PatchLevel", 5))
            .add("Corvane", "new program")
            .write(package_);
    }

    int run(bool yes = false, std::vector<std::string> tokens = {})
    {
        if (tokens.empty()) tokens = {"KX_FIXUP", package_.string()};
        return UpdaterWinMain(host_, CommandLine{tokens, yes}, registry_, "/nonexistent/KX_FIXUP");
    }

    corvane_test::TempFolder root_;
    fs::path game_ = root_.path() / "game";
    fs::path package_ = root_.path() / "update.pak";
    win32::RegistryStore registry_{root_ / "registry"};
    FakeHost host_;
};

TEST_F(DialogProgram, TheWorkersQuestionIsAnsweredOnTheMainThreadAndOnlyOkEndsTheProgram)
{
    std::vector<std::string> captions;
    bool clicked_while_working = false;
    host_.user = [&](ui::DialogView& view) -> std::vector<int> {
        if (view.message_box_open()) {
            captions.push_back(view.message_box_caption());
            EXPECT_EQ(view.message_box_text(), texts::kLevelQuestion);
            EXPECT_FALSE(view.item_visible(kButtonId)) << "the button stays hidden while the worker runs";
            view.answer_message_box(true);
            clicked_while_working = true;
            return {kButtonId};  // ignored: the worker is still running
        }
        if (view.item_visible(kButtonId) && view.item_text(kButtonId) == "OK") return {kButtonId};
        return {};
    };
    EXPECT_EQ(run(), 0);
    EXPECT_TRUE(clicked_while_working);
    EXPECT_EQ(captions, std::vector<std::string>{"!"});
    EXPECT_EQ(host_.view().item_text(kStatusId), texts::kInstalled);
    EXPECT_EQ(host_.view().item_text(kSecondStaticId), "");
    EXPECT_EQ(test::read_file(game_ / "Corvane"), "new program");
}

TEST_F(DialogProgram, CancellingTheQuestionEndsWithoutWaitingForOk)
{
    host_.user = [](ui::DialogView& view) -> std::vector<int> {
        if (view.message_box_open()) view.answer_message_box(false);
        return {};
    };
    EXPECT_EQ(run(), static_cast<int>(ExitStatus::cancelled));
    EXPECT_EQ(test::read_file(game_ / "Corvane"), "old program");
}

TEST_F(DialogProgram, WithYesNoQuestionIsShownAndTheProgramEndsByItself)
{
    host_.user = [](ui::DialogView& view) -> std::vector<int> {
        EXPECT_FALSE(view.message_box_open());
        return {};
    };
    EXPECT_EQ(run(true), 0);
    EXPECT_EQ(test::read_file(game_ / "Corvane"), "new program");
}

TEST_F(DialogProgram, AFinishedBuildClosesTheDialogWithoutWaiting)
{
    const fs::path program = root_.path() / "KX_FIXUP";
    test::write_file(program, "program");
    const fs::path output = root_.path() / "setup";
    EXPECT_EQ(UpdaterWinMain(host_, CommandLine{{"KX_FIXUP", package_.string(), output.string(), "MAKEEXE"}, false},
                             registry_, program),
              0);
    EXPECT_TRUE(fs::exists(output));
}

TEST(UpdaterDialogProc, OnlyTheButtonEndsAndOnlyOnceTheWorkerHasFinished)
{
    const struct {
        UpdaterState before;
        int command;
        UpdaterState after;
    } cases[] = {
        {UpdaterState::running, kButtonId, UpdaterState::running},
        {UpdaterState::waiting, kButtonId, UpdaterState::ending},
        {UpdaterState::waiting, 2, UpdaterState::waiting},  // Escape's cancel command
        {UpdaterState::waiting, kStatusId, UpdaterState::waiting},
    };
    for (const auto& c : cases) {
        std::atomic<UpdaterState> state{c.before};
        UpdaterDialogProc(c.command, state);
        EXPECT_EQ(state.load(), c.after);
    }
}

}  // namespace
}  // namespace updater
