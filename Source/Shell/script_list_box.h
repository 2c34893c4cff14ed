#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Source/Shell/fitted_text.h"
#include "engine/render/renderable.h"
#include "engine/script/scriptable.h"
#include "engine/text/text.h"

namespace qrn {
class Font;
class Object3D;
class RenderDevice;
}  // namespace qrn

class ListBoxRow;

// One entry of a list box: the owner's key and sort value, the selection, the
// colour and one text per column.
struct ListBoxLine {
    std::uint32_t id = 0;        // opaque to the box
    std::int32_t value = 0;      // the primary sort key
    bool selected = false;
    std::array<float, 4> color{1.0f, 1.0f, 1.0f, 1.0f};  // red, green, blue, alpha
    std::int32_t rows = 1;       // display sub-rows as last laid out (or as scrolled over, see scrollToEnd)
    std::vector<std::string> texts;
    std::uint32_t fitted = 0;    // the box's fitting settings `rows` holds for; 0 none
    std::vector<FittedText> fits;  // each column text as last fitted
};

// The order of a sorted box: the larger value first, then the larger id
// (unsigned); lines equal in both keep the order in which they were added.
struct ListBoxLineOrder {
    bool operator()(const ListBoxLine& a, const ListBoxLine& b) const noexcept
    {
        if (a.value != b.value) return a.value > b.value;
        return a.id > b.id;
    }
};

// A multi-column list of text lines drawn flat over the scene, with optional
// word wrap, single or multiple selection, sorting, a coloured highlight behind
// selected lines and scrolling by display sub-rows. The lines hold the data;
// a fixed number of row slots show them from the scroll position down. Every
// change either refreshes the slots at once or marks the layout dirty; the
// next render, scroll query or updateLayout lays it out again.
//
// Interface coordinates: x -1 (left) to 1, y -0.75 (top) to 0.75, y down.
// Out-of-range indices are ignored; nothing here fails. Scripts reach the box
// under its own name through the members listed by bind. The font is not owned.
// Main thread only.
class ScriptListBox : public qrn::Scriptable, public qrn::Renderable {
public:
    // A box covering the screen with rowCount row slots (negative: none) and
    // columnCount columns (negative: none), each 2 / columnCount wide.
    ScriptListBox(std::string name, std::int32_t rowCount, std::int32_t columnCount);
    ~ScriptListBox() override;

    // Queries.
    std::int32_t columnCount() const noexcept { return columnCount_; }
    std::int32_t lineCount() const noexcept { return std::int32_t(lines_.size()); }
    std::int32_t rowCount() const noexcept { return rowCount_; }
    // The first line with that id, -1 when none.
    std::int32_t findLine(std::uint32_t id) const;
    // 0 out of range.
    std::uint32_t lineId(std::int32_t index) const;
    // -1 with multiselect or when nothing is selected.
    std::int32_t selectedLine() const;
    // The line at index; index must be below lineCount.
    const ListBoxLine& line(std::int32_t index) const { return lines_[std::size_t(index)]; }

    // Line editing: marks the layout dirty, no refresh.
    // Appends a line (the first columnCount texts, missing ones empty) and
    // scrolls back to the top.
    void addLine(const std::vector<std::string>& texts, std::uint32_t id, std::int32_t value);
    void setCellText(std::int32_t line, std::int32_t column, const std::string& text);
    // Deletes the line and scrolls back to the top.
    void removeLine(std::int32_t index);
    void setLineValue(std::int32_t index, std::int32_t value);
    void setSelected(std::int32_t index, bool selected);
    void unselectAll();

    // Refresh at once.
    void clear();
    void setColor(const std::array<float, 4>& rgba);
    // Also becomes the colour of lines added later.
    void setLineColor(std::int32_t index, const std::array<float, 4>& rgba);
    // Replaces the row slots with count new ones; negative counts are ignored.
    void setRows(std::int32_t count);

    // Settings, handed to every row slot.
    void setFont(qrn::Font* font);
    void setTextSize(float size);
    // Copies the first columnCount widths (the caller passes that many); -1.0
    // makes a column as wide as its widest shown text.
    void setColumnWidths(const std::vector<float>& widths);
    void setColumnWidth(std::int32_t column, float width);
    void setColumnAlignment(std::int32_t column, float factor);
    void setPos(float x, float y);
    void setSize(float width, float height);
    void setPadding(float columnPadding, float rowSpacing);
    void setMultiline(bool multiline);
    void setMultiselect(bool multiselect) { multiselect_ = multiselect; }
    void setColumnFiller(const std::string& filler);
    // Colours the highlights; no new layout.
    void setSelectionColor(const std::array<float, 4>& rgba);
    // Takes effect at the next refresh.
    void setSorted(bool sorted) { sorted_ = sorted; }

    // Scrolling by display sub-rows.
    void scrollUp();
    void scrollDown();
    bool canScrollUp();
    bool canScrollDown();
    // Brings the box to its end: the position, the layout, every line's rows
    // and every later answer are those that calling scrollDown while
    // canScrollDown holds gives, reached with a few layouts near the end
    // however many lines stand above (the lines passed are measured again only
    // after a setting that fits texts changed, or with blank lines or
    // automatic widths in a multiline box).
    void scrollToEnd();
    void setTopLine(std::int32_t index);
    // Row slots for the box's height at its text size and row spacing; a
    // count that would be negative, above 1000 or not finite changes nothing.
    void fitRowsToHeight();
    void updateLayout();

    // Draws highlights and texts of the shown lines; nothing while hidden or
    // without a font. Lays out first when dirty.
    void render(qrn::RenderDevice& device) override;

    // Selects or toggles the line under the point (px, py) as a click does.
    void clickAt(float px, float py);
    // Strictly inside the box's rectangle.
    bool contains(float px, float py) const;

    // Script side.
    std::string name() const override { return name_; }
    void bind(const qrn::ScopeHandle& scope, qrn::MemberList& members) override;
    void attach(const qrn::ScopeHandle& member_scope) override;

    float x() const noexcept { return x_; }
    float y() const noexcept { return y_; }
    float width() const noexcept { return width_; }
    float height() const noexcept { return height_; }
    float textSize() const noexcept { return textSize_; }
    float columnPadding() const noexcept { return columnPadding_; }
    float rowSpacing() const noexcept { return rowSpacing_; }
    const std::vector<float>& columnWidths() const noexcept { return columnWidths_; }
    const std::vector<float>& columnAlignments() const noexcept { return columnAlignments_; }
    const std::array<float, 4>& lineColor() const noexcept { return lineColor_; }
    const std::array<float, 4>& selectionColor() const noexcept { return selectionColor_; }
    qrn::Font* font() const noexcept { return font_; }
    bool multiline() const noexcept { return multiline_; }
    bool multiselect() const noexcept { return multiselect_; }
    bool sorted() const noexcept { return sorted_; }
    bool layoutDirty() const noexcept { return layoutDirty_; }
    bool attached() const noexcept { return attached_; }
    std::int32_t topLine() const noexcept { return topLine_; }
    std::int32_t topSubRow() const noexcept { return topSubRow_; }
    // Row slot i, top to bottom; i must be below rowCount.
    ListBoxRow& row(std::int32_t i) { return *rows_[std::size_t(i)]; }

private:
    void refresh();
    // Whether scrollToEnd may pass positions without laying them out, and
    // whether the sub-row counts laid out at the current position hold for
    // every line from `from` on at any later position.
    bool mayPassLines() const;
    // Whether a column's width follows the widest text shown.
    bool hasAutomaticWidths() const;
    bool subRowsFollowTheLinesAlone(std::int32_t from) const;
    // Whether a row slot that shows line `index` fits it (and so forgets what
    // it fitted before): a line that exists and is not blank.
    bool fitsRows(std::int64_t index) const;
    // Passes from the current, laid-out position to sub-row `subRow` of line
    // `to`, both reached by the step-by-step scroll, and lays out there,
    // leaving every row slot as those steps would.
    void passLines(std::int32_t to, std::int32_t subRow);
    // scrollToEnd's steps from the current, laid-out position.
    void scrollDownToEnd();
    // Gives the lines from `from` to the top line the sub-row counts the
    // step-by-step scroll from `from` would have laid out; `slotRows` is what
    // row slot 0 counted when the scroll began.
    void keepPassedRows(std::int32_t from, std::int32_t slotRows);
    // A setting that fits texts into rows changed: no line's rows or kept fits
    // hold any more.
    void refitLines();
    void lineFitted(ListBoxLine& line);
    // A row slot set from the box's settings.
    std::unique_ptr<ListBoxRow> makeRow();
    void markDirty() { layoutDirty_ = true; }
    bool validLine(std::int64_t index) const { return index >= 0 && index < std::int64_t(lines_.size()); }
    bool validColumn(std::int64_t column) const { return column >= 0 && column < columnCount_; }

    // Script members (script_list_box_members.cpp).
    qrn::ValueHandle columnsMember(qrn::ValueList& arguments);
    qrn::ValueHandle addLineMember(qrn::ValueList& arguments);
    qrn::ValueHandle getLineMember(qrn::ValueList& arguments);
    qrn::ValueHandle setVisibilityMember(qrn::ValueList& arguments);
    qrn::ValueHandle scrollUpMember(qrn::ValueList& arguments);
    qrn::ValueHandle scrollDownMember(qrn::ValueList& arguments);
    qrn::ValueHandle canScrollUpMember(qrn::ValueList& arguments);
    qrn::ValueHandle canScrollDownMember(qrn::ValueList& arguments);
    qrn::ValueHandle setPosMember(qrn::ValueList& arguments);
    qrn::ValueHandle setRelColWidthsMember(qrn::ValueList& arguments);
    qrn::ValueHandle setAbsColWidthsMember(qrn::ValueList& arguments);
    qrn::ValueHandle setPaddingMember(qrn::ValueList& arguments);
    qrn::ValueHandle setColumnAlignmentMember(qrn::ValueList& arguments);
    qrn::ValueHandle setColorMember(qrn::ValueList& arguments);
    qrn::ValueHandle setLineColorMember(qrn::ValueList& arguments);
    qrn::ValueHandle setSelectionColorMember(qrn::ValueList& arguments);
    qrn::ValueHandle setTextSizeMember(qrn::ValueList& arguments);
    qrn::ValueHandle setFontMember(qrn::ValueList& arguments);
    qrn::ValueHandle onClickMember(qrn::ValueList& arguments);
    qrn::ValueHandle isOverMember(qrn::ValueList& arguments);
    qrn::ValueHandle unselectMember(qrn::ValueList& arguments);
    qrn::ValueHandle clearMember(qrn::ValueList& arguments);
    qrn::ValueHandle linesMember(qrn::ValueList& arguments);
    qrn::ValueHandle selectLineMember(qrn::ValueList& arguments);
    qrn::ValueHandle unselectLineMember(qrn::ValueList& arguments);
    qrn::ValueHandle lineSelectedMember(qrn::ValueList& arguments);
    qrn::ValueHandle multilineProperty(const qrn::ValueHandle& value, const qrn::ValueHandle& self, bool set);
    qrn::ValueHandle multiselectProperty(const qrn::ValueHandle& value, const qrn::ValueHandle& self, bool set);

    // The failure styles: a ScriptError, or a box ("A SCRIPT error I am"),
    // each text after the box's name.
    [[noreturn]] void fail(const std::string& text) const;
    void showError(const std::string& text) const;

    std::string name_;
    float x_ = -1.0f, y_ = -0.75f;
    std::vector<float> columnWidths_;
    std::vector<float> columnAlignments_;
    float width_ = 2.0f, height_ = 1.5f;
    float textSize_ = 0.05f;
    float columnPadding_ = 0.0f;
    float rowSpacing_ = 0.0f;
    std::array<float, 4> lineColor_{1.0f, 1.0f, 1.0f, 1.0f};
    std::array<float, 4> selectionColor_{0.0f, 0.0f, 0.0f, 1.0f};
    qrn::Text ellipsis_{nullptr};
    std::string filler_;
    qrn::Font* font_ = nullptr;
    std::int32_t columnCount_;
    std::int32_t rowCount_ = 0;
    std::int32_t topLine_ = 0;
    std::int32_t topSubRow_ = 0;  // -1: the top line's last sub-row, resolved at the next refresh
    bool multiline_ = false;
    bool multiselect_ = false;
    bool sorted_ = false;
    bool layoutDirty_ = true;
    bool attached_ = false;
    std::vector<std::unique_ptr<ListBoxRow>> rows_;
    std::vector<ListBoxLine> lines_;
    std::vector<std::int64_t> passed_;  // passLines' positions, kept for their storage
    bool linesPassed_ = false;          // scrollToEnd passed positions without laying them out
    std::uint32_t fitGeneration_ = 1;   // changes with every setting that fits texts into rows
    std::int64_t unfittedLines_ = 0;    // lines whose rows were not laid out with the current settings
    std::int64_t blankLines_ = 0;       // lines whose texts are all empty without their line feeds
};
