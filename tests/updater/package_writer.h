#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "updater/package_writer.h"

// The updater's package writer for the tests, and byte helpers for tests that
// damage packages.
namespace updater::test {

using updater::PackageWriter;
using updater::put_u32;
using updater::registry_keys_text;
using updater::string_list;
using updater::zlib_compress;

// The game's registry key, where the packages find the installed game.
inline constexpr char kKey[] = "Software\\Pelk\\Corvane";

// Reads a little-endian u32 at `offset`.
std::uint32_t get_u32(const std::string& bytes, std::size_t offset);

std::string read_file(const std::filesystem::path& path);
void write_file(const std::filesystem::path& path, std::string_view contents);

}  // namespace updater::test
