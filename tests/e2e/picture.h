#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <vector>

namespace e2e {

// A screenshot read with the engine's TGA reader: rows from the top, pixels as
// A8R8G8B8.
struct Picture {
    std::uint32_t width = 0, height = 0;
    std::vector<std::uint32_t> pixels;

    struct Colour {
        int r = 0, g = 0, b = 0;
    };
    // The pixel at fractions of the width and height from the top-left corner.
    Colour at(double x, double y) const;
    // True when every channel of the pixel is within `tolerance` of the colour.
    bool near(double x, double y, Colour colour, int tolerance) const;
    // How many pixels of the part from (left, top) to (right, bottom), in
    // fractions of the width and height, are of a colour `wanted` takes.
    long count(double left, double top, double right, double bottom,
               const std::function<bool(const Colour&)>& wanted) const;
};

// Throws std::runtime_error when the file is missing or no image.
Picture read_picture(const std::filesystem::path& file);

}  // namespace e2e
