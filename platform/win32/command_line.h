#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace win32 {

// GetCommandLineA rebuilt from the arguments the process received: the program
// path in double quotes, then each argument separated by one blank. An argument
// that is "-" and a name `is_option_name` takes (given the name without its
// dash) stays as it is; every other one goes in double quotes, one that begins
// with "-" too, so that a reader of options takes it for a value. With no
// arguments at all the text is empty.
std::string command_line(int argc, const char* const* argv,
                         const std::function<bool(std::string_view)>& is_option_name);

}  // namespace win32
