#pragma once

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

// Builds update packages for the tests: a header, the entries' data in the order
// they were added, then the entry table (stored or zlib-packed) at the end.
namespace updater::test {

class PackageWriter {
public:
    // Adds an entry; packed entries carry flag bits 0 and 4, as shipped packages do.
    PackageWriter& add(std::string name, std::string contents, bool packed = false);
    // The header's table storage code, written as given (0 stored, 2 zlib, ...).
    PackageWriter& table_storage(std::uint32_t code);

    std::string bytes() const;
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

std::string zlib_compress(std::string_view data);

// ":RegistryKeys" contents: four NUL-terminated strings, then the level as a u32.
std::string registry_keys_text(std::string_view key_path, std::string_view path_value, std::string_view name_value,
                               std::string_view level_value, std::uint32_t level);
// NUL-terminated strings, then an empty string when `terminate` is set.
std::string string_list(std::initializer_list<std::string_view> strings, bool terminate = true);

// Little-endian access to package bytes, for tests that damage packages.
void put_u32(std::string& bytes, std::size_t offset, std::uint32_t value);
std::uint32_t get_u32(const std::string& bytes, std::size_t offset);

std::string read_file(const std::filesystem::path& path);
void write_file(const std::filesystem::path& path, std::string_view contents);

}  // namespace updater::test
