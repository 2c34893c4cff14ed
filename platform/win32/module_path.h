#pragma once

#include <string>

namespace win32 {

// The full path of the running program's file (GetModuleFileName of the program),
// found through the executable's real path rather than argv[0], which may be a bare
// name found on PATH. Empty when the system cannot tell.
std::string module_file_name();

// The folder that stands in for the resources built into the program (its
// pictures and icons): "res" beside the program file. Empty when the program's
// path is unknown.
std::string module_resource_folder();

}  // namespace win32
