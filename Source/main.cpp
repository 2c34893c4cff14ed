// The game program's entry.
#include <stdexcept>
#include <string>

#include "Source/Shell/program_entry.h"
#include "Source/Shell/start_options.h"
#include "platform/dplay8/dplay8.h"
#include "platform/dplay8/enet_factory.h"
#include "platform/ui/message_box.h"
#include "platform/win32/command_line.h"

int main(int argc, char** argv)
{
    // The start options' names stay bare, so a value that begins with a dash
    // (a password "-x") is still read as the value.
    std::string command_line;
    try {
        command_line = win32::command_line(argc, argv, is_start_option_name);
    } catch (const std::invalid_argument& refused) {
        // Nothing has started yet: the start ends here rather than run with a
        // value cut short or options nobody gave.
        ui::MessageBoxA(nullptr, refused.what(), "Corvane", ui::MB_OK);
        return 255;
    }
    // Network sessions run over ENet.
    dplay8::EnetFactory sessions;
    dplay8::setFactory(&sessions);
    const int exit_code = run_program(command_line);
    dplay8::setFactory(nullptr);
    return exit_code;
}
