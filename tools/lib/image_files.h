#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qrn::tools {

// A picture being made: A8R8G8B8 pixels, row 0 at the top.
struct Canvas {
    Canvas() = default;
    Canvas(std::uint32_t w, std::uint32_t h, std::uint32_t argb = 0)
        : width(w), height(h), pixels(std::size_t{w} * h, argb)
    {
    }
    std::uint32_t& at(std::uint32_t x, std::uint32_t y) { return pixels[std::size_t{y} * width + x]; }
    std::uint32_t at(std::uint32_t x, std::uint32_t y) const { return pixels[std::size_t{y} * width + x]; }

    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint32_t> pixels;
};

// Pixel sizes of the TGA files written.
enum class TgaPixels { rgb24, rgba32, grey8 };
// How rows are stored: `texture` bottom row first (as TGA readers and textures
// expect), `terrain` row 0 first (the terrain readers count rows from the file's start).
enum class RowOrder { texture, terrain };

// An uncompressed TGA (type 2, or 3 for grey; grey is the green channel).
std::string tga_file(const Canvas& canvas, TgaPixels pixels, RowOrder order);

// A DDS file of one DXT1 level (opaque). Sides must be multiples of 4.
std::string dds_dxt1_file(const Canvas& canvas);

// A MIP file of code 11 (A8R8G8B8) with every level down to 1 pixel on the
// smaller side, each level the 2 x 2 average of the one above.
std::string mip_argb_file(const Canvas& canvas);

}  // namespace qrn::tools
