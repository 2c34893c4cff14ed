#pragma once

#include <cstdint>
#include <string>

#include "engine/text/font.h"

namespace text_test {

// A font whose glyphs are all one line unit wide: printable ASCII (32 to 126)
// has glyphs, nothing else does.
class FixedFont final : public qrn::Font {
public:
    qrn::Texture* texture() override { return nullptr; }
    qrn::GlyphRect glyph(std::uint8_t character) override
    {
        return has_glyph(character) ? qrn::GlyphRect{0.0f, 0.0f, 0.1f, 0.1f} : qrn::kMissingGlyph;
    }
    bool has_glyph(std::uint8_t character) override { return character >= 32 && character <= 126; }
};

// A 32-bit Targa font sheet of columns x rows cells of 4 x 6 texels inside a
// magenta grid, every cell inked white: one texel, or the whole cell when solid.
inline std::string font_sheet_tga(std::uint32_t columns, std::uint32_t rows, bool solid = false)
{
    const std::uint32_t width = columns * 5 + 1;
    const std::uint32_t height = rows * 7 + 1;
    std::string bytes(18, '\0');
    bytes[2] = 2;  // uncompressed true colour
    bytes[12] = char(width & 0xFF), bytes[13] = char(width >> 8);
    bytes[14] = char(height & 0xFF), bytes[15] = char(height >> 8);
    bytes[16] = 32, bytes[17] = 8;
    // Rows are stored bottom first; pixels as B, G, R, A.
    for (std::uint32_t row = height; row-- > 0;) {
        for (std::uint32_t x = 0; x < width; ++x) {
            std::uint32_t argb = 0x00000000;
            if (row % 7 == 0 || x % 5 == 0)
                argb = 0xFFFF00FF;
            else if (solid || (row % 7 == 3 && x % 5 == 2))
                argb = 0xFFFFFFFF;
            for (int shift : {0, 8, 16, 24}) bytes.push_back(char((argb >> shift) & 0xFF));
        }
    }
    return bytes;
}

}  // namespace text_test
