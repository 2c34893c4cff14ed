#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/text/text.h"
#include "tests/list_box/list_box_support.h"
#include "tests/render/recording_device.h"

namespace {

using list_box_test::kChar;
using list_box_test::shownIds;

class ListBox : public ::testing::Test {
protected:
    ScriptListBox& make(std::int32_t rows, std::int32_t columns)
    {
        box = std::make_unique<ScriptListBox>("Box", rows, columns);
        box->setTextSize(kChar);
        box->setFont(&font);
        return *box;
    }
    qrn::EngineContext context{""};  // devices need one
    text_test::FixedFont font;
    std::unique_ptr<ScriptListBox> box;
};

TEST_F(ListBox, ANewBoxDrawsNothingUntilAFontIsSet)
{
    ScriptListBox plain("Box", 3, 3);
    EXPECT_EQ(plain.rowCount(), 3);
    EXPECT_EQ(plain.lineCount(), 0);
    plain.addLine({"a", "b", "c"}, 1, 0);
    qrn::testing::RecordingDevice device;
    plain.render(device);
    EXPECT_TRUE(device.batches.empty());
    plain.setFont(&font);
    plain.render(device);
    EXPECT_EQ(device.batches.size(), 3u);
    plain.set_visible(false);
    plain.render(device);
    EXPECT_EQ(device.batches.size(), 3u);
}

TEST_F(ListBox, AddingALineScrollsBackToTheTop)
{
    ScriptListBox& b = make(2, 1);
    for (std::uint32_t id = 0; id < 5; ++id) b.addLine({"line"}, id, 0);
    b.scrollDown();
    b.scrollDown();
    EXPECT_EQ(b.topLine(), 2);
    EXPECT_TRUE(b.canScrollUp());
    b.addLine({"new"}, 9, 0);
    EXPECT_EQ(b.topLine(), 0);
    EXPECT_EQ(b.topSubRow(), 0);
    EXPECT_EQ(shownIds(b), (std::vector<std::uint32_t>{0, 1}));
}

struct SortCase {
    const char* name;
    std::vector<std::pair<std::int32_t, std::uint32_t>> added;  // (value, id)
    std::vector<std::uint32_t> shown;
};

TEST_F(ListBox, SortedLinesFollowValueThenUnsignedIdThenAdditionOrder)
{
    const SortCase cases[] = {
        {"larger value first, equal values by larger id", {{5, 1}, {9, 2}, {5, 7}}, {2, 7, 1}},
        {"values are signed", {{-1, 1}, {0, 2}}, {2, 1}},
        {"ids are unsigned", {{3, 1}, {3, 0xFFFFFFFFu}}, {0xFFFFFFFFu, 1}},
    };
    for (const SortCase& c : cases) {
        ScriptListBox& b = make(5, 1);
        b.setSorted(true);
        for (auto [value, id] : c.added) b.addLine({"x"}, id, value);
        EXPECT_EQ(shownIds(b), c.shown) << c.name;
    }
    // Equal lines keep the order of addition, however often the box sorts.
    ScriptListBox& b = make(5, 1);
    b.setSorted(true);
    for (const char* text : {"first", "second", "third"}) b.addLine({text}, 4, 4);
    b.addLine({"top"}, 4, 8);
    for (int refresh = 0; refresh < 3; ++refresh) b.updateLayout();
    const char* expected[] = {"top", "first", "second", "third"};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(b.line(i).texts[0], expected[i]);
}

TEST_F(ListBox, OutOfRangeIndicesChangeNothing)
{
    ScriptListBox& b = make(3, 2);
    b.addLine({"a", "b"}, 11, 0);
    b.addLine({"c", "d"}, 12, 0);
    const std::array<float, 4> red{1, 0, 0, 1};
    const std::array<float, 4> white = b.lineColor();
    b.removeLine(b.lineCount());
    b.removeLine(-1);
    b.setLineColor(-1, red);
    b.setLineColor(2, red);
    b.setCellText(0, 2, "x");
    b.setCellText(-1, 0, "x");
    b.setColumnWidth(2, 0.5f);
    b.setColumnAlignment(-1, 0.5f);
    EXPECT_EQ(b.lineCount(), 2);
    EXPECT_EQ(b.lineColor(), white);
    EXPECT_EQ(b.line(0).color, white);
    EXPECT_EQ(b.line(0).texts, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(b.lineId(-1), 0u);
    EXPECT_EQ(b.lineId(2), 0u);
    EXPECT_EQ(b.lineId(1), 12u);
    EXPECT_EQ(b.findLine(13), -1);
    EXPECT_EQ(b.columnWidths(), (std::vector<float>{1.0f, 1.0f}));
    // A line's colour also colours the lines added after it.
    b.setLineColor(1, red);
    b.addLine({"e", "f"}, 13, 0);
    EXPECT_EQ(b.line(2).color, red);
}

TEST_F(ListBox, MultilineScrollingMovesBySubRows)
{
    ScriptListBox& b = make(3, 1);
    b.setMultiline(true);
    b.setColumnWidths({2 * kChar});
    for (const char* text : {"aa bb cc", "dd", "ee", "ff"}) b.addLine({text}, 0, 0);
    const std::pair<std::int32_t, std::int32_t> afterEachScroll[] = {{0, 1}, {0, 2}, {1, 0}};
    for (auto [line, subRow] : afterEachScroll) {
        b.scrollDown();
        EXPECT_EQ(b.topLine(), line);
        EXPECT_EQ(b.topSubRow(), subRow);
    }
    b.scrollUp();
    b.updateLayout();
    EXPECT_EQ(b.topLine(), 0);
    EXPECT_EQ(b.topSubRow(), 2);
    EXPECT_EQ(b.row(0).columnText(0).text, "cc");
    EXPECT_EQ(b.row(1).columnText(0).text, "dd");
    EXPECT_EQ(b.row(1).y(), b.y() + kChar);
}

// Lines two characters wide in a multiline box of three row slots: "bb cc dd"
// wraps into three sub-rows ("bb", "cc", "dd").
struct ScrollUpCase {
    const char* what;
    std::vector<const char*> texts;
    std::int32_t startLine;  // the top line before the calls (its first sub-row)
    int calls;               // scrollUp calls, with no layout between them
    std::int32_t line, subRow;
    const char* firstShown;  // the first text row slot 0 shows afterwards
};

TEST_F(ListBox, EveryScrollUpCallInOneFrameMovesOneSubRow)
{
    const ScrollUpCase cases[] = {
        {"two calls over one-row lines", {"aa", "bb", "cc", "dd", "ee"}, 3, 2, 1, 0, "bb"},
        {"two calls onto a line above that wraps into three", {"aa", "bb cc dd", "ee", "ff", "gg"}, 2, 2, 1, 1, "cc"},
        {"three calls reach the wrapped line's first sub-row", {"aa", "bb cc dd", "ee", "ff", "gg"}, 2, 3, 1, 0, "bb"},
        {"four calls go on to the line above it", {"aa", "bb cc dd", "ee", "ff", "gg"}, 2, 4, 0, 0, "aa"},
        {"calls beyond the top stop there", {"aa", "bb", "cc"}, 1, 3, 0, 0, "aa"},
    };
    for (const ScrollUpCase& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptListBox& b = make(3, 1);
        b.setMultiline(true);
        b.setColumnWidths({2 * kChar});
        for (const char* text : c.texts) b.addLine({text}, 0, 0);
        b.setTopLine(c.startLine);
        b.updateLayout();
        ASSERT_EQ(b.topSubRow(), 0);
        for (int call = 0; call < c.calls; ++call) b.scrollUp();
        b.updateLayout();
        EXPECT_EQ(b.topLine(), c.line);
        EXPECT_EQ(b.topSubRow(), c.subRow);
        EXPECT_EQ(b.row(0).columnText(0).text.substr(0, 2), c.firstShown);
    }
}

TEST_F(ListBox, AsManyScrollUpsAsScrollDownsReturnToTheTop)
{
    // The sub-rows above the first one shown.
    const auto subRowsAbove = [](ScriptListBox& b) {
        b.updateLayout();
        std::int32_t above = b.topSubRow();
        for (std::int32_t i = 0; i < b.topLine(); ++i) above += b.line(i).rows;
        return above;
    };
    // 10 sub-rows in 2 row slots: at most 8 steps down.
    for (int steps = 1; steps <= 8; ++steps) {
        SCOPED_TRACE(steps);
        ScriptListBox& b = make(2, 1);
        b.setMultiline(true);
        b.setColumnWidths({2 * kChar});
        for (const char* text : {"aa bb cc", "dd", "ee ff", "gg", "hh ii", "jj"}) b.addLine({text}, 0, 0);
        for (int step = 0; step < steps; ++step) b.scrollDown();
        ASSERT_EQ(subRowsAbove(b), steps);
        for (int step = 0; step < steps; ++step) b.scrollUp();
        EXPECT_FALSE(b.canScrollUp());
        EXPECT_EQ(b.topLine(), 0);
        EXPECT_EQ(b.topSubRow(), 0);
    }
}

TEST_F(ListBox, AWrappedLineIsClippedToTheRowSlotsLeft)
{
    ScriptListBox& b = make(2, 1);
    b.setMultiline(true);
    b.setColumnWidths({2 * kChar});
    b.addLine({"aa bb cc"}, 0, 0);
    b.addLine({"dd"}, 0, 0);
    b.updateLayout();
    EXPECT_EQ(b.row(0).columnText(0).text, "aa\nbb");
    EXPECT_EQ(b.row(1).visibleSubRowCount(), 0);
    EXPECT_TRUE(b.canScrollDown());
}

TEST_F(ListBox, AnAutomaticColumnFollowsItsWidestShownText)
{
    ScriptListBox& b = make(2, 2);
    b.setColumnWidths({-1.0f, 0.5f});
    for (const char* text : {"aaaa", "bb", "c"}) b.addLine({text, "x"}, 0, 0);
    b.updateLayout();
    EXPECT_EQ(b.row(0).columnWidth(0), 4 * kChar);
    EXPECT_EQ(b.row(1).columnText(1).position[0], b.x() + 4 * kChar);
    b.scrollDown();
    b.updateLayout();
    EXPECT_EQ(b.row(0).columnWidth(0), 2 * kChar);
    EXPECT_EQ(b.columnWidths()[0], -1.0f);
}

TEST_F(ListBox, FittingRowsToTheHeightIgnoresQuotientsItCannotUse)
{
    ScriptListBox& b = make(4, 1);
    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        float height, textSize, spacing;
        std::int32_t rows;
    } cases[] = {
        {0.5f, 0.0625f, 0.0f, 8},      // quotient 8; 0.5 - 8 is no more than the text size
        {0.75f, 0.25f, 0.0f, 3},       // quotient 3
        {-0.5f, 0.0625f, 0.0f, 4},     // negative count: unchanged
        {0.5f, 0.0f, 0.0f, 4},         // no row height
        {1e30f, 0.0625f, 0.0f, 4},     // absurd count
        {62.6f, 0.0625f, 0.0f, 4},     // 1001 slots
        {62.5f, 0.0625f, 0.0f, 1000},  // the most
        {inf, 0.0625f, 0.0f, 4},
        {std::nanf(""), 0.0625f, 0.0f, 4},
        {0.5f, -0.0625f, 0.0625f, 4},
    };
    for (const auto& c : cases) {
        b.setRows(4);
        b.setSize(1.0f, c.height);
        b.setTextSize(c.textSize);
        b.setPadding(0.0f, c.spacing);
        b.fitRowsToHeight();
        EXPECT_EQ(b.rowCount(), c.rows) << c.height << " / " << c.textSize;
    }
}

TEST_F(ListBox, SelectedLinesDrawTheirHighlightJustBeforeTheirTexts)
{
    ScriptListBox& b = make(3, 2);
    for (std::uint32_t id = 0; id < 3; ++id) b.addLine({"a", "b"}, id, 0);
    b.setSelected(1, true);
    qrn::testing::RecordingDevice device;
    b.render(device);
    ASSERT_EQ(device.batches.size(), 7u);
    const qrn::RenderItem* highlight = &b.row(1).highlight().batch();
    // All in one layer, so a device that queues its draws by layer keeps
    // this order too.
    for (std::size_t i = 0; i < device.batches.size(); ++i) {
        EXPECT_EQ(device.batches[i].item == highlight, i == 2) << i;
        EXPECT_EQ(device.batches[i].item->layer, device.batches[0].item->layer) << i;
    }
    EXPECT_EQ(b.selectedLine(), 1);
    b.setMultiselect(true);
    EXPECT_EQ(b.selectedLine(), -1);
}

TEST_F(ListBox, ClicksSelectTheLineUnderThePointOnly)
{
    ScriptListBox& b = make(4, 1);
    b.setPos(0.0f, 0.0f);
    b.setSize(1.0f, 1.0f);
    for (std::uint32_t id = 0; id < 2; ++id) b.addLine({"line"}, id, 0);
    b.updateLayout();
    b.clickAt(0.1f, kChar * 1.5f);
    EXPECT_EQ(b.selectedLine(), 1);
    b.clickAt(0.1f, kChar * 0.5f);
    EXPECT_EQ(b.selectedLine(), 0);
    b.clickAt(0.1f, 0.9f);  // below the last line, inside the box
    EXPECT_EQ(b.selectedLine(), -1);
    b.setSelected(0, true);
    b.clickAt(-0.1f, kChar * 0.5f);  // outside the box
    EXPECT_EQ(b.selectedLine(), 0);
    b.setMultiselect(true);
    b.clickAt(0.1f, kChar * 1.5f);
    EXPECT_TRUE(b.line(0).selected);
    EXPECT_TRUE(b.line(1).selected);
}

}  // namespace
