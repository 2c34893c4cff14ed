#include "updater/updater_win_main.h"

#include <chrono>
#include <thread>

#include "updater/dialog_bridge.h"
#include "updater/updater_dialog.h"
#include "updater/updater_texts.h"
#include "updater/updater_worker.h"

namespace updater {

namespace {

// The longest the main thread sleeps between looks at the state word; the worker
// wakes it sooner whenever it has something for the dialog.
constexpr std::chrono::milliseconds kEventWait{100};

}  // namespace

void UpdaterDialogProc(int command_id, std::atomic<UpdaterState>& state)
{
    if (command_id == kButtonId && state.load() != UpdaterState::running) state.store(UpdaterState::ending);
}

int UpdaterWinMain(ui::DialogHost& host, const CommandLine& command_line, win32::RegistryStore& registry,
                   const std::filesystem::path& own_file)
{
    std::atomic<UpdaterState> state{UpdaterState::running};
    ExitStatus status = ExitStatus::file_failed;  // written by the worker before its final state
    ui::DialogView& view = host.view();
    view.set_item_text(kStatusId, "");
    view.set_item_text(kSecondStaticId, "");
    view.set_item_text(kButtonId, texts::kDone);
    view.show_item(kButtonId, false);

    DialogBridge bridge([&host] { host.wake(); }, command_line.yes);
    std::thread worker([&] {
        // Every dialog call is queued before the final state is stored, so the
        // main thread never waits for the worker while the worker waits for it.
        state.store(UpdaterWorker(command_line.tokens, bridge, registry, own_file, &status));
        host.wake();
    });

    while (state.load() != UpdaterState::ending) {
        bridge.serve(view);
        for (const int id : host.pump(kEventWait)) UpdaterDialogProc(id, state);
        if (command_line.yes && state.load() == UpdaterState::waiting) state.store(UpdaterState::ending);
    }
    worker.join();
    return static_cast<int>(status);
}

}  // namespace updater
