#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/exceptions.h"
#include "engine/image/dds_image_parser.h"
#include "engine/image/general_image_parser.h"
#include "engine/image/image_parser_exception.h"
#include "engine/image/mip_image_parser.h"
#include "engine/image/pixel_format.h"
#include "engine/image/targa_image_parser.h"
#include "memory_locator.h"
#include "mutator.h"

namespace qrn {
namespace {

using testing::bytes_of;
using testing::MemoryLocator;

std::string tga(std::uint8_t type, std::uint16_t width, std::uint16_t height, std::uint8_t depth,
                std::uint8_t descriptor, const std::string& pixels, std::uint8_t map_type = 0,
                std::uint16_t map_length = 0, std::uint8_t map_bits = 0, const std::string& id = "")
{
    std::string file(18, '\0');
    file[0] = static_cast<char>(id.size());
    file[1] = static_cast<char>(map_type);
    file[2] = static_cast<char>(type);
    std::memcpy(&file[5], &map_length, 2);
    file[7] = static_cast<char>(map_bits);
    std::memcpy(&file[12], &width, 2);
    std::memcpy(&file[14], &height, 2);
    file[16] = static_cast<char>(depth);
    file[17] = static_cast<char>(descriptor);
    return file + id + std::string(map_length * ((map_bits + 1) / 8), 'm') + pixels;
}

std::string dds(const char* four_cc, std::uint32_t width, std::uint32_t height, std::uint32_t levels,
                std::uint32_t linear_size, const std::string& data)
{
    std::string header(124, '\0');
    std::memcpy(&header[8], &height, 4);
    std::memcpy(&header[12], &width, 4);
    std::memcpy(&header[16], &linear_size, 4);
    std::memcpy(&header[24], &levels, 4);
    std::memcpy(&header[80], four_cc, 4);
    return "DDS " + header + data;
}

std::string mip(std::uint32_t code, std::uint32_t width, std::uint32_t height, const std::string& data)
{
    return bytes_of(std::uint32_t{0x4B53C446}) + bytes_of(code) + bytes_of(width) + bytes_of(height) + data;
}

// A run of bytes whose value tells its offset, so misplaced reads show.
std::string pattern(std::size_t size, std::uint8_t seed)
{
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(seed + i * 7);
    return bytes;
}

template <class Parser>
class OpenParser {
public:
    OpenParser(const std::string& file, const std::string& name = "image")
    {
        locator.files[name] = file;
        parser = Parser(name, &locator);
        parser.open();
    }
    std::vector<std::uint8_t> read(const ImageDescriptor& wanted)
    {
        std::vector<std::uint8_t> out(level_size(wanted.format, wanted.width, wanted.height));
        parser.read(out.data(), wanted);
        return out;
    }
    MemoryLocator locator;
    Parser parser;
};

std::vector<std::uint8_t> bytes(const std::string& text) { return std::vector<std::uint8_t>(text.begin(), text.end()); }

// ---- TGA ----

TEST(TargaImageParser, RowsAreStoredBottomUpWhateverTheOriginBits)
{
    // Stored rows (A, B) then (C, D); the descriptor claims a top-left origin.
    const std::string stored =
        "AAAbbb"
        "CCCddd";
    OpenParser<TargaImageParser> tga_file(tga(2, 2, 2, 24, 0x20, stored));
    EXPECT_EQ(tga_file.parser.descriptor(), (ImageDescriptor{PF_R8G8B8, 2, 2}));
    EXPECT_EQ(tga_file.parser.level_count(), 1);
    EXPECT_TRUE(tga_file.parser.is_scalable());
    EXPECT_EQ(tga_file.read({PF_R8G8B8, 2, 2}), bytes("CCCdddAAAbbb"));
}

TEST(TargaImageParser, DepthsGiveTheirCodesAndSixteenBitsIs565)
{
    OpenParser<TargaImageParser> red(tga(2, 1, 1, 16, 0, bytes_of(std::uint16_t{0xF800})));
    EXPECT_EQ(red.parser.descriptor().format, PF_R5G6B5);
    const auto pixel = red.read({PF_A8R8G8B8, 1, 1});
    EXPECT_EQ(pixel, (std::vector<std::uint8_t>{0, 0, 254, 255}));  // B, G, R, A: full red

    OpenParser<TargaImageParser> grey(tga(3, 1, 1, 8, 8, "\x40"));
    EXPECT_EQ(grey.parser.descriptor().format, PF_GREY8);
    OpenParser<TargaImageParser> argb(tga(2, 1, 1, 32, 0x28, "abcd"));
    EXPECT_EQ(argb.parser.descriptor().format, PF_A8R8G8B8);
}

TEST(TargaImageParser, SkipsTheIdAndTheColourMap)
{
    OpenParser<TargaImageParser> file(tga(2, 1, 1, 24, 0, "xyz", 1, 3, 24, "identity"));
    EXPECT_EQ(file.read({PF_R8G8B8, 1, 1}), bytes("xyz"));
}

TEST(TargaImageParser, ResamplesByNearestNeighbour)
{
    // 4 x 2, stored bottom row first: the top row is 0..3, the bottom row 4..7.
    std::string stored;
    for (std::uint8_t p : {4, 5, 6, 7, 0, 1, 2, 3}) stored += std::string(3, static_cast<char>('a' + p));
    OpenParser<TargaImageParser> file(tga(2, 4, 2, 24, 0, stored));
    EXPECT_EQ(file.read({PF_R8G8B8, 2, 1}), bytes("aaaccc"));  // source (0, 0) and (2, 0)
    EXPECT_EQ(file.read({PF_R8G8B8, 8, 1}), bytes("aaaaaabbbbbbccccccdddddd"));
}

TEST(TargaImageParser, RefusalsAsTable)
{
    struct Case {
        const char* name;
        std::string file;
        const char* error;
    };
    const Case cases[] = {
        {"run-length type", tga(10, 1, 1, 24, 0, "abc"), "t.tga: Unsupported TARGA type"},
        {"colour-mapped type", tga(1, 1, 1, 8, 0, "a"), "t.tga: Unsupported TARGA type"},
        {"colour map type 2", tga(2, 1, 1, 24, 0, "abc", 2), "t.tga: Palettized TARGA files unsupported"},
        {"32 bits without alpha bits", tga(2, 1, 1, 32, 0, "abcd"), "t.tga: Unsupported color depth"},
        {"8 bits without alpha bits", tga(3, 1, 1, 8, 0, "a"), "t.tga: Unsupported color depth"},
        {"16 bits 1:5:5:5", tga(2, 1, 1, 16, 1, "ab"), "t.tga: Unsupported color depth"},
        {"truncated pixels", tga(2, 100, 100, 24, 0, "abc"), "t.tga: Image data is truncated"},
        {"no columns", tga(2, 0, 4, 24, 0, ""), "t.tga: Image has no pixels"},
        {"no rows", tga(3, 4, 0, 8, 8, ""), "t.tga: Image has no pixels"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryLocator locator;
        locator.files["t.tga"] = c.file;
        TargaImageParser parser("t.tga", &locator);
        try {
            parser.open();
            ADD_FAILURE() << "opened";
        } catch (const ImageParserException& error) {
            EXPECT_STREQ(error.what(), c.error);
        }
    }
}

TEST(ImageParsers, OpeningNeedsALocatorAndAFile)
{
    TargaImageParser no_locator("t.tga", nullptr);
    try {
        no_locator.open();
        FAIL() << "opened without a locator";
    } catch (const AssertionException& error) {
        EXPECT_EQ(error.expression(), "locator()!=0");
    }
    MemoryLocator locator;
    MIPImageParser missing("gone.mip", &locator);
    try {
        missing.open();
        FAIL() << "opened a missing file";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "Image parser cannot open gone.mip.");
    }
    TargaImageParser closed("t.tga", &locator);
    try {
        closed.descriptor();
        FAIL() << "a closed file answered";
    } catch (const AssertionException& error) {
        EXPECT_EQ(error.expression(), "_archive.get()!=0");
    }
}

// ---- DDS ----

TEST(DDSImageParser, LevelsFollowTheSidesAndTheBlockSize)
{
    struct Case {
        const char* four_cc;
        std::uint32_t code;
        std::uint32_t linear_size;
        std::array<std::uint32_t, 4> sizes;
    };
    const Case cases[] = {
        {"DXT1", PF_DXT1, 32, {32, 8, 8, 8}},
        {"DXT5", PF_DXT5, 64, {64, 16, 16, 16}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.four_cc);
        std::string data;
        for (std::uint32_t i = 0; i < 4; ++i) data += pattern(c.sizes[i], static_cast<std::uint8_t>(i * 50));
        OpenParser<DDSImageParser> file(dds(c.four_cc, 8, 8, 4, c.linear_size, data));
        EXPECT_EQ(file.parser.descriptor(), (ImageDescriptor{c.code, 8, 8}));
        EXPECT_EQ(file.parser.level_count(), 4);
        EXPECT_FALSE(file.parser.is_scalable());
        std::uint32_t offset = 0;
        for (std::uint32_t i = 0; i < 4; ++i) {
            // Levels lie one after another from offset 128: 128, 160, 168, 176 for DXT1.
            EXPECT_EQ(file.read({c.code, 8u >> i, 8u >> i}), bytes(data.substr(offset, c.sizes[i]))) << i;
            offset += c.sizes[i];
        }
    }
}

TEST(DDSImageParser, ReadInAnotherCodeRunsTheDecoder)
{
    // One DXT5 block: alpha endpoints 255/0 with every index 7, colour white.
    const std::uint8_t raw[16] = {0xFF, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0};
    const std::string block(reinterpret_cast<const char*>(raw), sizeof raw);
    OpenParser<DDSImageParser> file(dds("DXT5", 4, 4, 1, 16, block));
    const auto pixels = file.read({PF_A8R8G8B8, 4, 4});
    EXPECT_EQ(pixels[3], 36);   // alpha index 7 on the 255..0 ramp
    EXPECT_EQ(pixels[2], 254);  // red of white through the 5-bit table
}

TEST(DDSImageParser, HeadersAreNotTrusted)
{
    struct Case {
        const char* name;
        std::string file;
        int levels;  // -1: refused
    };
    const std::string eight_by_eight_dxt1 = pattern(56, 1);
    const Case cases[] = {
        {"no level count is one level", dds("DXT1", 8, 8, 0, 32, eight_by_eight_dxt1), 1},
        {"level count capped at the chain", dds("DXT1", 8, 8, 1000, 32, eight_by_eight_dxt1), 4},
        {"linear size ignored", dds("DXT1", 8, 8, 4, 0xFFFFFFF0, eight_by_eight_dxt1), 4},
        {"truncated data", dds("DXT1", 8, 8, 4, 32, pattern(40, 1)), -1},
        {"huge sides", dds("DXT5", 0x40000000, 0x40000000, 1, 16, pattern(16, 1)), -1},
        {"zero width", dds("DXT1", 0, 8, 1, 8, pattern(8, 1)), -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryLocator locator;
        locator.files["x.dds"] = c.file;
        DDSImageParser parser("x.dds", &locator);
        if (c.levels < 0) {
            EXPECT_THROW(parser.open(), ImageParserException);
        } else {
            parser.open();
            EXPECT_EQ(parser.level_count(), c.levels);
        }
    }
}

TEST(DDSImageParser, UnknownFourCcIsRefused)
{
    MemoryLocator locator;
    locator.files["x.dds"] = dds("ATI2", 4, 4, 1, 16, pattern(16, 0));
    DDSImageParser parser("x.dds", &locator);
    try {
        parser.open();
        FAIL() << "opened";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "x.ddsHas an unrecognized DDS file type.");
    }
}

// ---- MIP ----

TEST(MIPImageParser, LevelCountFromTheSmallerSideAndSizesFromTheCode)
{
    std::string data;
    for (std::uint32_t i = 0; i < 7; ++i) data += pattern(level_size(PF_A8R8G8B8, 256u >> i, 64u >> i), i);
    OpenParser<MIPImageParser> argb(mip(PF_A8R8G8B8, 256, 64, data));
    EXPECT_EQ(argb.parser.level_count(), 7);
    EXPECT_EQ(argb.read({PF_A8R8G8B8, 256, 64}).size(), 65536u);
    EXPECT_EQ(argb.read({PF_A8R8G8B8, 4, 1}), bytes(data.substr(data.size() - 16)));

    // Two bytes per pixel: the levels are 8, 2 bytes (4 x 1 and 2 x 1... of a 2 x 2 image).
    OpenParser<MIPImageParser> rgb565(mip(PF_R5G6B5, 2, 2,
                                          "aabbccdd"
                                          "ee"));
    EXPECT_EQ(rgb565.parser.level_count(), 2);
    EXPECT_EQ(rgb565.read({PF_R5G6B5, 1, 1}), bytes("ee"));
}

TEST(MIPImageParser, RefusesForeignAndBrokenFiles)
{
    struct Case {
        const char* name;
        std::string file;
        const char* error;
    };
    const Case cases[] = {
        {"wrong magic", "RIFF" + std::string(12, '\0'), "m.mip appears to be corrupted, or has the wrong file format"},
        {"unknown code", mip(20, 1, 1, "abcd"), "m.mip appears to be corrupted, or has the wrong file format"},
        {"truncated", mip(PF_A8R8G8B8, 4, 4, "abcd"), "m.mip: Image data is truncated"},
        {"empty", mip(PF_A8R8G8B8, 0, 4, ""), "m.mip: Image has no pixels"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryLocator locator;
        locator.files["m.mip"] = c.file;
        MIPImageParser parser("m.mip", &locator);
        try {
            parser.open();
            ADD_FAILURE() << "opened";
        } catch (const std::runtime_error& error) {
            EXPECT_STREQ(error.what(), c.error);
        }
    }
}

TEST(LevelChainParser, ASizeNoLevelHasIsReadFromTheSmallestLevelWithinBounds)
{
    OpenParser<MIPImageParser> file(mip(PF_A8R8G8B8, 2, 2, pattern(16, 3) + "wxyz"));
    // 3 x 3 is no stored size: the smallest level is converted at the wanted size,
    // the missing pixels read as zero instead of past the level.
    const auto pixels = file.read({PF_X8R8G8B8, 3, 3});
    EXPECT_EQ(pixels.size(), 36u);
    EXPECT_EQ(pixels[0], 'w');
    EXPECT_EQ(pixels[4], 0);
}

// ---- General parser ----

TEST(GeneralImageParser, ProbesDdsThenMipThenTga)
{
    MemoryLocator locator;
    locator.files["x.tga"] = tga(2, 1, 1, 24, 0, "abc");
    locator.files["x.dds"] = dds("DXT1", 4, 4, 1, 8, pattern(8, 0));
    GeneralImageParser parser("x", &locator);
    parser.open();
    EXPECT_EQ(parser.descriptor().format, PF_DXT1);
    parser.close();

    locator.files.erase("x.dds");
    parser.open();
    EXPECT_EQ(parser.descriptor().format, PF_R8G8B8);
    EXPECT_FALSE(parser.is_scalable());  // never scalable, even over a TGA
    std::array<std::uint8_t, 3> pixel{};
    parser.read(pixel.data(), {PF_R8G8B8, 1, 1});
    EXPECT_EQ(pixel, (std::array<std::uint8_t, 3>{'a', 'b', 'c'}));
    parser.close();

    locator.files.clear();
    try {
        parser.open();
        FAIL() << "opened nothing";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "Cannot find image x.*");
    }
}

TEST(GeneralImageParser, ForwardingWithoutAParserIsAnAssertion)
{
    GeneralImageParser parser("x", nullptr);
    try {
        parser.level_count();
        FAIL() << "answered without a parser";
    } catch (const AssertionException& error) {
        EXPECT_EQ(error.expression(), "_current_parser.get()");
    }
    EXPECT_THROW(parser.open(), AssertionException);
}

TEST(GeneralImageParser, ExtensionMapHandsOutRegisteredParsers)
{
    EXPECT_EQ(GeneralImageParser::parser_for_extension(".xyz"), nullptr);
    GeneralImageParser::register_extension(".xyz", [] { return std::make_unique<TargaImageParser>(); });
    const auto parser = GeneralImageParser::parser_for_extension(".xyz");
    ASSERT_NE(parser, nullptr);
    EXPECT_NE(dynamic_cast<TargaImageParser*>(parser.get()), nullptr);
}

// ---- Robustness ----

// Deterministic mutations of small valid files: each mutated file opens and
// reads, or throws a std::exception; nothing may crash (run under the sanitizers).
TEST(ImageFiles, MutatedFilesLoadOrThrow)
{
    std::string dxt_levels;
    for (std::uint32_t size : {32, 8, 8, 8}) dxt_levels += pattern(size, 9);
    const std::pair<const char*, std::string> seeds[] = {
        {"s.tga", tga(2, 3, 2, 24, 0, pattern(18, 1), 1, 2, 24, "id")},
        {"s.tga", tga(3, 4, 4, 8, 8, pattern(16, 2))},
        {"s.dds", dds("DXT1", 8, 8, 4, 32, dxt_levels)},
        {"s.dds", dds("DXT5", 4, 8, 2, 32, pattern(48, 3))},
        {"s.mip", mip(PF_A8R8G8B8, 4, 2, pattern(32 + 8, 4))},
        {"s.mip", mip(PF_R5G6B5, 2, 2, pattern(10, 5))},
    };
    testing::Mutator mutator(2024);
    int loaded = 0;
    for (int round = 0; round < 3000; ++round) {
        const auto& [name, seed] = seeds[round % std::size(seeds)];
        const std::string file = mutator.mutate(seed);
        MemoryLocator locator;
        locator.files[name] = file;
        const std::string base = std::string(name).substr(0, 1);
        GeneralImageParser parser(base, &locator);
        try {
            parser.open();
            const ImageDescriptor d = parser.descriptor();
            for (std::uint32_t code : {d.format, std::uint32_t{PF_A8R8G8B8}, std::uint32_t{PF_R5G6B5}}) {
                const ImageDescriptor wanted{code, std::min(d.width, 64u), std::min(d.height, 64u)};
                std::vector<std::uint8_t> out(level_size(wanted.format, wanted.width, wanted.height));
                parser.read(out.data(), wanted);
            }
            parser.close();
            ++loaded;
        } catch (const std::exception&) {
        }
    }
    EXPECT_GT(loaded, 100);  // the mutations leave many files readable
}

}  // namespace
}  // namespace qrn
