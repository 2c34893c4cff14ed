#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "platform/win32/registry_store.h"
#include "updater/exit_status.h"
#include "updater/updater_ui.h"

namespace updater {

// The worker's body: runs one command line (`arguments[0]` is the program) and
// returns the final state (`waiting` after an install or a message, `ending` when
// the user cancelled or a build finished). `own_file` is the running program's
// file: it carries the appended package and is the program a build copies.
//   one token             install the package appended to own_file
//   two or three tokens   install the package file named by the second
//   four or more          with "MAKEEXE" fourth: build a self-installing updater
//                         from the second token's package into the third's file
// The installed game is found in `registry` under HKEY_LOCAL_MACHINE; an install
// holds the program folder's FolderLock from the moment the folder is known, and
// finishes or undoes an install cut off there before anything else. Everything
// the user should learn goes through `ui`; nothing is thrown. `status`, when
// given, receives the run's outcome as the program's exit status.
UpdaterState UpdaterWorker(const std::vector<std::string>& arguments, UpdaterUi& ui, win32::RegistryStore& registry,
                           const std::filesystem::path& own_file, ExitStatus* status = nullptr);

}  // namespace updater
