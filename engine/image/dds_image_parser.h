#pragma once

#include "engine/image/archive_image_parser.h"

namespace qrn {

// DirectDraw Surface files with DXT1..DXT5 data: a 4-byte magic, a 124-byte
// header, then the mip levels from offset 128, largest first. Level sizes come
// from the sides and the block size (the header's linear size is not trusted),
// a missing level count counts as one level, and the chain stops at 1 pixel.
class DDSImageParser final : public LevelChainParser {
public:
    using LevelChainParser::LevelChainParser;

    // Throws std::runtime_error "<name>Has an unrecognized DDS file type." for
    // another FourCC, ImageParserException for a truncated or empty image.
    void open() override;

private:
    std::uint8_t header_[124] = {};
};

}  // namespace qrn
