#include "platform/win32/module_path.h"

#include <filesystem>

namespace win32 {

std::string module_file_name()
{
    std::error_code error;
    const std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string() : path.string();
}

}  // namespace win32
