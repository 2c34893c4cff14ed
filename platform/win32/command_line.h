#pragma once

#include <string>

namespace win32 {

// GetCommandLineA rebuilt from the arguments the process received: the program
// path in double quotes, then each argument separated by one blank, an argument
// that begins with "-" as it is and every other one in double quotes. With no
// arguments at all the text is empty.
std::string command_line(int argc, const char* const* argv);

}  // namespace win32
