#pragma once

#include <cstdint>
#include <span>

namespace qrn {

// The engine's pixel-format codes 0..19. They are stored in MIP files, so the
// numbers are part of a file format.
enum PixelFormat : std::uint32_t {
    PF_GREY8 = 0,
    PF_A8 = 1,
    PF_R3G3B2 = 2,
    PF_R5G6B5 = 3,
    PF_X1R5G5B5 = 4,
    PF_A1R5G5B5 = 5,
    PF_X4R4G4B4 = 6,
    PF_A4R4G4B4 = 7,
    PF_A8R3G3B2 = 8,
    PF_R8G8B8 = 9,
    PF_X8R8G8B8 = 10,
    PF_A8R8G8B8 = 11,
    PF_P8 = 12,
    PF_A8P8 = 13,
    PF_DXT1 = 14,
    PF_DXT1_ALPHA = 15,
    PF_DXT2 = 16,
    PF_DXT3 = 17,
    PF_DXT4 = 18,
    PF_DXT5 = 19,
};
inline constexpr std::uint32_t kPixelFormatCount = 20;

enum class PixelKind : std::uint8_t {
    grey = 0,          // one 8-bit grey channel
    alpha = 1,         // alpha only
    colour = 2,        // colour without alpha (X bits are written as zero)
    colour_alpha = 3,  // colour with alpha
    palette = 4,       // palette indices; nothing converts to or from them
    block = 5,         // DXT block-compressed
};

// Channel order of PixelLayout's arrays.
enum Channel : int { kAlpha = 0, kRed = 1, kGreen = 2, kBlue = 3 };

// How one code lays out a pixel. A pixel of codes 0..11 is a little-endian
// integer of `bytes` bytes; channel c is (pixel >> shift[c]) & (levels[c] - 1),
// and levels[c] == 0 means the channel is absent. The grey code keeps its one
// channel in the alpha slot. For DXT codes `bytes` is the size of a 4x4 block.
struct PixelLayout {
    PixelKind kind;
    std::uint8_t bytes;
    std::uint16_t levels[4];
    std::uint8_t shift[4];
};

bool is_valid_pixel_format(std::uint32_t code);

// The layout of a valid code (see is_valid_pixel_format).
const PixelLayout& pixel_layout(std::uint32_t code);

bool is_dxt(std::uint32_t code);

// Bytes of one image level of width x height pixels in code: rows without
// padding, or whole 4x4 blocks for DXT codes (a partial block counts whole).
// 0 for an invalid code.
std::uint64_t level_size(std::uint32_t code, std::uint32_t width, std::uint32_t height);

// The codes a device tries for a texture of code, in order of preference;
// each stands for the graphics format of that code (DXT1 for 14 and 15). An
// empty list for the palette codes: no texture can be made of them.
std::span<const std::uint32_t> texture_format_preferences(std::uint32_t code);

}  // namespace qrn
