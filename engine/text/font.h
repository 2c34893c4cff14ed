#pragma once

#include <cstdint>

namespace qrn {

class Texture;

// Where a glyph stands on its font's texture: the texture coordinates (0 to 1
// across the sheet) of its cell's left, top, right and bottom edges.
struct GlyphRect {
    float left = 0.0f;
    float top = 0.0f;
    float right = 0.0f;
    float bottom = 0.0f;

    friend bool operator==(const GlyphRect&, const GlyphRect&) = default;
};

// The rectangle of a character the font has no glyph for; it is too thin to count as a glyph.
inline constexpr GlyphRect kMissingGlyph{0.0f, 0.0f, 0.0001f, 0.0001f};

// A bitmap font: a texture with the glyphs of single-byte characters on it.
class Font {
public:
    virtual ~Font() = default;

    // The texture holding the glyphs, owned by the font.
    virtual Texture* texture() = 0;
    // The character's rectangle, or kMissingGlyph when has_glyph is false.
    virtual GlyphRect glyph(std::uint8_t character) = 0;
    virtual bool has_glyph(std::uint8_t character) = 0;
};

}  // namespace qrn
