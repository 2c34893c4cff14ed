#include "engine/image/targa_image_parser.h"

#include <cstring>
#include <vector>

#include "engine/image/pixel_conversion.h"
#include "engine/image/pixel_format.h"
#include "engine/io/archive_values.h"

namespace qrn {

namespace {

std::uint32_t header_u16(const std::uint8_t* header, std::size_t offset)
{
    return header[offset] | header[offset + 1] << 8;
}

// The pixel-format code of a depth and attribute-bit pair, or -1.
int targa_code(std::uint32_t depth, std::uint32_t attribute_bits)
{
    if (depth == 8 && attribute_bits == 8) return PF_GREY8;
    if (depth == 16 && attribute_bits == 0) return PF_R5G6B5;
    if (depth == 24 && attribute_bits == 0) return PF_R8G8B8;
    if (depth == 32 && attribute_bits == 8) return PF_A8R8G8B8;
    return -1;
}

}  // namespace

void TargaImageParser::open()
{
    Archive& file = open_archive();
    read_values(file, header_, sizeof header_);
    const std::uint32_t image_type = header_[2];
    if (image_type != 2 && image_type != 3) refuse("Unsupported TARGA type");
    if (header_[1] > 1) refuse("Palettized TARGA files unsupported");
    descriptor_.width = header_u16(header_, 12);
    descriptor_.height = header_u16(header_, 14);
    // A side of 0 has nothing to resample from when read at another size.
    if (descriptor_.width == 0 || descriptor_.height == 0) refuse("Image has no pixels");
    const int code = targa_code(header_[16], header_[17] & 0x0F);
    if (code < 0) refuse("Unsupported color depth");
    descriptor_.format = static_cast<std::uint32_t>(code);
    const std::uint32_t map_entry_bytes = (header_[7] + 1u) / 8;
    pixel_offset_ = 18 + header_[0] + header_u16(header_, 5) * map_entry_bytes;
    if (pixel_offset_ + level_size(descriptor_.format, descriptor_.width, descriptor_.height) > file.size()) {
        refuse("Image data is truncated");
    }
}

ImageDescriptor TargaImageParser::descriptor()
{
    archive();  // asserts that the file is open
    return descriptor_;
}

void TargaImageParser::read(void* destination, const ImageDescriptor& wanted)
{
    Archive& file = archive();
    file.set_position(pixel_offset_);
    const std::uint32_t bytes = pixel_layout(descriptor_.format).bytes;
    const std::uint32_t w = descriptor_.width;
    const std::uint32_t h = descriptor_.height;
    const std::uint64_t row_bytes = std::uint64_t{w} * bytes;

    const bool straight = wanted == descriptor_;
    std::vector<std::uint8_t> image;
    auto* target = static_cast<std::uint8_t*>(destination);
    if (!straight) {
        image.resize(row_bytes * h);
        target = image.data();
    }
    // The first stored row is the bottom row of the image.
    for (std::uint32_t row = h; row-- > 0;) read_values(file, target + row * row_bytes, row_bytes);
    if (straight) return;
    if (wanted.width == 0 || wanted.height == 0) return;

    if (wanted.width != w || wanted.height != h) {
        // Nearest neighbour in 16.16 fixed point.
        const std::uint32_t step_x = (w << 16) / wanted.width;
        const std::uint32_t step_y = (h << 16) / wanted.height;
        std::vector<std::uint8_t> resampled(std::uint64_t{wanted.width} * wanted.height * bytes);
        std::uint8_t* out = resampled.data();
        for (std::uint32_t y = 0; y < wanted.height; ++y) {
            const std::uint8_t* source_row = image.data() + ((std::uint64_t{y} * step_y) >> 16) * row_bytes;
            for (std::uint32_t x = 0; x < wanted.width; ++x, out += bytes) {
                std::memcpy(out, source_row + ((std::uint64_t{x} * step_x) >> 16) * bytes, bytes);
            }
        }
        image = std::move(resampled);
    }
    convert_pixels(image.data(), destination, descriptor_, wanted, wanted.width, wanted.height);
}

}  // namespace qrn
