// The game program's entry.
#include "Source/Shell/program_entry.h"
#include "Source/Shell/start_options.h"
#include "platform/dplay8/dplay8.h"
#include "platform/dplay8/enet_factory.h"
#include "platform/win32/command_line.h"

int main(int argc, char** argv)
{
    // Network sessions run over ENet.
    dplay8::EnetFactory sessions;
    dplay8::setFactory(&sessions);
    // The start options' names stay bare, so a value that begins with a dash
    // (a password "-x") is still read as the value.
    const int exit_code = run_program(win32::command_line(argc, argv, is_start_option_name));
    dplay8::setFactory(nullptr);
    return exit_code;
}
