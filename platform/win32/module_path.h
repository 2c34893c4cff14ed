#pragma once

#include <string>

namespace win32 {

// The full path of the running program's file (GetModuleFileName of the program),
// found through the executable's real path rather than argv[0], which may be a bare
// name found on PATH. Empty when the system cannot tell.
std::string module_file_name();

}  // namespace win32
