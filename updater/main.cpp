#include <iostream>

#include "platform/ui/dialog_window.h"
#include "platform/win32/module_path.h"
#include "platform/win32/registry_store.h"
#include "updater/command_line.h"
#include "updater/terminal_ui.h"
#include "updater/updater_dialog.h"
#include "updater/updater_win_main.h"
#include "updater/updater_worker.h"

// KX_FIXUP: the dialog when there is a display, the terminal otherwise. The exit
// status tells the outcome (updater/exit_status.h).
int main(int argc, char** argv)
{
    const updater::CommandLine command_line = updater::parse_command_line(argc, argv);
    const std::filesystem::path own_file = win32::module_file_name();
    win32::RegistryStore& registry = win32::registry();

    if (ui::display_available()) {
        std::string error;
        if (auto window = ui::DialogWindow::open(updater::updater_dialog(), &error))
            return updater::UpdaterWinMain(*window, command_line, registry, own_file);
        std::cerr << "KX_FIXUP: no dialog (" << error << "); working in the terminal\n";
    }
    updater::TerminalUi terminal(std::cin, std::cout, command_line.yes);
    updater::ExitStatus status = updater::ExitStatus::file_failed;
    updater::UpdaterWorker(command_line.tokens, terminal, registry, own_file, &status);
    return static_cast<int>(status);
}
