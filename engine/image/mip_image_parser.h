#pragma once

#include "engine/image/archive_image_parser.h"

namespace qrn {

// The engine's own texture files: the magic bytes 46 C4 53 4B, the pixel-format
// code, width and height (u32 each), then every level tightly packed, top row
// first, down to 1 pixel on the smaller side. Level sizes come from the code.
class MIPImageParser final : public LevelChainParser {
public:
    using LevelChainParser::LevelChainParser;

    // Throws std::runtime_error "<name> appears to be corrupted, or has the
    // wrong file format" for another magic or an unknown code, and
    // ImageParserException for a truncated or empty image.
    void open() override;
};

}  // namespace qrn
