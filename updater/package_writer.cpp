#include "updater/package_writer.h"

#include <zlib.h>

#include <fstream>
#include <stdexcept>

#include "updater/package.h"

namespace updater {

PackageWriter& PackageWriter::add(std::string name, std::string contents, bool packed)
{
    if (name.size() >= kPackageEntryNameSize) throw std::invalid_argument("entry name too long: " + name);
    entries_.push_back({std::move(name), std::move(contents), packed});
    return *this;
}

PackageWriter& PackageWriter::table_storage(std::uint32_t code)
{
    table_storage_ = code;
    return *this;
}

std::string PackageWriter::bytes() const
{
    std::string out(kPackageHeaderSize, '\0');
    std::string table;
    for (const Entry& entry : entries_) {
        const std::string data = entry.packed ? zlib_compress(entry.contents) : entry.contents;
        std::string record(kPackageEntrySize, '\0');
        record.replace(0, entry.name.size(), entry.name);
        put_u32(record, 32, static_cast<std::uint32_t>(out.size()));
        put_u32(record, 36, static_cast<std::uint32_t>(entry.contents.size()));
        record[42] = entry.packed ? static_cast<char>(0x11) : '\0';
        put_u32(record, 44, entry.packed ? static_cast<std::uint32_t>(data.size()) : 0);
        table += record;
        out += data;
    }
    const std::string stored_table = (table_storage_ & 3) == 2 ? zlib_compress(table) : table;
    out.replace(0, kPackageMagic.size(), kPackageMagic.data(), kPackageMagic.size());
    put_u32(out, 16, static_cast<std::uint32_t>(entries_.size()));
    put_u32(out, 20, static_cast<std::uint32_t>(out.size()));
    put_u32(out, 24, table_storage_);
    put_u32(out, 28, (table_storage_ & 3) == 2 ? static_cast<std::uint32_t>(stored_table.size()) : 0);
    return out + stored_table;
}

void PackageWriter::write(const std::filesystem::path& path) const
{
    const std::string contents = bytes();
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(contents.data(), static_cast<std::streamsize>(contents.size()));
    if (!out.flush()) throw std::runtime_error("cannot write " + path.string());
}

std::string zlib_compress(std::string_view data)
{
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    std::string out(size, '\0');
    if (compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(data.data()),
                  static_cast<uLong>(data.size()), Z_DEFAULT_COMPRESSION) != Z_OK)
        throw std::runtime_error("compress2 failed");
    out.resize(size);
    return out;
}

std::string registry_keys_text(std::string_view key_path, std::string_view path_value, std::string_view name_value,
                               std::string_view level_value, std::uint32_t level)
{
    std::string text = string_list({key_path, path_value, name_value, level_value}, false);
    text.append(4, '\0');
    put_u32(text, text.size() - 4, level);
    return text;
}

namespace {

template <typename Strings>
std::string joined(const Strings& strings, bool terminate)
{
    std::string text;
    for (std::string_view s : strings) {
        text += s;
        text += '\0';
    }
    if (terminate) text += '\0';
    return text;
}

}  // namespace

std::string string_list(std::initializer_list<std::string_view> strings, bool terminate)
{
    return joined(strings, terminate);
}

std::string string_list_of(const std::vector<std::string>& strings, bool terminate) { return joined(strings, terminate); }

void put_u32(std::string& bytes, std::size_t offset, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i) bytes.at(offset + i) = static_cast<char>((value >> (8 * i)) & 0xFF);
}

}  // namespace updater
