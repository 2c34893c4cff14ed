#pragma once

#include <atomic>
#include <filesystem>

#include "platform/ui/dialog_host.h"
#include "platform/win32/registry_store.h"
#include "updater/command_line.h"
#include "updater/updater_ui.h"

namespace updater {

// The dialog's command handling: a click on the button ends the program once the
// worker has finished (the state word is not `running`). Anything else, such as
// the close box or Escape, does nothing.
void UpdaterDialogProc(int command_id, std::atomic<UpdaterState>& state);

// The dialog program: shows the dialog in `host`, runs UpdaterWorker on a thread
// of its own and keeps the dialog alive, waiting for events rather than spinning,
// until the state word reaches `ending` (with "--yes", `waiting` ends it too).
// Then waits for the worker and returns the run's ExitStatus as the exit code.
int UpdaterWinMain(ui::DialogHost& host, const CommandLine& command_line, win32::RegistryStore& registry,
                   const std::filesystem::path& own_file);

}  // namespace updater
