#include "engine/io/file_archive_locator.h"

#include <limits>
#include <stdexcept>
#include <string_view>

#include "engine/io/file_data_store.h"
#include "platform/win32/file.h"

namespace qrn {
namespace {

// Names come from data files and from network peers; they must stay inside the folder.
void check_name(const std::string& name)
{
    if (!stays_inside_folder(name))
        throw std::runtime_error("FileArchiveLocator: the name '" + name + "' leads out of its folder");
}

}  // namespace

bool stays_inside_folder(const std::string& name)
{
    if (name.find(':') != std::string::npos || name.starts_with('\\') || name.starts_with('/')) return false;
    for (std::size_t at = 0; at <= name.size();) {
        std::size_t end = name.find_first_of("\\/", at);
        if (end == std::string::npos) end = name.size();
        if (std::string_view(name).substr(at, end - at) == "..") return false;
        at = end + 1;
    }
    return true;
}

void normalize_name(std::string& name)
{
    for (char& c : name) {
        switch (static_cast<unsigned char>(c)) {
            case 0xC4:
            case 0xC5:
                c = 'A';
                break;
            case 0xD6:
                c = 'O';
                break;
            case 0xE4:
            case 0xE5:
                c = 'a';
                break;
            case 0xF6:
                c = 'o';
                break;
            case ' ':
            case '&':
            case '(':
            case ')':
            case '+':
                c = '_';
                break;
            default:
                break;
        }
    }
}

bool FileArchiveLocator::exists(const std::string& name) const
{
    check_name(name);
    return win32::file_exists(folder_ + name);
}

std::unique_ptr<Archive> FileArchiveLocator::open(const std::string& name) const
{
    check_name(name);
    std::string normalized = name;
    normalize_name(normalized);
    auto store = std::make_unique<FileDataStore>(folder_ + normalized, win32::OPEN_EXISTING, win32::GENERIC_READ,
                                                 win32::FILE_SHARE_READ);
    if (!store->is_open()) return nullptr;
    const std::uint64_t size = store->size();
    if (size > std::numeric_limits<std::uint32_t>::max()) return nullptr;
    return std::make_unique<Archive>(name, std::move(store), 0, static_cast<std::uint32_t>(size), false);
}

void FileArchiveLocator::set_folder(const std::string& path)
{
    folder_ = path;
    if (!folder_.empty() && !folder_.ends_with('\\')) folder_ += '\\';
}

}  // namespace qrn
