#include "tools/lib/profile_check.h"

#include <unistd.h>

#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "Source/Shell/script_database.h"

namespace qrn::tools {
namespace {

std::string bytes_of(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// A folder of its own for the store to write into, gone with the check.
struct ScratchCopy {
    std::filesystem::path folder;
    explicit ScratchCopy(const std::filesystem::path& file)
    {
        const auto unique = std::to_string(::getpid()) + "-" + std::to_string(std::hash<std::string>{}(file.string()));
        folder = std::filesystem::temp_directory_path() / ("qrn-lint-profile-" + unique);
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        std::filesystem::copy_file(file, folder / file.filename());
    }
    ~ScratchCopy()
    {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
};

}  // namespace

std::vector<std::string> check_profile(const std::string& file)
{
    const std::filesystem::path path(file);
    try {
        const std::string original = bytes_of(path);
        const ScratchCopy copy(path);
        ScriptDatabase store((copy.folder / "").string());
        store.set_profile(path.stem().string());
        if (!store.load(false)) return {file + ": cannot read"};
        store.save();
        if (bytes_of(copy.folder / path.filename()) != original)
            return {file + ": not in the settings store's own form (header, tabs, CR LF, sorted names)"};
    } catch (const std::exception& e) {
        return {file + ": " + e.what()};
    }
    return {};
}

}  // namespace qrn::tools
