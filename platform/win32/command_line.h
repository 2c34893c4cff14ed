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
// Throws std::invalid_argument, naming the argument, when an argument holds a
// double quote: such a text has no way to keep it, and a reader would end the
// value there and take the rest for options of its own.
std::string command_line(int argc, const char* const* argv,
                         const std::function<bool(std::string_view)>& is_option_name);

}  // namespace win32
