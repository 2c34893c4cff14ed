#include "updater/package.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <limits>

namespace updater {

namespace {

constexpr std::size_t kChunk = 64 * 1024;

std::uint32_t read_u32(const char* at)
{
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i) value = (value << 8) | static_cast<std::uint8_t>(at[i]);
    return value;
}

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

[[noreturn]] void invalid(const std::string& what) { throw PackageError(PackageError::Kind::invalid, what); }
[[noreturn]] void damaged(const std::string& what) { throw PackageError(PackageError::Kind::damaged, what); }

// Releases zlib's state however the inflate loop is left.
struct InflateStream {
    z_stream stream{};
    InflateStream()
    {
        if (inflateInit(&stream) != Z_OK) throw std::runtime_error("Package: zlib could not be initialised");
    }
    ~InflateStream() { inflateEnd(&stream); }
    InflateStream(const InflateStream&) = delete;
    InflateStream& operator=(const InflateStream&) = delete;
};

}  // namespace

bool equal_ignoring_ascii_case(std::string_view a, std::string_view b) noexcept
{
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return ascii_lower(x) == ascii_lower(y); });
}

Package::Package(std::ifstream file, std::filesystem::path path, std::uint64_t start, std::uint64_t size)
    : file_(std::move(file)), path_(std::move(path)), start_(start), size_(size)
{
}

Package Package::open_file(const std::filesystem::path& path)
{
    std::error_code error;
    const std::uint64_t size = std::filesystem::file_size(path, error);
    if (error) invalid("Package: cannot open " + path.string());
    return open_range(path, 0, size);
}

Package Package::open_appended(const std::filesystem::path& path)
{
    std::error_code error;
    const std::uint64_t file_size = std::filesystem::file_size(path, error);
    if (error) invalid("Package: cannot open " + path.string());
    if (file_size < kPackageTrailerSize) invalid("Package: no trailer in " + path.string());

    std::ifstream file(path, std::ios::binary);
    char trailer[kPackageTrailerSize];
    if (!file || !file.seekg(static_cast<std::streamoff>(file_size - kPackageTrailerSize)) ||
        !file.read(trailer, sizeof trailer))
        invalid("Package: cannot read " + path.string());
    if (std::memcmp(trailer + 4, kTrailerMagic.data(), kTrailerMagic.size()) != 0)
        invalid("Package: no trailer in " + path.string());
    const std::uint64_t start = read_u32(trailer);
    const std::uint64_t end = file_size - kPackageTrailerSize;
    if (start > end) invalid("Package: the trailer points beyond the end of " + path.string());
    return open_range(path, start, end - start);
}

Package Package::open_range(const std::filesystem::path& path, std::uint64_t start, std::uint64_t size)
{
    std::ifstream file(path, std::ios::binary);
    if (!file) invalid("Package: cannot open " + path.string());
    Package package(std::move(file), path, start, size);
    package.read_table();
    return package;
}

void Package::read_table()
{
    if (size_ < kPackageHeaderSize) invalid("Package: too short for a header");
    char header[kPackageHeaderSize];
    read_at(0, header, sizeof header);
    if (std::memcmp(header, kPackageMagic.data(), kPackageMagic.size()) != 0) invalid("Package: wrong magic");
    const std::uint64_t count = read_u32(header + 16);
    const std::uint64_t table_offset = read_u32(header + 20);
    const std::uint32_t storage = read_u32(header + 24) & 3u;
    const std::uint64_t packed_table_size = read_u32(header + 28);
    if (count == 0 || table_offset == 0) invalid("Package: no entries");
    if (storage == 1) invalid("Package: unknown table storage");

    // 48 x a 32-bit count cannot overflow 64 bits; a stored table must lie inside
    // the package, and a packed one may only inflate to exactly this size.
    const std::uint64_t table_size = count * kPackageEntrySize;
    std::string table;
    if (storage == 2) {
        inflate_range(table_offset, packed_table_size, table_size, "entry table",
                      [&table](const char* data, std::size_t size) { table.append(data, size); });
    } else {
        if (table_offset > size_ || table_size > size_ - table_offset)
            damaged("Package: the entry table reaches beyond the end of the package");
        table.resize(table_size);
        read_at(table_offset, table.data(), table.size());
    }

    entries_.reserve(count);
    for (std::uint64_t i = 0; i < count; ++i) {
        const char* record = table.data() + i * kPackageEntrySize;
        const auto name_length =
            static_cast<std::size_t>(std::find(record, record + kPackageEntryNameSize, '\0') - record);
        if (name_length == kPackageEntryNameSize)
            damaged("Package: entry " + std::to_string(i + 1) + " has a name without its end");
        PackageEntry entry;
        entry.name.assign(record, name_length);
        entry.data_offset = read_u32(record + 32);
        entry.unpacked_size = read_u32(record + 36);
        entry.flags = static_cast<std::uint8_t>(record[42]);
        entry.packed_size = read_u32(record + 44);
        const std::uint64_t end = std::uint64_t{entry.data_offset} + entry.stored_size();
        if (end > size_) damaged("Package: the data of \"" + entry.name + "\" reaches beyond the end of the package");
        entries_.push_back(std::move(entry));
    }
}

const PackageEntry* Package::find(std::string_view name) const noexcept
{
    const auto it = std::find_if(entries_.begin(), entries_.end(), [name](const PackageEntry& entry) {
        return equal_ignoring_ascii_case(entry.name, name);
    });
    return it == entries_.end() ? nullptr : &*it;
}

void Package::read_at(std::uint64_t offset, char* out, std::size_t size) const
{
    if (offset > size_ || size > size_ - offset) damaged("Package: read beyond the end of the package");
    file_.clear();
    if (!file_.seekg(static_cast<std::streamoff>(start_ + offset)) ||
        !file_.read(out, static_cast<std::streamsize>(size)))
        damaged("Package: cannot read " + path_.string());
}

void Package::inflate_range(std::uint64_t offset, std::uint64_t packed_size, std::uint64_t unpacked_size,
                            const std::string& what, const Sink& sink) const
{
    if (offset > size_ || packed_size > size_ - offset)
        damaged("Package: the " + what + " reaches beyond the end of the package");

    InflateStream inflater;
    z_stream& z = inflater.stream;
    std::vector<char> in(std::min<std::uint64_t>(packed_size, kChunk));
    std::vector<char> out(kChunk);
    std::uint64_t consumed = 0;
    std::uint64_t produced = 0;
    for (;;) {
        if (z.avail_in == 0 && consumed < packed_size) {
            const auto take = static_cast<std::size_t>(std::min<std::uint64_t>(packed_size - consumed, in.size()));
            read_at(offset + consumed, in.data(), take);
            consumed += take;
            z.next_in = reinterpret_cast<Bytef*>(in.data());
            z.avail_in = static_cast<uInt>(take);
        }
        // Room for one byte more than the stated size, so that a stream that runs
        // on is noticed instead of being cut off silently.
        const auto room = static_cast<uInt>(std::min<std::uint64_t>(out.size(), unpacked_size - produced + 1));
        z.next_out = reinterpret_cast<Bytef*>(out.data());
        z.avail_out = room;
        const int result = inflate(&z, Z_NO_FLUSH);
        const std::size_t got = room - z.avail_out;
        produced += got;
        if (produced > unpacked_size) damaged("Package: the " + what + " unpacks to more than its stated size");
        if (got > 0) sink(out.data(), got);
        if (result == Z_STREAM_END) break;
        // Output room is never zero, so a buffer error means the input ran out.
        if (result == Z_BUF_ERROR) damaged("Package: the " + what + " ends before its data is complete");
        if (result != Z_OK) damaged("Package: the " + what + " does not unpack");
    }
    if (produced != unpacked_size) damaged("Package: the " + what + " unpacks to less than its stated size");
}

void Package::unpack(const PackageEntry& entry, const Sink& sink) const
{
    if (entry.compressed()) {
        inflate_range(entry.data_offset, entry.packed_size, entry.unpacked_size, "entry \"" + entry.name + "\"", sink);
        return;
    }
    std::vector<char> buffer(std::min<std::size_t>(entry.unpacked_size, kChunk));
    for (std::uint64_t done = 0; done < entry.unpacked_size;) {
        const auto take = static_cast<std::size_t>(std::min<std::uint64_t>(entry.unpacked_size - done, buffer.size()));
        read_at(entry.data_offset + done, buffer.data(), take);
        sink(buffer.data(), take);
        done += take;
    }
}

std::string Package::contents(const PackageEntry& entry) const
{
    std::string bytes;
    unpack(entry, [&bytes](const char* data, std::size_t size) { bytes.append(data, size); });
    return bytes;
}

}  // namespace updater
