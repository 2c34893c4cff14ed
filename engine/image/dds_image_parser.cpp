#include "engine/image/dds_image_parser.h"

#include <cstring>
#include <stdexcept>

#include "engine/image/pixel_format.h"
#include "engine/io/archive_values.h"

namespace qrn {

namespace {

constexpr std::uint32_t kDataOffset = 128;

constexpr std::uint32_t four_cc(const char (&text)[5])
{
    return std::uint32_t(std::uint8_t(text[0])) | std::uint32_t(std::uint8_t(text[1])) << 8 |
           std::uint32_t(std::uint8_t(text[2])) << 16 | std::uint32_t(std::uint8_t(text[3])) << 24;
}

std::uint32_t header_u32(const std::uint8_t* header, std::size_t offset)
{
    std::uint32_t value;
    std::memcpy(&value, header + offset, 4);
    return value;
}

}  // namespace

void DDSImageParser::open()
{
    Archive& file = open_archive();
    read_value<std::uint32_t>(file);  // magic, not checked
    read_values(file, header_, sizeof header_);
    switch (header_u32(header_, 80)) {
        case four_cc("DXT1"):
            descriptor_.format = PF_DXT1;
            break;
        case four_cc("DXT2"):
            descriptor_.format = PF_DXT2;
            break;
        case four_cc("DXT3"):
            descriptor_.format = PF_DXT3;
            break;
        case four_cc("DXT4"):
            descriptor_.format = PF_DXT4;
            break;
        case four_cc("DXT5"):
            descriptor_.format = PF_DXT5;
            break;
        default:
            throw std::runtime_error(file_name() + "Has an unrecognized DDS file type.");
    }
    descriptor_.height = header_u32(header_, 8);
    descriptor_.width = header_u32(header_, 12);
    build_levels(kDataOffset, std::max(header_u32(header_, 24), 1u));
}

}  // namespace qrn
