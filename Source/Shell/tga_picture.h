#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A TGA picture as 32-bit ARGB words, rows top to bottom.
struct TgaPicture {
    std::uint32_t width = 0, height = 0;
    std::vector<std::uint32_t> argb;
};

// Reads `file_name` in `folder`. False when the file is missing; throws the
// image reader's errors for a file that is not a readable TGA picture.
bool read_tga_picture(const std::string& folder, const std::string& file_name, TgaPicture& picture);
