#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/text/text.h"
#include "tests/list_box/list_box_support.h"
#include "tests/render/recording_device.h"

namespace {

using list_box_test::kChar;

struct FitCase {
    const char* name;
    bool multiline;
    const char* filler;
    float columnChars;  // the column's width in characters
    const char* text;
    std::int32_t firstSubRow;
    std::int32_t rowLimit;
    const char* shown;
    std::int32_t subRows;
    std::int32_t visibleSubRows;
};

// Single-line rows count one sub-row whatever they show.
const FitCase kFitCases[] = {
    {"narrower than two characters, single-line", false, "", 1.5f, "abcdef", 0, 5, "", 1, 1},
    {"narrower than two characters, multiline", true, "", 1.5f, "abcdef", 0, 5, "", 1, 0},
    {"fits as it is", false, "", 6.0f, "abcdef", 0, 5, "abcdef", 1, 1},
    {"slightly too wide: cut until text, ellipsis and one more ellipsis fit", false, "", 10.0f, "abcdefghijk", 0, 5,
     "abcd...", 1, 1},
    {"nothing but the ellipsis fits", false, "", 5.0f, "abcdefgh", 0, 5, "...", 1, 1},
    {"third word wraps behind the filler, the blank consumed", true, "  ", 6.0f, "aa bb cc", 0, 5, "aa bb\n  cc", 2,
     2},
    {"a hyphenated word breaks after its hyphen", true, "  ", 7.0f, "ab cd-efgh", 0, 5, "ab cd-\n  efgh", 2, 2},
    {"one long word breaks at the column edge", true, "  ", 5.0f, "abcdefgh", 0, 5, "abcde\n  fgh", 2, 2},
    {"a long word after a wrap is broken where the previous sub-row ended", true, "", 4.0f, "ab cdefghij", 0, 5,
     "ab c\ndefg\nhij", 3, 3},
    {"a row limit of 2 keeps the first two of four sub-rows", true, "", 2.0f, "aa bb cc dd", 0, 2, "aa\nbb", 4, 2},
    {"first sub-row 1 with a limit of 2 keeps sub-rows 2 and 3", true, "", 2.0f, "aa bb cc dd", 1, 2, "bb\ncc", 4, 2},
    {"a negative row limit shows nothing", true, "", 2.0f, "aa bb", 0, -1, "", 1, 0},
    {"a negative column width hides the text", false, "", -1.0f, "abc", 0, 5, "", 1, 1},
};

// A one-column row set up as a case asks, showing line 0.
class RowFitting : public ::testing::TestWithParam<FitCase> {
protected:
    RowFitting()
    {
        ellipsis.text = "...";
        ellipsis.fit = false;
        ellipsis.size = {kChar, kChar};
    }

    std::unique_ptr<ListBoxRow> makeRow(const FitCase& c)
    {
        auto row = std::make_unique<ListBoxRow>(ellipsis, 1);
        row->setFont(&font);
        row->setTextSize(kChar);
        row->setColumnWidths({c.columnChars * kChar});
        row->setMultiline(c.multiline);
        row->setFiller(c.filler);
        row->setLineIndex(0);
        return row;
    }

    static void expectShown(const ListBoxRow& row, const FitCase& c)
    {
        EXPECT_EQ(row.columnText(0).text, c.shown);
        EXPECT_EQ(row.subRowCount(), c.multiline ? c.subRows : 1);
        EXPECT_EQ(row.visibleSubRowCount(), c.visibleSubRows);
    }

    text_test::FixedFont font;
    qrn::Text ellipsis{&font};
};

TEST_P(RowFitting, ShowsTheFittedText)
{
    const FitCase& c = GetParam();
    const auto row = makeRow(c);
    row->setTexts({c.text});
    row->setFirstSubRow(c.firstSubRow);
    row->layout(c.rowLimit);
    expectShown(*row, c);
}

// A fit kept from another row's layout at another first sub-row and row
// limit, used by a fresh row, gives what fitting anew gives.
TEST_P(RowFitting, AKeptFitShowsWhatFittingShows)
{
    const FitCase& c = GetParam();
    std::vector<FittedText> fits;
    const auto maker = makeRow(c);
    maker->setTexts({c.text}, &fits, 7);
    maker->setFirstSubRow(1);
    maker->layout(1);
    const auto row = makeRow(c);
    row->setTexts({c.text}, &fits, 7);
    row->setFirstSubRow(c.firstSubRow);
    row->layout(c.rowLimit);
    expectShown(*row, c);
}

INSTANTIATE_TEST_SUITE_P(Cases, RowFitting, ::testing::ValuesIn(kFitCases),
                         [](const ::testing::TestParamInfo<FitCase>& info) {
                             std::string name = info.param.name;
                             for (char& ch : name) {
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             }
                             return name;
                         });

// A kept fit stands for its width and settings only; the caller drops it when
// the text changes (here it does not, to show the fit is reused).
TEST(RowFits, AKeptFitIsUsedAtItsWidthWithItsSettingsOnly)
{
    text_test::FixedFont font;
    qrn::Text ellipsis(&font);
    ellipsis.size = {kChar, kChar};
    ListBoxRow row(ellipsis, 1);
    row.setFont(&font);
    row.setTextSize(kChar);
    row.setColumnWidths({6 * kChar});
    row.setMultiline(true);
    row.setFiller("  ");
    std::vector<FittedText> fits;
    row.setTexts({"aa bb cc"}, &fits, 7);
    row.layout(5);
    ASSERT_EQ(row.columnText(0).text, "aa bb\n  cc");
    row.setTexts({"zz yy"}, &fits, 7);
    row.layout(5);
    EXPECT_EQ(row.columnText(0).text, "aa bb\n  cc");
    EXPECT_EQ(row.subRowCount(), 2);
    row.setTexts({"zz yy"}, &fits, 8);
    row.layout(5);
    EXPECT_EQ(row.columnText(0).text, "zz yy");
    row.setTexts({"aa bb cc"}, &fits, 8);
    row.setColumnWidths({8 * kChar});
    row.layout(5);
    EXPECT_EQ(row.columnText(0).text, "aa bb cc");
    // Without settings nothing is kept.
    std::vector<FittedText> unused;
    row.setTexts({"aa bb cc"}, &unused, 0);
    row.layout(5);
    EXPECT_TRUE(unused.empty());
}

class RowGeometry : public ::testing::Test {
protected:
    RowGeometry()
    {
        ellipsis.text = "...";
        ellipsis.size = {kChar, kChar};
        row.setFont(&font);
        row.setTextSize(kChar);
        row.setColumnWidths({4 * kChar, 4 * kChar});
        row.setColumnPadding(kChar);
        row.setPosition(0.25f, 0.5f);
        row.setWidth(1.0f);
        row.setLineIndex(0);
    }
    qrn::EngineContext context{""};  // devices need one
    text_test::FixedFont font;
    qrn::Text ellipsis{&font};
    ListBoxRow row{ellipsis, 2};
};

TEST_F(RowGeometry, LineFeedsAreDroppedAndLongerTextsTakeTheirLinesHeight)
{
    row.setTexts({"a\nb", "x"});
    EXPECT_EQ(row.columnText(0).text, "ab");
    EXPECT_TRUE(row.active());
    row.setMultiline(true);
    row.setColumnWidths({kChar * 2, kChar * 4});
    row.setTexts({"aa bb cc", "x"});
    row.layout(10);
    EXPECT_EQ(row.columnTextWidth(0), 8 * kChar);
    row.layout(10);
    EXPECT_EQ(row.height(), 3 * kChar);
    EXPECT_EQ(row.columnText(1).position[0], 0.25f + 2 * kChar + kChar);
}

TEST_F(RowGeometry, HitsAreStrictOnTheLeftAndTopEdges)
{
    row.setTexts({"ab", "cd"});
    row.layout(1);
    const float inside = 0.5f + kChar / 2;
    struct Probe {
        float x, y;
        bool over;
    } probes[] = {
        {0.25f, inside, false},                         // on the left edge
        {0.3f, 0.5f, false},                            // on the top edge
        {0.3f, inside, true},                           // just inside
        {0.25f + 10 * kChar - 0.001f, inside, true},    // inside the last column's padding
        {0.25f + 10 * kChar, inside, false},            // on the right edge
        {0.3f, 0.5f + kChar, false},                    // on the bottom edge
    };
    for (const Probe& p : probes) EXPECT_EQ(row.isOver(p.x, p.y), p.over) << p.x << ", " << p.y;
    row.setLineIndex(-1);
    EXPECT_FALSE(row.isOver(0.3f, inside));
}

TEST_F(RowGeometry, ARowOfEmptyTextsHasNoHeightIsNotDrawnAndNeverHit)
{
    row.setTexts({"", ""});
    row.layout(1);
    qrn::testing::RecordingDevice device;
    row.drawHighlight(device);
    row.drawTexts(device);
    EXPECT_FALSE(row.active());
    EXPECT_EQ(row.height(), 0.0f);
    EXPECT_EQ(row.visibleSubRowCount(), 0);
    EXPECT_TRUE(device.batches.empty());
    EXPECT_FALSE(row.isOver(0.3f, 0.5f + kChar / 2));
}

TEST_F(RowGeometry, HighlightCoversTheRowWidthAndHeightFlipped)
{
    row.setTexts({"ab", ""});
    row.layout(1);
    qrn::testing::RecordingDevice device;
    row.drawHighlight(device);
    ASSERT_EQ(device.batches.size(), 1u);
    EXPECT_EQ(row.highlight().position_x, 0.25f + 0.5f);
    EXPECT_EQ(row.highlight().position_y, -(0.5f + kChar / 2));
    EXPECT_EQ(row.highlight().size_x, 0.5f);
    EXPECT_EQ(row.highlight().size_y, kChar / 2);
    EXPECT_EQ(row.highlight().blend_mode, 3u);
    // Only the non-empty text is drawn.
    row.drawTexts(device);
    EXPECT_EQ(device.batches.size(), 2u);
}

}  // namespace
