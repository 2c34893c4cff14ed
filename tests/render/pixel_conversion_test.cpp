#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/image/pixel_conversion.h"
#include "engine/image/pixel_format.h"

namespace qrn {
namespace {

// Converts one pixel given as a little-endian integer of its code's bytes.
std::uint32_t convert_one(std::uint32_t from, std::uint32_t to, std::uint32_t pixel, std::uint32_t untouched = 0)
{
    std::uint32_t out = untouched;
    convert_pixels(&pixel, &out, {from, 1, 1}, {to, 1, 1}, 1, 1);
    return out;
}

std::uint32_t argb(std::uint32_t a, std::uint32_t r, std::uint32_t g, std::uint32_t b)
{
    return a << 24 | r << 16 | g << 8 | b;
}

TEST(ConvertPixels, ChannelRescalesAsTruncatingTables)
{
    struct Case {
        const char* name;
        std::uint32_t from, to, pixel, expected;
    };
    const Case cases[] = {
        {"8-bit red 255 to 5 bits gives 30", PF_R8G8B8, PF_R5G6B5, 0xFF0000, 30u << 11},
        {"8-bit green 255 to 6 bits gives 62", PF_R8G8B8, PF_R5G6B5, 0x00FF00, 62u << 5},
        {"5-bit red 31 to 8 bits gives 254, alpha full", PF_R5G6B5, PF_A8R8G8B8, 31u << 11, argb(255, 254, 0, 0)},
        {"A8R8G8B8 to A4R4G4B4", PF_A8R8G8B8, PF_A4R4G4B4, argb(128, 255, 128, 0), 7u << 12 | 14u << 8 | 7u << 4},
        {"8-bit alpha into one bit is always 0", PF_A8R8G8B8, PF_A1R5G5B5, argb(255, 0, 0, 0), 0},
        {"grey replicates into red, green and blue", PF_GREY8, PF_R8G8B8, 0x5A, 0x5A5A5A},
        {"grey into alpha only gives 255", PF_GREY8, PF_A8, 0x12, 0xFF},
        {"colour into alpha only gives 255", PF_R5G6B5, PF_A8, 0x1234, 0xFF},
        {"colour drops alpha and clears X bits", PF_A8R8G8B8, PF_X8R8G8B8, argb(9, 1, 2, 3), argb(0, 1, 2, 3)},
        {"three-byte pixels are read whole", PF_R8G8B8, PF_X8R8G8B8, 0x102030, 0x102030},
        {"R3G3B2 to R8G8B8", PF_R3G3B2, PF_R8G8B8, 0xFF, 0xFEFEFF},
        // Pairs that would otherwise leave memory unset are written too.
        {"grey into colour with alpha: alpha full", PF_GREY8, PF_A8R8G8B8, 0x40, argb(255, 0x40, 0x40, 0x40)},
        {"alpha only into colour with alpha: colour zero", PF_A8, PF_A8R8G8B8, 0x80, argb(0x80, 0, 0, 0)},
        {"colour with alpha into alpha only keeps alpha", PF_A4R4G4B4, PF_A8, 0xF000, 0xFF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(convert_one(c.from, c.to, c.pixel), c.expected);
    }
}

TEST(ConvertPixels, EqualCodesCopyAndImpossibleTargetsStayUntouched)
{
    const std::uint8_t rgb[6] = {1, 2, 3, 4, 5, 6};
    std::uint8_t copy[6] = {};
    convert_pixels(rgb, copy, {PF_R8G8B8, 2, 1}, {PF_R8G8B8, 2, 1}, 2, 1);
    EXPECT_EQ(std::memcmp(rgb, copy, 6), 0);

    EXPECT_EQ(convert_one(PF_P8, PF_A8R8G8B8, 7, 0xDEADBEEF), 0xDEADBEEFu);  // palettes convert to nothing
    EXPECT_EQ(convert_one(PF_R8G8B8, PF_GREY8, 0xFFFFFF, 0x77), 0x77u);      // nothing converts to grey
    EXPECT_EQ(convert_one(PF_A8R8G8B8, PF_DXT1, 0xFFFFFFFF, 0x55), 0x55u);   // no block encoder
}

// ---- DXT ----

std::array<std::uint8_t, 8> dxt1_block(std::uint16_t c0, std::uint16_t c1, std::uint32_t indices)
{
    std::array<std::uint8_t, 8> block{};
    std::memcpy(&block[0], &c0, 2);
    std::memcpy(&block[2], &c1, 2);
    std::memcpy(&block[4], &indices, 4);
    return block;
}

// Indices 0, 1, 2, 3 in the first row, then zeros.
constexpr std::uint32_t kFirstRowCounts = 0 | 1 << 2 | 2 << 4 | 3 << 6;

std::array<std::uint32_t, 16> decode(std::uint32_t code, const std::uint8_t* block, std::uint32_t to = PF_A8R8G8B8)
{
    std::array<std::uint32_t, 16> pixels{};
    convert_pixels(block, pixels.data(), {code, 4, 4}, {to, 4, 4}, 4, 4);
    return pixels;
}

TEST(DecodeDxt1, FourColourPaletteFromTheEndpointsAndTheirThirds)
{
    const auto block = dxt1_block(0xFFFF, 0x0000, kFirstRowCounts);
    const auto pixels = decode(PF_DXT1, block.data(), PF_X8R8G8B8);
    EXPECT_EQ(pixels[0], 0xFEFEFEu);  // 254: the truncating 5/6-bit rescale
    EXPECT_EQ(pixels[1], 0x000000u);
    EXPECT_EQ(pixels[2], 0xAAAAAAu);  // 170
    EXPECT_EQ(pixels[3], 0x555555u);  // 85
}

TEST(DecodeDxt1, OpaqueCodeKeepsFourColoursWhenC0IsNotAboveC1)
{
    const auto block = dxt1_block(0x0000, 0xFFFF, kFirstRowCounts);
    const auto pixels = decode(PF_DXT1, block.data());
    EXPECT_EQ(pixels[2], argb(255, 85, 85, 85));
    EXPECT_EQ(pixels[3], argb(255, 170, 170, 170));  // two thirds toward c1, not transparent
}

TEST(DecodeDxt1, OneBitAlphaCodeUsesTheThreeColourModeWithTransparentBlack)
{
    const auto three_colour = decode(PF_DXT1_ALPHA, dxt1_block(0x0000, 0xFFFF, kFirstRowCounts).data());
    EXPECT_EQ(three_colour[0], argb(255, 0, 0, 0));
    EXPECT_EQ(three_colour[1], argb(255, 254, 254, 254));
    EXPECT_EQ(three_colour[2], argb(255, 128, 128, 128));  // the midpoint
    EXPECT_EQ(three_colour[3], argb(0, 0, 0, 0));
    const auto four_colour = decode(PF_DXT1_ALPHA, dxt1_block(0xFFFF, 0x0000, kFirstRowCounts).data());
    EXPECT_EQ(four_colour[3], argb(255, 85, 85, 85));
}

std::array<std::uint8_t, 16> dxt5_block(std::uint8_t a0, std::uint8_t a1, std::uint64_t alpha_indices)
{
    std::array<std::uint8_t, 16> block{};
    block[0] = a0;
    block[1] = a1;
    std::memcpy(&block[2], &alpha_indices, 6);
    const auto colour = dxt1_block(0xFFFF, 0xFFFF, 0);
    std::memcpy(&block[8], colour.data(), 8);
    return block;
}

// Pixel i takes alpha index i for i = 0..7.
constexpr std::uint64_t kAlphaIndexRamp = 0 | 1 << 3 | 2 << 6 | 3 << 9 | 4 << 12 | 5 << 15 | 6 << 18 | 7 << 21;

TEST(DecodeDxt5, EightValueRampWhenA0IsAboveA1)
{
    const auto block = dxt5_block(255, 0, kAlphaIndexRamp);
    const auto pixels = decode(PF_DXT5, block.data());
    const std::uint32_t expected[8] = {255, 0, 219, 182, 146, 109, 73, 36};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(pixels[i] >> 24, expected[i]) << "index " << i;
    EXPECT_EQ(pixels[0] & 0xFFFFFF, 0xFEFEFEu);
}

TEST(DecodeDxt5, SixValueRampWithZeroAndFullWhenA0IsNotAboveA1)
{
    const auto block = dxt5_block(0, 255, kAlphaIndexRamp);
    const auto pixels = decode(PF_DXT5, block.data());
    const std::uint32_t expected[8] = {0, 255, 51, 102, 153, 204, 0, 255};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(pixels[i] >> 24, expected[i]) << "index " << i;
}

TEST(DecodeDxt5, IndicesCrossTheBoundaryBetweenTheTwoWords)
{
    // Pixel 10 straddles bits 30..32 of the 48-bit index field.
    const std::uint64_t indices = std::uint64_t{5} << 30 | std::uint64_t{7} << 45;
    const auto pixels = decode(PF_DXT5, dxt5_block(255, 0, indices).data());
    EXPECT_EQ(pixels[10] >> 24, 109u);  // value 5
    EXPECT_EQ(pixels[15] >> 24, 36u);   // value 7
    EXPECT_EQ(pixels[9] >> 24, 255u);   // value 0
}

TEST(DecodeDxt4, IsDecodedLikeDxt5)
{
    const auto block = dxt5_block(255, 0, kAlphaIndexRamp);
    EXPECT_EQ(decode(PF_DXT4, block.data()), decode(PF_DXT5, block.data()));
}

TEST(DecodeDxt3, EveryPixelOfARowTakesItsOwnNibble)
{
    std::array<std::uint8_t, 16> block{};
    block[0] = 0x10;  // row 0: pixels 0..3 alphas 0, 1, 2, 15
    block[1] = 0xF2;
    const auto colour = dxt1_block(0, 0, 0);
    std::memcpy(&block[8], colour.data(), 8);
    for (std::uint32_t code : {PF_DXT2, PF_DXT3}) {
        const auto pixels = decode(code, block.data());
        EXPECT_EQ(pixels[0] >> 24, 0u);
        EXPECT_EQ(pixels[1] >> 24, 17u);
        EXPECT_EQ(pixels[2] >> 24, 34u);
        EXPECT_EQ(pixels[3] >> 24, 255u);
        EXPECT_EQ(pixels[4] >> 24, 0u);
    }
}

TEST(DecodeDxt, BlocksFillLeftToRightThenDownInFourRowSteps)
{
    // An 8 x 8 DXT1 level of four single-colour blocks: red, green, blue, white.
    std::array<std::uint8_t, 32> level{};
    const std::uint16_t colours[] = {0xF800, 0x07E0, 0x001F, 0xFFFF};
    for (int i = 0; i < 4; ++i) std::memcpy(&level[8 * i], dxt1_block(colours[i], colours[i], 0).data(), 8);
    std::vector<std::uint32_t> pixels(64);
    convert_pixels(level.data(), pixels.data(), {PF_DXT1, 8, 8}, {PF_X8R8G8B8, 8, 8}, 8, 8);
    EXPECT_EQ(pixels[0], 0xFE0000u);
    EXPECT_EQ(pixels[3 * 8 + 7], 0x00FE00u);
    EXPECT_EQ(pixels[4 * 8 + 0], 0x0000FEu);
    EXPECT_EQ(pixels[7 * 8 + 7], 0xFEFEFEu);
}

TEST(DecodeDxt, LevelsSmallerThanABlockTakeItsTopLeftPart)
{
    // A 2 x 2 level: indices 1 at (1, 0) and 2 at (0, 1), outside pixels ignored.
    const std::uint32_t indices = 1u << 2 | 2u << 8 | 3u << 6 | 3u << 30;
    for (std::uint32_t code : {PF_DXT1, PF_DXT5}) {
        SCOPED_TRACE(code);
        std::vector<std::uint8_t> block(pixel_layout(code).bytes);
        const auto colour = dxt1_block(0xFFFF, 0x0000, indices);
        std::memcpy(block.data() + block.size() - 8, colour.data(), 8);
        std::array<std::uint32_t, 5> pixels;
        pixels.fill(0x12345678);
        convert_pixels(block.data(), pixels.data(), {code, 2, 2}, {PF_X8R8G8B8, 2, 2}, 2, 2);
        EXPECT_EQ(pixels[0], 0xFEFEFEu);
        EXPECT_EQ(pixels[1], 0x000000u);
        EXPECT_EQ(pixels[2], 0xAAAAAAu);
        EXPECT_EQ(pixels[3], 0xFEFEFEu);
        EXPECT_EQ(pixels[4], 0x12345678u);  // nothing written past the level
    }
}

TEST(DecodeDxt, IntoSmallerPixelFormats)
{
    const auto block = dxt1_block(0xFFFF, 0x0000, kFirstRowCounts);
    std::array<std::uint16_t, 16> rgb565{};
    convert_pixels(block.data(), rgb565.data(), {PF_DXT1, 4, 4}, {PF_R5G6B5, 4, 4}, 4, 4);
    EXPECT_EQ(rgb565[0], 0xFFFF);  // 5- and 6-bit endpoints map onto themselves
    EXPECT_EQ(rgb565[1], 0x0000);
    std::array<std::uint8_t, 16> alpha{};
    convert_pixels(block.data(), alpha.data(), {PF_DXT1, 4, 4}, {PF_A8, 4, 4}, 4, 4);
    EXPECT_EQ(alpha[1], 0xFF);  // opaque DXT1 has full alpha
}

TEST(PixelFormat, LevelSizesAndPreferences)
{
    EXPECT_EQ(level_size(PF_A8R8G8B8, 256, 64), 65536u);
    EXPECT_EQ(level_size(PF_R8G8B8, 256, 64), 49152u);
    EXPECT_EQ(level_size(PF_DXT1, 8, 8), 32u);
    EXPECT_EQ(level_size(PF_DXT1, 2, 2), 8u);
    EXPECT_EQ(level_size(PF_DXT5, 1, 1), 16u);
    EXPECT_EQ(level_size(20, 4, 4), 0u);
    EXPECT_EQ(level_size(PF_A8R8G8B8, 0xFFFFFFFF, 0xFFFFFFFF), 0xFFFFFFFE00000001ull * 4);
    const auto grey = texture_format_preferences(PF_GREY8);
    EXPECT_EQ(std::vector<std::uint32_t>(grey.begin(), grey.end()),
              (std::vector<std::uint32_t>{9, 10, 11, 3, 4, 5, 6, 7, 2, 8}));
    EXPECT_TRUE(texture_format_preferences(PF_P8).empty());
    EXPECT_EQ(texture_format_preferences(PF_DXT1_ALPHA)[0], PF_DXT1_ALPHA);
}

}  // namespace
}  // namespace qrn
