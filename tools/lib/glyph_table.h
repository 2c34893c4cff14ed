#pragma once

#include <string>

#include "tools/lib/image_files.h"

namespace qrn::tools {

// A font sheet drawn from a ".glyphs" table: directives, one a line, then one
// block per character of '#' (ink) and '.' rows, each pixel scaled up.
//   map latin           character map: latin (224 cells, code c in cell c - 32)
//                       or verbose (60 cells in the engine's Verbose order)
//   sheet 256 256       sheet size
//   cell 15 17          cell interior, width and height
//   columns 16          cells per row; they must divide the map's cell count
//   scale 2             pixels per drawn dot
//   offset 2 2          where a glyph starts inside its cell
//   grid ff00ff         grid colour (rrggbb or rrggbbaa), also the sheet's first pixel
//   ink ffffff          glyph colour; the rest of a cell is transparent black
//   glyph A             a character: itself, or its code in decimal (196 for A umlaut)
// ';' starts a comment line.
struct GlyphSheet {
    Canvas canvas;
    std::size_t cell_count = 0;
    std::string map;
};

// Throws SourceError naming the file, line and directive for unknown directives,
// bad values, duplicate glyphs, rows of another width and glyphs that leave their cell.
GlyphSheet draw_glyph_sheet(const std::string& file, const std::string& text);

// Reads a written sheet back through the engine's Targa parser and Latin image
// font; throws std::runtime_error when the font does not find `cells` cells.
void check_font_sheet(const std::string& path, std::size_t cells);

}  // namespace qrn::tools
