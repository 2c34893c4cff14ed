#include "engine/image/mip_image_parser.h"

#include <algorithm>
#include <bit>
#include <stdexcept>

#include "engine/image/pixel_format.h"
#include "engine/io/archive_values.h"

namespace qrn {

namespace {

constexpr std::uint32_t kMagic = 0x4B53C446;
constexpr std::uint32_t kHeaderSize = 16;

}  // namespace

void MIPImageParser::open()
{
    Archive& file = open_archive();
    const auto corrupted = [&] {
        return std::runtime_error(file_name() + " appears to be corrupted, or has the wrong " + "file format");
    };
    if (read_value<std::uint32_t>(file) != kMagic) throw corrupted();
    descriptor_.format = read_value<std::uint32_t>(file);
    if (!is_valid_pixel_format(descriptor_.format)) throw corrupted();
    descriptor_.width = read_value<std::uint32_t>(file);
    descriptor_.height = read_value<std::uint32_t>(file);
    // floor(log2(smaller side)) + 1: the halvings of the smaller side until it reaches 0.
    const auto count = static_cast<std::uint32_t>(std::bit_width(std::min(descriptor_.width, descriptor_.height)));
    build_levels(kHeaderSize, count);
}

}  // namespace qrn
