#pragma once

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

// Writes update packages in the format Package reads: a header, the entries' data
// in the order they were added, then the entry table (stored or zlib-packed). It
// writes what it is given; callers that make packages for players check names first
// (is_safe_relative_name, unique entries).
namespace updater {

class PackageWriter {
public:
    // Adds an entry; packed entries carry flag bits 0 and 4, as shipped packages do.
    // Throws std::invalid_argument for a name of kPackageEntryNameSize bytes or more.
    PackageWriter& add(std::string name, std::string contents, bool packed = false);
    // The header's table storage code, written as given (0 stored, 2 zlib, ...).
    PackageWriter& table_storage(std::uint32_t code);

    std::string bytes() const;
    // Throws std::runtime_error when the file cannot be written.
    void write(const std::filesystem::path& path) const;

private:
    struct Entry {
        std::string name;
        std::string contents;
        bool packed;
    };
    std::vector<Entry> entries_;
    std::uint32_t table_storage_ = 0;
};

// zlib's stream of `data` at the default level (the same bytes for the same input).
std::string zlib_compress(std::string_view data);

// ":RegistryKeys" contents: four NUL-terminated strings, then the level as a u32.
std::string registry_keys_text(std::string_view key_path, std::string_view path_value, std::string_view name_value,
                               std::string_view level_value, std::uint32_t level);
// NUL-terminated strings, then an empty string when `terminate` is set (the form of
// ":Folders", ":FilesToRemove", ":XlatNamesTable" and ":StartupMsg").
std::string string_list(std::initializer_list<std::string_view> strings, bool terminate = true);
std::string string_list_of(const std::vector<std::string>& strings, bool terminate = true);

// Stores a little-endian u32 at `offset` of `bytes` (which must be long enough).
void put_u32(std::string& bytes, std::size_t offset, std::uint32_t value);

}  // namespace updater
