#pragma once

#include <string>

#include "tools/lib/image_files.h"

namespace qrn::tools {

// A font sheet drawn from a ".glyphs" table: directives, one a line, then one
// block per character of '#' (ink) and '.' rows, each pixel scaled up.
//   map latin           character map: latin (224 cells, code c in cell c - 32)
//                       or verbose (60 cells in the engine's Verbose order)
//   sheet 256 256       sheet size; square, as text measures glyphs in texture units
//   cell 15 17          cell interior, width and height
//   columns 16          cells per row; they must divide the map's cell count
//   scale 2             pixels per drawn dot
//   offset 2 2          where a glyph starts inside its cell
//   baseline 7          glyph rows above the baseline; rows after them are the
//                       descenders, which g, j, p, q, y and the Windows-1252
//                       letters that descend (c cedilla, y acute, ...) must ink
//   grid ff00ff         grid colour (rrggbb or rrggbbaa), also the sheet's first pixel
//   ink ffffff          glyph colour; the rest of a cell is transparent black
//   glyph A             a character: itself, or its code in decimal (196 for A umlaut)
// ';' starts a comment line.
struct GlyphSheet {
    Canvas canvas;
    std::size_t cell_count = 0;
    std::string map;
    int baseline = -1;  // pixels from a cell's first inner row to the baseline; -1 without one
};

// Throws SourceError naming the file, line and directive for unknown directives,
// bad values, duplicate glyphs, rows of another width, glyphs that leave their cell
// and letters with a descender that have no ink below the baseline.
GlyphSheet draw_glyph_sheet(const std::string& file, const std::string& text);

// Reads a written sheet back through the engine's Targa parser and image font
// and throws std::runtime_error when the font does not find `cells` cells, when
// any ink (a pixel neither transparent nor the grid colour) lies outside the
// cells the font finds, or, given the map and a baseline, when a letter with a
// descender has ink in its cell but none below the baseline.
void check_font_sheet(const std::string& path, std::size_t cells, const std::string& map = "latin",
                      int baseline = -1);

}  // namespace qrn::tools
