#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// The updater's package: a 32-byte header, a table of 48-byte entries (stored or
// zlib-packed) and the entries' data, each stored or zlib-packed. All integers are
// little-endian; offsets count from the package's first byte. A package is a file
// of its own or is appended to the updater's program file, followed by a trailer.
namespace updater {

inline constexpr std::size_t kPackageHeaderSize = 32;
inline constexpr std::size_t kPackageEntrySize = 48;
inline constexpr std::size_t kPackageEntryNameSize = 32;
inline constexpr std::size_t kPackageTrailerSize = 8;
inline constexpr std::array<char, 16> kPackageMagic = {'L', 'u', 'm', 'e', 't', 'r', 'i', 'x',
                                                       ' ', 'd', 'a', 't', 'a', ' ', ' ', '\x1A'};
inline constexpr std::array<char, 4> kTrailerMagic = {'L', 'M', 'T', 'X'};

// Flag bit 0 of an entry: its data is a zlib stream. Other bits are not read.
inline constexpr std::uint8_t kEntryCompressed = 0x01;

// Why a package cannot be used. `invalid`: the file is no package (it cannot be
// opened, has no trailer or magic, or its header says so). `damaged`: the header
// is right but the table or an entry does not fit the file or does not unpack.
class PackageError : public std::runtime_error {
public:
    enum class Kind { invalid, damaged };
    PackageError(Kind kind, const std::string& what) : std::runtime_error(what), kind_(kind) {}
    Kind kind() const noexcept { return kind_; }

private:
    Kind kind_;
};

struct PackageEntry {
    std::string name;  // the stored bytes up to the NUL (code page 1251)
    std::uint32_t data_offset = 0;
    std::uint32_t unpacked_size = 0;
    std::uint8_t flags = 0;
    std::uint32_t packed_size = 0;

    bool compressed() const noexcept { return (flags & kEntryCompressed) != 0; }
    // Entries whose name begins with ':' are control texts, never installed.
    bool is_control() const noexcept { return !name.empty() && name.front() == ':'; }
    // How many bytes the entry occupies in the package.
    std::uint32_t stored_size() const noexcept { return compressed() ? packed_size : unpacked_size; }
};

// An open package. Every table read and every entry's extent are checked against
// the package's bytes when it opens, so a damaged package is refused before any
// of it is used. The file stays open (and is read on demand) while this lives.
class Package {
public:
    // The package fills `path` from its first byte. Throws PackageError.
    static Package open_file(const std::filesystem::path& path);
    // The package is appended to the program file `path` and located through the
    // 8-byte trailer at the file's end (payload offset, "LMTX"). Throws PackageError.
    static Package open_appended(const std::filesystem::path& path);

    // Every entry, in table order.
    const std::vector<PackageEntry>& entries() const noexcept { return entries_; }
    // The first entry named `name`, compared without regard to the case of A to Z;
    // null when there is none.
    const PackageEntry* find(std::string_view name) const noexcept;

    // Streams the entry's contents to `sink` in chunks. A packed entry must inflate
    // to exactly its unpacked size, with the stream ending there; otherwise (and on
    // a read failure) PackageError `damaged` is thrown, possibly after some chunks.
    using Sink = std::function<void(const char* data, std::size_t size)>;
    void unpack(const PackageEntry& entry, const Sink& sink) const;
    // The whole contents of an entry (meant for the small control texts).
    std::string contents(const PackageEntry& entry) const;

private:
    Package(std::ifstream file, std::filesystem::path path, std::uint64_t start, std::uint64_t size);
    static Package open_range(const std::filesystem::path& path, std::uint64_t start, std::uint64_t size);
    void read_table();
    void read_at(std::uint64_t offset, char* out, std::size_t size) const;
    void inflate_range(std::uint64_t offset, std::uint64_t packed_size, std::uint64_t unpacked_size,
                       const std::string& what, const Sink& sink) const;

    mutable std::ifstream file_;
    std::filesystem::path path_;
    std::uint64_t start_ = 0;  // where the package begins in the file
    std::uint64_t size_ = 0;   // how many bytes belong to it
    std::vector<PackageEntry> entries_;
};

// True when two names are equal without regard to the case of the letters A to Z.
bool equal_ignoring_ascii_case(std::string_view a, std::string_view b) noexcept;

}  // namespace updater
