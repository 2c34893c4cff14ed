#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "engine/image/image_producer.h"
#include "engine/render/texture.h"
#include "engine/text/font.h"

namespace qrn {

// A font read from a font sheet: an image on which the glyphs stand in cells
// bounded by pixels of a grid colour, the colour of the sheet's top-left pixel.
// A row holding two horizontally adjacent grid pixels closes the cells above
// it and opens a row of cells in the row below, whose grid pixels are the
// cells' left and right edges. Cells are numbered left to right, cell rows top
// to bottom; a subclass maps characters to cell numbers.
//
// The font serves the sheet as the image of its own texture, with the grid
// colour made transparent. Destroying the font destroys that texture (every
// render device is told).
class ImageFont : public ImageProducer, public Font {
public:
    // Reads the whole sheet from `source` once (open, descriptor, read as
    // A8R8G8B8, close) and finds the cells. The source is not owned; it must
    // outlive the font, which reads it again whenever a device loads the
    // texture. Faults of the source pass through (the source is closed).
    explicit ImageFont(ImageProducer& source);
    ~ImageFont() override;

    ImageFont(const ImageFont&) = delete;
    ImageFont& operator=(const ImageFont&) = delete;

    // Font. The character table is built from glyph_index on first use.
    Texture* texture() override { return &texture_; }
    GlyphRect glyph(std::uint8_t character) override;
    bool has_glyph(std::uint8_t character) override;

    // The cells of the sheet in cell order.
    const std::vector<GlyphRect>& glyphs() const { return glyphs_; }

    // ImageProducer: the sheet as its source gives it, one level, with every
    // pixel of the grid colour (the first pixel read) turned into 0 for pixel
    // sizes of 1, 2 and 4 bytes; 3-byte and DXT pixels are passed unchanged.
    void open() override { source_->open(); }
    bool query_flag() override { return false; }
    ImageDescriptor descriptor() override { return source_->descriptor(); }
    int level_count() override { return 1; }
    bool is_scalable() override { return false; }
    void read(void* destination, const ImageDescriptor& wanted) override;
    void close() override { source_->close(); }

    // The cell number of a character in this font's character map; negative
    // when the map has none.
    virtual int glyph_index(std::uint8_t character) const = 0;

private:
    void find_cells();
    void build_character_table();

    SimpleTexture texture_;
    ImageProducer* source_;
    std::vector<GlyphRect> glyphs_;
    // Per character code its cell, or null; empty until first asked.
    std::vector<const GlyphRect*> character_table_;
};

// Latin sheets: every code from 32 (blank) on has the cell code - 32.
class LatinImageFont final : public ImageFont {
public:
    using ImageFont::ImageFont;
    int glyph_index(std::uint8_t character) const override;
};

// Sheets in the order of the US DOS code page from its character 32. Characters
// are read as Windows-1252: the ASCII range but the tilde, the accented
// letters, the cent, pound and yen signs and the florin that the DOS page has.
class USDosImageFont final : public ImageFont {
public:
    using ImageFont::ImageFont;
    int glyph_index(std::uint8_t character) const override;
};

// Sheets of 60 cells without letter case: letters, digits 1 to 9 then 0, a
// few signs and the letters with umlaut or ring (Windows-1252).
class VerboseImageFont final : public ImageFont {
public:
    using ImageFont::ImageFont;
    int glyph_index(std::uint8_t character) const override;
};

}  // namespace qrn
