#include "platform/win32/module_path.h"

#include <filesystem>

namespace win32 {

std::string module_file_name()
{
    std::error_code error;
    const std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string() : path.string();
}

std::string module_resource_folder()
{
    const std::string program = module_file_name();
    return program.empty() ? std::string() : (std::filesystem::path(program).parent_path() / "res").string();
}

}  // namespace win32
