// Font sheets: finding the cells, the three character maps, and the sheet
// served as the font's own texture with the grid colour keyed out.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/image/pixel_conversion.h"
#include "engine/scene/engine_context.h"
#include "engine/text/image_font.h"
#include "font_sheet.h"
#include "recording_device.h"

namespace qrn {
namespace {

using testing::GridSheet;
using testing::SheetProducer;

constexpr std::uint32_t kGrid = 0xFFFF00FF;
constexpr std::uint32_t kPaper = 0xFF102030;

void expect_glyph(const GlyphRect& actual, const GlyphRect& expected)
{
    EXPECT_FLOAT_EQ(actual.left, expected.left);
    EXPECT_FLOAT_EQ(actual.top, expected.top);
    EXPECT_FLOAT_EQ(actual.right, expected.right);
    EXPECT_FLOAT_EQ(actual.bottom, expected.bottom);
}

TEST(ImageFont, CellsLieBetweenTheGridPixelsOfACellRow)
{
    // Row 0 opens a cell row, row 1 marks the cell edges, row 16 closes the cells.
    SheetProducer sheet(40, 32, kPaper);
    sheet.fill_row(0, kGrid);
    for (std::uint32_t x : {0u, 10u, 20u}) sheet.at(x, 1) = kGrid;
    sheet.fill_row(16, kGrid);
    sheet.at(30, 20) = kGrid;  // a lone grid pixel below the last cell row changes nothing

    LatinImageFont font(sheet);
    ASSERT_EQ(font.glyphs().size(), 2u);
    expect_glyph(font.glyphs()[0], {1.0f / 40, 0.0f, 0.25f, 0.5f});
    expect_glyph(font.glyphs()[1], {0.25f + 1.0f / 40, 0.0f, 0.5f, 0.5f});
    // The sheet is read once, whole, as A8R8G8B8, and closed again.
    EXPECT_EQ(sheet.opens, 1);
    EXPECT_EQ(sheet.closes, 1);
    ASSERT_EQ(sheet.reads.size(), 1u);
    EXPECT_EQ(sheet.reads[0], (ImageDescriptor{PF_A8R8G8B8, 40, 32}));
}

TEST(ImageFont, CellsAreNumberedAlongEachRowThenDownTheSheet)
{
    GridSheet sheet(3, 2, 4, 5, kGrid, kPaper);  // 16 x 13 pixels
    LatinImageFont font(sheet);
    ASSERT_EQ(font.glyphs().size(), 6u);
    expect_glyph(font.glyphs()[0], {1.0f / 16, 0.0f, 5.0f / 16, 6.0f / 13});
    expect_glyph(font.glyphs()[2], {11.0f / 16, 0.0f, 15.0f / 16, 6.0f / 13});
    expect_glyph(font.glyphs()[4], {6.0f / 16, 6.0f / 13, 10.0f / 16, 12.0f / 13});
}

TEST(ImageFont, SheetsWithoutClosedCellsHaveNoGlyphs)
{
    // No row holds two adjacent grid pixels; then an empty sheet.
    SheetProducer scattered(8, 8, kPaper);
    for (std::uint32_t y = 0; y < 8; y += 2) scattered.at(y, y) = scattered.at(0, 0) = kGrid;
    SheetProducer empty(0, 0, kPaper);
    for (SheetProducer* sheet : {&scattered, &empty}) {
        LatinImageFont font(*sheet);
        EXPECT_TRUE(font.glyphs().empty());
        EXPECT_FALSE(font.has_glyph('A'));
        EXPECT_EQ(font.glyph('A'), kMissingGlyph);
        EXPECT_EQ(sheet->closes, sheet->opens);
    }
}

struct MapCase {
    const char* map;
    std::uint8_t character;
    int cell;
};

std::unique_ptr<ImageFont> make_font(const std::string& map, ImageProducer& sheet)
{
    if (map == "latin") return std::make_unique<LatinImageFont>(sheet);
    if (map == "dos") return std::make_unique<USDosImageFont>(sheet);
    return std::make_unique<VerboseImageFont>(sheet);
}

TEST(ImageFont, CharacterMapsGiveTheCellsOfTheirSheetLayouts)
{
    const MapCase cases[] = {
        {"latin", 'A', 33},   {"latin", ' ', 0},    {"latin", 31, -1},    {"latin", 0, -1},      {"latin", 255, 223},
        {"dos", '~', -1},     {"dos", 255, 120},    {"dos", 131, 127},    {"dos", ' ', 0},       {"dos", '}', 93},
        {"dos", 'A', 33},     {"dos", 199, 96},     {"dos", 236, 109},    {"dos", 196, 110},     {"dos", 220, 122},
        {"dos", 162, 123},    {"dos", 165, 125},    {"dos", 127, -1},     {"dos", 128, -1},      {"dos", 31, -1},
        {"verbose", 'a', 0},  {"verbose", 'A', 0},  {"verbose", 'z', 25}, {"verbose", '1', 26},  {"verbose", '9', 34},
        {"verbose", '0', 35}, {"verbose", '.', 36}, {"verbose", '|', 42}, {"verbose", '\\', 44}, {"verbose", ')', 46},
        {"verbose", 196, 47}, {"verbose", 228, 47}, {"verbose", 229, 48}, {"verbose", 214, 49},  {"verbose", 252, 50},
        {"verbose", '%', 51}, {"verbose", ' ', 53}, {"verbose", ',', 58}, {"verbose", '"', 59},  {"verbose", '@', -1},
        {"verbose", 233, -1},
    };
    SheetProducer sheet(1, 1, kPaper);
    for (const MapCase& c : cases) {
        const auto font = make_font(c.map, sheet);
        const int cell = font->glyph_index(c.character);
        EXPECT_EQ(cell < 0 ? -1 : cell, c.cell) << c.map << " " << int(c.character);
    }
}

TEST(ImageFont, CharactersHaveGlyphsOnlyForCellsTheSheetHas)
{
    GridSheet sheet(3, 1, 4, 4, kGrid, kPaper);
    LatinImageFont font(sheet);
    EXPECT_TRUE(font.has_glyph(' '));
    EXPECT_EQ(font.glyph('"'), font.glyphs()[2]);
    EXPECT_FALSE(font.has_glyph('#'));  // cell 3: beyond the sheet
    EXPECT_EQ(font.glyph('#'), kMissingGlyph);
    EXPECT_FALSE(font.has_glyph('\n'));
}

TEST(ImageFont, ServesItsSheetWithTheGridColourTransparent)
{
    EngineContext context("");
    testing::RecordingDevice device;
    GridSheet sheet(2, 1, 3, 3, kGrid, kPaper);
    sheet.cell_pixel(0, 1, 1) = 0xFFFFFFFF;
    auto font = std::make_unique<LatinImageFont>(sheet);

    auto* texture = dynamic_cast<SimpleTexture*>(font->texture());
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->image, font.get());
    EXPECT_EQ(texture->option_a, 1u);
    EXPECT_EQ(texture->option_b, 1u);
    EXPECT_EQ(font->descriptor(), sheet.descriptor());
    EXPECT_EQ(font->level_count(), 1);
    EXPECT_FALSE(font->is_scalable());

    // In codes of 4 and 2 bytes every grid pixel reads 0 and all else as the sheet has it.
    for (std::uint32_t code : {PF_A8R8G8B8, PF_R5G6B5}) {
        const ImageDescriptor wanted{code, 9, 5};
        const std::size_t bytes = pixel_layout(code).bytes;
        std::vector<std::uint8_t> served(level_size(code, 9, 5)), plain(served.size());
        font->open();
        font->read(served.data(), wanted);
        font->close();
        sheet.read(plain.data(), wanted);
        std::vector<std::uint8_t> grid(bytes);
        const std::uint32_t grid_argb = kGrid;
        convert_pixels(&grid_argb, grid.data(), {PF_A8R8G8B8, 1, 1}, wanted, 1, 1);
        int keyed = 0;
        for (std::size_t i = 0; i < served.size(); i += bytes) {
            const bool is_grid = std::equal(grid.begin(), grid.end(), plain.begin() + std::ptrdiff_t(i));
            for (std::size_t b = 0; b < bytes; ++b) EXPECT_EQ(served[i + b], is_grid ? 0 : plain[i + b]) << i;
            keyed += is_grid;
        }
        EXPECT_EQ(keyed, 9 + 9 + 3 * 3) << code;  // two grid rows and three grid columns
    }
    // Three-byte pixels are served as they are.
    std::vector<std::uint8_t> served(level_size(PF_R8G8B8, 9, 5));
    font->read(served.data(), {PF_R8G8B8, 9, 5});
    EXPECT_EQ(served[0], 0xFF);  // blue of the grid colour

    // The texture goes with the font, and the devices hear of it.
    font.reset();
    EXPECT_EQ(device.heard, (std::vector<std::string>{testing::RecordingDevice::line("texture_destroyed", texture)}));
}

}  // namespace
}  // namespace qrn
