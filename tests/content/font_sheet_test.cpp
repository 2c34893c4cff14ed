// Glyph tables: the sheet they draw as the engine's image font reads it, the
// built "quellit" sheet, and the errors of bad tables.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

#include "content_test_support.h"
#include "engine/image/pixel_format.h"
#include "engine/image/targa_image_parser.h"
#include "engine/io/file_archive_locator.h"
#include "engine/text/image_font.h"
#include "tools/lib/glyph_table.h"

namespace qrn::tools::testing {
namespace {

using ::testing::HasSubstr;

const std::string kSheetHeader =
    "map latin\nsheet 256 256\ncell 15 17\ncolumns 16\nscale 2\noffset 2 1\ngrid ff00ff\nink ffffff\n";

using FontSheets = ScratchFolder;

TEST_F(FontSheets, EveryCellOfTheLatinMapIsFoundAndGlyphsStandInTheirCells)
{
    // 'A' (cell 33: column 1, row 2) with its top-left dot inked.
    const GlyphSheet sheet = draw_glyph_sheet("t.glyphs", kSheetHeader + "glyph A\n#.\n..\n");
    ASSERT_EQ(sheet.cell_count, 224u);
    const std::string file = write("sheet.tga", tga_file(sheet.canvas, TgaPixels::rgba32, RowOrder::texture));
    EXPECT_NO_THROW(check_font_sheet(file, 224));
    EXPECT_THROW(check_font_sheet(file, 60), std::runtime_error);

    FileArchiveLocator locator(folder_.string());
    TargaImageParser parser("sheet.tga", &locator);
    LatinImageFont font(parser);
    ASSERT_EQ(font.glyphs().size(), 224u);
    // The cell interior of 'A' starts at x = 17, y = 37 (after two cell rows of 18).
    const GlyphRect a = font.glyph('A');
    EXPECT_FLOAT_EQ(a.left * 256, 17.0f);
    EXPECT_FLOAT_EQ(a.top * 256, 36.0f);  // the separator row above the cell
    // The dot is 2 x 2 pixels at the glyph offset (2, 1) inside the cell.
    EXPECT_EQ(sheet.canvas.at(17 + 2, 37 + 1), 0xFFFFFFFFu);
    EXPECT_EQ(sheet.canvas.at(17 + 3, 37 + 2), 0xFFFFFFFFu);
    EXPECT_EQ(sheet.canvas.at(17 + 4, 37 + 1), 0x00000000u);
    // The last column's right edge is the sheet's last pixel.
    EXPECT_FLOAT_EQ(font.glyph(47).right * 256, 255.0f);
}

TEST_F(FontSheets, VerboseSheetsPlaceGlyphsInTheEnginesVerboseOrder)
{
    const std::string table =
        "map verbose\nsheet 161 161\ncell 15 17\ncolumns 10\nscale 1\noffset 0 0\ngrid ff00ff\nink ffffff\n"
        "glyph A\n#\nglyph 196\n#\n";
    const GlyphSheet sheet = draw_glyph_sheet("v.glyphs", table);
    ASSERT_EQ(sheet.cell_count, 60u);
    const std::string file = write("verbose.tga", tga_file(sheet.canvas, TgaPixels::rgba32, RowOrder::texture));
    ASSERT_NO_THROW(check_font_sheet(file, 60));
    FileArchiveLocator locator(folder_.string());
    TargaImageParser parser("verbose.tga", &locator);
    VerboseImageFont font(parser);
    ASSERT_EQ(font.glyphs().size(), 60u);
    // Each inked dot sits at the top-left of the cell the Verbose map gives its character.
    for (const std::uint8_t c : {std::uint8_t('A'), std::uint8_t(196)}) {
        const GlyphRect rect = font.glyph(c);
        const auto x = std::uint32_t(std::lround(rect.left * 161)), y = std::uint32_t(std::lround(rect.top * 161)) + 1;
        EXPECT_EQ(sheet.canvas.at(x, y), 0xFFFFFFFFu) << int(c);
    }
    EXPECT_THROW(draw_glyph_sheet("v.glyphs", table + "glyph ~\n#\n"), std::runtime_error);  // no cell in that map
}

TEST_F(FontSheets, LastColumnCellsOnAWiderSheetAreAsWideAsTheOthers)
{
    // Ten columns of pitch 16 end at x = 160 on a 256-wide sheet: the last
    // column's cells must not stretch to the sheet's edge.
    const GlyphSheet sheet = draw_glyph_sheet(
        "w.glyphs", "map verbose\nsheet 256 256\ncell 15 17\ncolumns 10\nscale 1\noffset 0 0\ngrid ff00ff\nink ffffff\n");
    const std::string file = write("wide.tga", tga_file(sheet.canvas, TgaPixels::rgba32, RowOrder::texture));
    ASSERT_NO_THROW(check_font_sheet(file, 60));
    FileArchiveLocator locator(folder_.string());
    TargaImageParser parser("wide.tga", &locator);
    VerboseImageFont font(parser);
    ASSERT_EQ(font.glyphs().size(), 60u);
    for (std::size_t i = 0; i < font.glyphs().size(); ++i) {
        const GlyphRect& cell = font.glyphs()[i];
        EXPECT_FLOAT_EQ((cell.right - cell.left) * 256, 15.0f) << "cell " << i;
    }
}

TEST(BuiltFont, QuellitHas224CellsAndNoGridColourInsideAnyCell)
{
    const std::string file = std::string(CORVANE_GAMEDATA_DIR) + "/data/graphics/fonts/latin/quellit.tga";
    // Seven dot rows of two pixels above the baseline, below the cell's one-pixel top margin.
    constexpr int kBaseline = 1 + 7 * 2;
    ASSERT_NO_THROW(check_font_sheet(file, 224, "latin", kBaseline));
    FileArchiveLocator locator(std::string(CORVANE_GAMEDATA_DIR) + "/data/graphics/fonts/latin");
    TargaImageParser parser("quellit.tga", &locator);
    parser.open();
    const ImageDescriptor size = parser.descriptor();
    ASSERT_EQ(size, (ImageDescriptor{PF_A8R8G8B8, 512, 512}));
    std::vector<std::uint32_t> pixels(512 * 512);
    parser.read(pixels.data(), size);
    parser.close();
    // The parser reads bottom-up storage as top row first: pixel (0, 0) is the grid.
    EXPECT_EQ(pixels[0], 0xFFFF00FFu);
    LatinImageFont font(parser);
    int inked_cells = 0;
    for (const GlyphRect& cell : font.glyphs()) {
        bool inked = false;
        for (int y = int(cell.top * 512) + 1; y < int(cell.bottom * 512); ++y) {
            for (int x = int(cell.left * 512); x < int(cell.right * 512); ++x) {
                const std::uint32_t p = pixels[std::size_t(y) * 512 + std::size_t(x)];
                ASSERT_NE(p, 0xFFFF00FFu) << "grid colour inside a cell at " << x << ", " << y;
                inked = inked || p == 0xFFFFFFFFu;
            }
        }
        inked_cells += inked;
    }
    // ASCII 33 to 126, the nine accented letters and the six Windows-1252 letters
    // that descend; the blank has no ink.
    EXPECT_EQ(inked_cells, 94 + 9 + 6);
    // The letters that read wrongly without descenders ink the rows below the
    // baseline; capitals and digits stand on it.
    const auto ink_below_baseline = [&](std::uint8_t c) {
        const GlyphRect cell = font.glyph(c);
        const int top = int(std::lround(cell.top * 512)) + 1;
        for (int y = top + kBaseline; y < int(std::lround(cell.bottom * 512)); ++y) {
            for (int x = int(std::lround(cell.left * 512)); x < int(std::lround(cell.right * 512)); ++x)
                if (pixels[std::size_t(y) * 512 + std::size_t(x)] == 0xFFFFFFFFu) return true;
        }
        return false;
    };
    for (const int c : {int('g'), int('j'), int('p'), int('q'), int('y'), 0xE7, 0xFF})
        EXPECT_TRUE(ink_below_baseline(std::uint8_t(c))) << c;
    for (const char c : {'a', 'A', 'r', 'P', '9'}) EXPECT_FALSE(ink_below_baseline(std::uint8_t(c))) << c;
}

TEST_F(FontSheets, TheSheetCheckFailsOnInkOutsideEveryCellAndOnADescenderWithoutInkBelow)
{
    const std::string header =
        "map latin\nsheet 256 256\ncell 15 17\ncolumns 16\nscale 2\noffset 2 1\nbaseline 6\ngrid ff00ff\nink ffffff\n";
    GlyphSheet sheet = draw_glyph_sheet("t.glyphs", header + "glyph g\n#\n.\n.\n.\n.\n.\n#\n");
    const std::string good = write("good.tga", tga_file(sheet.canvas, TgaPixels::rgba32, RowOrder::texture));
    ASSERT_NO_THROW(check_font_sheet(good, 224, "latin", 1 + 6 * 2));
    // The glyph 'A' (cell 33) with one ink pixel in the grid column right of it.
    sheet.canvas.at(32, 40) = 0xFFFFFFFFu;
    const std::string astray = write("astray.tga", tga_file(sheet.canvas, TgaPixels::rgba32, RowOrder::texture));
    try {
        check_font_sheet(astray, 224);
        FAIL() << "ink between two cells passed";
    } catch (const std::runtime_error& e) {
        EXPECT_THAT(e.what(), HasSubstr("ink outside every cell at 32, 40"));
    }
    // The same 'g' read with a baseline below its lowest dot has no descender.
    try {
        check_font_sheet(good, 224, "latin", 1 + 8 * 2);
        FAIL() << "a g without a descender passed";
    } catch (const std::runtime_error& e) {
        EXPECT_THAT(e.what(), HasSubstr("character 103 has a descender but no ink below the baseline"));
    }
}

struct BadTable {
    const char* what;
    const char* body;
    const char* message;
};

// Lines count from the header's 8.
const BadTable kBadTables[] = {
    {"UnknownDirective", "colour 3\n", "t.glyphs(9): colour: is no directive"},
    {"DrawnTwice", "glyph A\n#\nglyph 65\n#\n", "t.glyphs(11): glyph 65: is drawn twice"},
    {"RaggedRows", "glyph B\n##\n#\n", "t.glyphs(11): glyph 66: its rows differ in width"},
    {"RowOutsideABlock", "glyph C\n#\n\n#.#\n", "t.glyphs(12): row: a glyph row outside a glyph block"},
    {"TooWide", "glyph D\n#######\n", "t.glyphs(9): glyph 68: does not fit in its cell"},
    {"BelowTheMap", "glyph 10\n#\n", "t.glyphs(9): glyph 10: has no cell in the latin map"},
    {"BadCode", "glyph 300\n#\n", "t.glyphs(9): glyph 300: is neither one character nor a code"},
    {"BadColour", "ink white\n", "t.glyphs(9): ink: 'white' is no colour"},
    {"InkIsGrid", "ink ff00ff\n", "ink: must differ from the grid colour"},
    {"OtherMap", "map full\n", "t.glyphs(9): map: the character map 'full' is not supported"},
    {"ColumnsNotDividingTheMap", "columns 13\n", "columns: 13 columns do not divide the map's 224 cells"},
    {"SheetTooSmall", "sheet 64 64\n", "sheet: is too small for 16 x 14 cells"},
    {"SheetNotSquare", "sheet 256 512\n", "sheet: must be square"},
    {"InkBelowTheCell", "glyph E\n#\n#\n#\n#\n#\n#\n#\n#\n#\n", "t.glyphs(9): glyph 69: does not fit in its cell"},
    {"DescenderWithoutBaseline", "glyph g\n#\n", "t.glyphs(9): glyph 103: has a descender but the table sets no baseline"},
    {"DescenderWithoutInkBelow", "baseline 6\nglyph y\n#\n.\n.\n.\n.\n.\n.\n",
     "t.glyphs(10): glyph 121: has a descender but no ink below the baseline"},
};

class BadTables : public ::testing::TestWithParam<BadTable> {};

TEST_P(BadTables, NameFileLineAndDirective)
{
    try {
        draw_glyph_sheet("t.glyphs", kSheetHeader + GetParam().body);
        FAIL() << "accepted";
    } catch (const std::runtime_error& e) {
        EXPECT_THAT(e.what(), HasSubstr(GetParam().message));
    }
}

INSTANTIATE_TEST_SUITE_P(Tables, BadTables, ::testing::ValuesIn(kBadTables),
                         [](const auto& info) { return std::string(info.param.what); });

}  // namespace
}  // namespace qrn::tools::testing
