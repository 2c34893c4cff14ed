#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <sstream>

#include "engine/core/exceptions.h"
#include "tests/list_box/list_box_support.h"
#include "tests/render/recording_device.h"

// scrollToEnd against the step-by-step scroll it stands for: two boxes given
// the same calls, one brought to its end in one call, the other by scrollDown
// while canScrollDown holds, must agree on the position, every scroll answer,
// what every row slot shows and where, and what is drawn.

namespace {

using list_box_test::kChar;
using list_box_test::Members;

// The step-by-step scroll, as the lobby did it before it had scrollToEnd. The
// lobby repeated a step that does not move up to a bound; each repetition
// left the box as the first did, so the first ends it here.
void referenceScrollToEnd(ScriptListBox& box)
{
    while (box.canScrollDown()) {
        const std::int32_t line = box.topLine(), subRow = box.topSubRow();
        box.scrollDown();
        if (box.topLine() == line && box.topSubRow() == subRow) return;
    }
}

// Everything a script, the menu world or a frame can see of a box, read
// without laying it out; then the two scroll answers, which may lay it out.
std::string observed(ScriptListBox& box)
{
    std::ostringstream out;
    out << "top " << box.topLine() << "." << box.topSubRow() << (box.layoutDirty() ? " dirty" : " laid out") << "\n";
    for (std::int32_t i = 0; i < box.rowCount(); ++i) {
        ListBoxRow& row = box.row(i);
        out << "slot " << i << ": line " << row.lineIndex() << (row.active() ? " active" : "") << " at " << row.x()
            << "," << row.y() << " height " << row.height() << " sub-rows " << row.subRowCount() << " visible "
            << row.visibleSubRowCount();
        for (std::int32_t c = 0; c < row.columnCount(); ++c) {
            const qrn::Text& text = row.columnText(c);
            out << " | [" << text.text << "]";
            // Where a text stands matters only when it is drawn.
            if (row.active() && !text.text.empty()) out << " at " << text.position[0] << "," << text.position[1];
            out << " width " << row.columnWidth(c);
        }
        out << "\n";
    }
    // Every line's sub-row count as last laid out, above the top line too:
    // scrolling up and a box without row slots read them again.
    for (std::int32_t i = 0; i < box.lineCount(); ++i) out << box.line(i).rows << (i + 1 == box.topLine() ? " | " : " ");
    const bool down = box.canScrollDown();
    out << "\ncan scroll up " << box.canScrollUp() << ", down " << down << "\n";
    // The answer down by its definition: the sub-rows left from the top on
    // against the row slots.
    std::int64_t rest = -box.topSubRow();
    for (std::int32_t i = std::max(box.topLine(), 0); i < box.lineCount(); ++i) rest += box.line(i).rows;
    EXPECT_EQ(down, rest > box.rowCount()) << out.str();
    return out.str();
}

// What a frame draws: the texts' sizes in glyphs, in order.
std::vector<std::uint32_t> drawnGlyphs(ScriptListBox& box)
{
    qrn::testing::RecordingDevice device;
    box.render(device);
    std::vector<std::uint32_t> primitives;
    for (const auto& batch : device.batches) primitives.push_back(batch.primitive_count);
    return primitives;
}

// Chat-like texts: short ones that take one sub-row, and ones with long words,
// hyphens and runs of words that wrap into several; some blank.
std::string chatText(std::mt19937& random, int kind)
{
    static const char* words[] = {"gg", "WELL", "played", "over-the-top", "x", "rover", "ANTIDISESTABLISHMENT",
                                  "ok", "a-b-c-d-e-f", "pulsegun", "hi"};
    if (kind == 0) return "line " + std::to_string(random() % 1000);
    if (kind == 2 && random() % 4 == 0) return random() % 2 ? "" : "\n";
    std::string line = "NAME" + std::to_string(random() % 10) + ":";
    const int count = 1 + int(random() % 5);
    for (int i = 0; i < count; ++i) line += std::string(" ") + words[random() % std::size(words)];
    return line;
}

struct EndCase {
    const char* name;
    int lines;
    int kind;                       // 0 one sub-row each, 1 wrapping, 2 wrapping with blank lines
    float widthInCharacters;        // the box's width
    std::vector<float> columns;     // column widths in characters; -1 automatic
    std::int32_t rows = 6;
    bool multiline = true;
    bool sorted = false;
};

class ScrollToEnd : public ::testing::TestWithParam<EndCase> {
protected:
    std::unique_ptr<ScriptListBox> make(const EndCase& c)
    {
        auto box = std::make_unique<ScriptListBox>("MessageList", c.rows, std::int32_t(c.columns.size()));
        box->setFont(&font);
        box->setTextSize(kChar);
        box->setSize(c.widthInCharacters * kChar, 1.0f);
        std::vector<float> widths;
        for (const float w : c.columns) widths.push_back(w == -1.0f ? -1.0f : w * kChar);
        box->setColumnWidths(widths);
        box->setMultiline(c.multiline);
        box->setColumnFiller("  ");
        box->setSorted(c.sorted);
        return box;
    }

    qrn::EngineContext context{""};
    text_test::FixedFont font;
};

// Lines are added one at a time, each followed by the scroll to the end, as
// the lobby does with chat (the larger boxes take most of their lines in
// batches); after each scroll the boxes agree, and again after the same
// scrolling up and down.
TEST_P(ScrollToEnd, AgreesWithTheStepByStepScrollAfterEveryAddedLine)
{
    const EndCase& c = GetParam();
    const auto fast = make(c);
    const auto reference = make(c);
    std::mt19937 random(c.lines * 31 + c.kind);
    for (int i = 0; i < c.lines; ++i) {
        std::vector<std::string> texts;
        for (std::size_t column = 0; column < c.columns.size(); ++column) texts.push_back(chatText(random, c.kind));
        const std::uint32_t id = random() % 50;
        const std::int32_t value = std::int32_t(random() % 7);
        fast->addLine(texts, id, value);
        reference->addLine(texts, id, value);
        // The larger boxes take most of their lines in batches.
        if (c.lines > 20 && i != 0 && i < c.lines - 2 && i != c.lines / 2) continue;
        // The lobby lays the box out and then scrolls.
        fast->updateLayout();
        reference->updateLayout();
        fast->scrollToEnd();
        referenceScrollToEnd(*reference);
        ASSERT_EQ(observed(*fast), observed(*reference)) << c.name << ", after line " << i;
        ASSERT_EQ(drawnGlyphs(*fast), drawnGlyphs(*reference)) << c.name << ", after line " << i;
    }
    // Scrolling up and down again from the end sees the same sub-row counts.
    for (int step = 0; step < 3 * c.rows + 4; ++step) {
        fast->scrollUp();
        reference->scrollUp();
        ASSERT_EQ(observed(*fast), observed(*reference)) << c.name << ", up " << step;
    }
    for (int step = 0; step < 3 * c.rows + 4; ++step) {
        fast->scrollDown();
        reference->scrollDown();
        ASSERT_EQ(observed(*fast), observed(*reference)) << c.name << ", down " << step;
    }
}

const float kAuto = -1.0f;

INSTANTIATE_TEST_SUITE_P(
    Boxes, ScrollToEnd,
    ::testing::Values(EndCase{"one line", 1, 1, 20.0f, {32.0f}}, EndCase{"ten single-row lines", 10, 0, 20.0f, {32.0f}},
                      EndCase{"ten wrapping lines, narrow", 10, 1, 9.0f, {32.0f}},
                      EndCase{"ten wrapping lines, wide", 10, 1, 30.0f, {32.0f}},
                      EndCase{"300 single-row lines", 300, 0, 20.0f, {32.0f}},
                      EndCase{"300 wrapping lines, narrow", 300, 1, 11.0f, {32.0f}},
                      EndCase{"300 wrapping lines, wide", 300, 1, 40.0f, {32.0f}},
                      EndCase{"300 wrapping lines with blank ones", 300, 2, 12.0f, {32.0f}},
                      EndCase{"300 cut lines", 300, 1, 12.0f, {32.0f}, 6, false},
                      EndCase{"automatic widths", 60, 2, 30.0f, {kAuto, 6.0f, kAuto}},
                      EndCase{"two columns past the box's width", 30, 2, 10.0f, {7.0f, 9.0f}},
                      EndCase{"a hidden first column", 10, 2, 20.0f, {-3.0f, 9.0f}},
                      EndCase{"sorted", 30, 2, 14.0f, {10.0f, kAuto}, 5, true, true},
                      EndCase{"one row slot", 60, 2, 10.0f, {32.0f}, 1},
                      EndCase{"no row slots", 30, 1, 10.0f, {32.0f}, 0},
                      EndCase{"no columns", 30, 1, 10.0f, {}}));

// Random script calls on two boxes, the same on both, each round ending with
// a line added and the scroll to the end: whatever the settings (negative,
// automatic or huge widths, no rows, blank lines, sorting switched on between
// layouts, a scroll position past a line's last sub-row), the boxes agree.
TEST(ScrollToEndFuzz, RandomScriptCallsThenTheScrollToTheEndAgreeWithTheStepByStepScroll)
{
    qrn::EngineContext context("");
    text_test::FixedFont font;
    list_box_test::RecordedBoxes boxes;
    std::mt19937 random(20260611);
    auto pick = [&](int n) { return int(random() % std::uint32_t(n)); };
    const float floats[] = {0.0f, 0.5f, -0.5f, 1.0f, 2.0f, 0.0625f, 0.2f, 0.3f, -1.0f, -1.0f, 0.125f, 1e30f,
                            std::nanf("")};
    const char* strings[] = {"", "a", "word word word", "hyphen-ated-text that wraps", "line\nfeed", "\n",
                             "ANTIDISESTABLISHMENTARIANISM", "gg well played everyone"};
    const auto number = [&] { return qrn::Float::create(floats[pick(int(std::size(floats)))]); };
    for (int run = 0; run < 25; ++run) {
        const std::int32_t rows = pick(6);
        const std::int32_t columns = 1 + pick(3);
        ScriptListBox fast("Fuzz", rows, columns), reference("Fuzz", rows, columns);
        Members fastMembers(fast), referenceMembers(reference);
        for (ScriptListBox* box : {&fast, &reference}) {
            box->setFont(&font);
            box->setTextSize(kChar);
            box->setColumnFiller("  ");
        }
        for (int step = 0; step < 30; ++step) {
            // One member call with arguments of the kinds it takes.
            std::string name;
            qrn::ValueList arguments;
            switch (pick(9)) {
            case 0: name = "multiline", arguments = {qrn::Boolean::instance(pick(4) != 0)}; break;
            case 1:
                name = "setAbsColWidths";
                for (int c = 0; c < columns; ++c) arguments.push_back(number());
                break;
            case 2: name = "setPadding", arguments = {number(), number()}; break;
            case 3: name = "setPos", arguments = {number(), number(), number(), qrn::Float::create(0.4f)}; break;
            case 4: name = "scrollUp"; break;
            case 5: name = "scrollDown"; break;
            case 6: name = "clear"; break;
            case 7: name = "setTextSize", arguments = {qrn::Float::create(pick(3) == 0 ? 0.03f : kChar)}; break;
            default: name = "canScrollDown"; break;
            }
            if (pick(3) != 0) {
                try {
                    fastMembers.call(name, arguments);
                } catch (const qrn::ScriptError&) {
                }
                try {
                    referenceMembers.call(name, arguments);
                } catch (const qrn::ScriptError&) {
                }
            }
            if (pick(5) == 0) {
                const bool sorted = pick(2) == 0;
                fast.setSorted(sorted);
                reference.setSorted(sorted);
            }
            if (pick(7) == 0) {
                const std::int32_t top = pick(8);
                fast.setTopLine(top);
                reference.setTopLine(top);
            }
            const int added = 1 + pick(pick(4) == 0 ? 12 : 3);
            for (int i = 0; i < added; ++i) {
                std::vector<std::string> texts;
                for (int c = 0; c < columns; ++c) texts.push_back(strings[pick(int(std::size(strings)))]);
                const std::uint32_t id = random() % 4;
                const std::int32_t value = std::int32_t(random() % 3);
                fast.addLine(texts, id, value);
                reference.addLine(texts, id, value);
            }
            if (pick(3) == 0) {
                // Drawn between the changes, or not.
                drawnGlyphs(fast);
                drawnGlyphs(reference);
            }
            fast.scrollToEnd();
            referenceScrollToEnd(reference);
            ASSERT_EQ(observed(fast), observed(reference)) << "run " << run << ", step " << step << ", after " << name;
            ASSERT_EQ(drawnGlyphs(fast), drawnGlyphs(reference)) << "run " << run << ", step " << step;
        }
    }
}

}  // namespace
