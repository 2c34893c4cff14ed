#include "engine/image/pixel_format.h"

#include <array>

#include "engine/core/exceptions.h"

namespace qrn {

namespace {

constexpr PixelKind G = PixelKind::grey, A = PixelKind::alpha, C = PixelKind::colour, CA = PixelKind::colour_alpha,
                    P = PixelKind::palette, B = PixelKind::block;

constexpr std::array<PixelLayout, kPixelFormatCount> kLayouts{{
    {G, 1, {256, 0, 0, 0}, {0, 0, 0, 0}},           // 0 grey
    {A, 1, {256, 0, 0, 0}, {0, 0, 0, 0}},           // 1 A8
    {C, 1, {0, 8, 8, 4}, {0, 5, 2, 0}},             // 2 R3G3B2
    {C, 2, {0, 32, 64, 32}, {0, 11, 5, 0}},         // 3 R5G6B5
    {C, 2, {0, 32, 32, 32}, {0, 10, 5, 0}},         // 4 X1R5G5B5
    {CA, 2, {2, 32, 32, 32}, {15, 10, 5, 0}},       // 5 A1R5G5B5
    {C, 2, {0, 16, 16, 16}, {0, 8, 4, 0}},          // 6 X4R4G4B4
    {CA, 2, {16, 16, 16, 16}, {12, 8, 4, 0}},       // 7 A4R4G4B4
    {CA, 2, {256, 8, 8, 4}, {8, 5, 2, 0}},          // 8 A8R3G3B2
    {C, 3, {0, 256, 256, 256}, {0, 16, 8, 0}},      // 9 R8G8B8
    {C, 4, {0, 256, 256, 256}, {0, 16, 8, 0}},      // 10 X8R8G8B8
    {CA, 4, {256, 256, 256, 256}, {24, 16, 8, 0}},  // 11 A8R8G8B8
    {P, 1, {}, {}},                                 // 12 P8
    {P, 2, {}, {}},                                 // 13 A8P8
    {B, 8, {}, {}},                                 // 14 DXT1
    {B, 8, {}, {}},                                 // 15 DXT1 with one-bit alpha
    {B, 16, {}, {}},                                // 16 DXT2
    {B, 16, {}, {}},                                // 17 DXT3
    {B, 16, {}, {}},                                // 18 DXT4
    {B, 16, {}, {}},                                // 19 DXT5
}};

constexpr std::uint32_t kRgbFirst[] = {9, 10, 11, 3, 4, 5, 6, 7, 2, 8};
constexpr std::uint32_t kAlphaOnly[] = {1, 8, 11, 7, 5};
constexpr std::uint32_t kR3G3B2[] = {2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
constexpr std::uint32_t kR5G6B5[] = {3, 9, 10, 11, 4, 5, 6, 7, 8, 2};
constexpr std::uint32_t kX1R5G5B5[] = {4, 5, 3, 9, 10, 11, 6, 7, 2, 8};
constexpr std::uint32_t kA1R5G5B5[] = {5, 11, 7, 8};
constexpr std::uint32_t kX4R4G4B4[] = {6, 7, 4, 5, 9, 10, 11, 2, 8};
constexpr std::uint32_t kA4R4G4B4[] = {7, 11, 8, 5};
constexpr std::uint32_t kA8R3G3B2[] = {8, 11, 7, 5};
constexpr std::uint32_t kX8R8G8B8[] = {10, 9, 11, 3, 4, 5, 6, 7, 2, 8};
constexpr std::uint32_t kA8R8G8B8[] = {11, 7, 8, 5};
constexpr std::uint32_t kDxt1[] = {14, 3, 4, 5, 6, 7, 2, 8, 9, 10, 11};
constexpr std::uint32_t kDxt1Alpha[] = {15, 5, 7, 8, 11};
constexpr std::uint32_t kDxt2[] = {16, 7, 8, 5, 11};
constexpr std::uint32_t kDxt3[] = {17, 7, 8, 5, 11};
constexpr std::uint32_t kDxt4[] = {18, 7, 8, 11, 5};
constexpr std::uint32_t kDxt5[] = {19, 7, 8, 11, 5};

constexpr std::array<std::span<const std::uint32_t>, kPixelFormatCount> kPreferences{{
    kRgbFirst, kAlphaOnly, kR3G3B2, kR5G6B5, kX1R5G5B5, kA1R5G5B5,  kX4R4G4B4, kA4R4G4B4, kA8R3G3B2, kRgbFirst,
    kX8R8G8B8, kA8R8G8B8,  {},      {},      kDxt1,     kDxt1Alpha, kDxt2,     kDxt3,     kDxt4,     kDxt5,
}};

}  // namespace

bool is_valid_pixel_format(std::uint32_t code) { return code < kPixelFormatCount; }

const PixelLayout& pixel_layout(std::uint32_t code)
{
    QRN_ASSERT(is_valid_pixel_format(code));
    return kLayouts[code];
}

bool is_dxt(std::uint32_t code) { return code >= PF_DXT1 && code <= PF_DXT5; }

std::uint64_t level_size(std::uint32_t code, std::uint32_t width, std::uint32_t height)
{
    if (!is_valid_pixel_format(code)) return 0;
    const std::uint64_t bytes = kLayouts[code].bytes;
    if (is_dxt(code)) return ((std::uint64_t{width} + 3) / 4) * ((std::uint64_t{height} + 3) / 4) * bytes;
    return std::uint64_t{width} * height * bytes;
}

std::span<const std::uint32_t> texture_format_preferences(std::uint32_t code)
{
    if (!is_valid_pixel_format(code)) return {};
    return kPreferences[code];
}

}  // namespace qrn
