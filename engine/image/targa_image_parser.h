#pragma once

#include "engine/image/archive_image_parser.h"

namespace qrn {

// Uncompressed TGA files (image type 2 true colour or 3 grey) of 8-bit grey,
// 16-bit 5:6:5, 24-bit and 32-bit pixels. Rows are read as stored bottom-up
// whatever the origin bits say. Any size can be read (nearest-neighbour resampling).
class TargaImageParser final : public ArchiveImageParser {
public:
    using ArchiveImageParser::ArchiveImageParser;

    // Reads and checks the header; refusals are ImageParserException with
    // "Unsupported TARGA type", "Palettized TARGA files unsupported" or
    // "Unsupported color depth".
    void open() override;

    ImageDescriptor descriptor() override;
    int level_count() override { return 1; }
    bool is_scalable() override { return true; }
    void read(void* destination, const ImageDescriptor& wanted) override;

private:
    std::uint8_t header_[18] = {};
    std::uint32_t pixel_offset_ = 0;
};

}  // namespace qrn
