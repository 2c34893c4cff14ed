#pragma once

#include <string>

#include "tools/lib/image_files.h"
#include "tools/lib/zml_source.h"

namespace qrn::tools {

// An image drawn from an ".img" recipe:
//   <image width=".." height=".." format="rgb24|rgba32|grey8" rows="texture|terrain">
//     <fill colour=".."/>  <gradient from=".." to=".." axis="x|y"/>
//     <checker size=".." a=".." b=".."/>  <rect x y w h colour/>
//     <disc x y r colour/>  <ring x y r width colour/>  <border width colour/>
//     <noise seed cell from to/>  <polygon points="x,y x,y x,y .." colour/>
//   </image>
// Operations paint in order; colours are "rrggbb" or "rrggbbaa".
struct ImageRecipe {
    Canvas canvas;
    TgaPixels pixels = TgaPixels::rgb24;
    RowOrder order = RowOrder::texture;
};

// Draws the recipe; throws SourceError for an unknown element or attribute and
// for values out of range.
ImageRecipe draw_image(const ZmlSource& source);

// The bytes of the output file, chosen by the output name's extension: ".tga"
// (the recipe's pixels and row order), ".dds" (DXT1) or ".mip" (code 11).
// Throws std::runtime_error for another extension or sides the format cannot hold.
std::string encode_image(const ImageRecipe& image, const std::string& output);

// Reads a written TGA back through the engine's Targa parser and compares every
// pixel with the canvas (alpha only for 32-bit files, green only for grey);
// throws std::runtime_error naming the first difference.
void check_tga(const std::string& path, const Canvas& canvas, TgaPixels pixels, RowOrder order);

}  // namespace qrn::tools
