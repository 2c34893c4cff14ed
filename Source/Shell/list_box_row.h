#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Source/Shell/fitted_text.h"
#include "engine/scene/sprite.h"

namespace qrn {
class Font;
class RenderDevice;
class Text;
}  // namespace qrn

// One display row of a list box: one text per column and a flat highlight
// rectangle behind a selected line. It fits each column's text into its
// column: cut with the box's ellipsis in single-line mode, wrapped at blanks
// and hyphens into sub-rows (continuations begin with the filler) in multiline
// mode, with the sub-rows clipped to what the box still has room for.
// Interface coordinates: x -1 (left) to 1, y -0.75 (top) to 0.75, y down.
// Owned by one list box; main thread only.
class ListBoxRow {
public:
    // ellipsis: the box's suffix text (not owned; outlives the row).
    ListBoxRow(qrn::Text& ellipsis, std::int32_t columnCount);
    ~ListBoxRow();
    ListBoxRow(const ListBoxRow&) = delete;
    ListBoxRow& operator=(const ListBoxRow&) = delete;

    // Settings handed down by the box; the arrays copy as many values as the
    // row has columns (the caller passes at least that many).
    void setFont(qrn::Font* font);
    void setTextColor(const std::array<float, 4>& rgba);
    void setHighlightColor(const std::array<float, 4>& rgba);
    void setTextSize(float size);
    void setColumnWidths(const std::vector<float>& widths);
    void setColumnAlignments(const std::vector<float>& factors);
    // Both ignored unless 0 <= column < columnCount.
    void setColumnWidth(std::int32_t column, float width);
    void setColumnAlignment(std::int32_t column, float factor);
    void setWidth(float width) { width_ = width; }
    void setPosition(float x, float y) { x_ = x, y_ = y; }
    void setColumnPadding(float padding) { columnPadding_ = padding; }
    void setMultiline(bool multiline) { multiline_ = multiline; }
    void setFiller(const std::string& filler) { filler_ = filler; }
    void setFirstSubRow(std::int32_t n) { firstSubRow_ = n; }
    void setLineIndex(std::int32_t index) { lineIndex_ = index; }

    // One text per column (missing ones empty), each without its line feeds;
    // the row becomes active when any of them is non-empty. With `fits` (the
    // line's, one per column, kept by the caller until the next setTexts or
    // clearTexts) and non-zero `settings` (which the caller changes whenever
    // font, text size, filler or multiline mode change), fitting a column
    // reuses the fit made at the same width with the same settings.
    void setTexts(const std::vector<std::string>& texts, std::vector<FittedText>* fits = nullptr,
                  std::uint32_t settings = 0);
    // The same with every column empty.
    void clearTexts();

    // Fits every column into its width with at most rowLimit sub-rows left in
    // the box; nothing for an inactive row.
    void layout(std::int32_t rowLimit);

    // The width of the column's whole text (shown again unfitted); 0 out of range.
    float columnTextWidth(std::int32_t column);
    // 0 when inactive, else the tallest column text as shown.
    float height() const;
    std::int32_t subRowCount() const { return multiline_ ? subRows_ : 1; }
    std::int32_t visibleSubRowCount() const;
    // Strictly inside the row's columns and its first column's text height;
    // false without a line or when inactive.
    bool isOver(float px, float py) const;

    // Every non-empty column text, when active.
    void drawTexts(qrn::RenderDevice& device);
    // The highlight rectangle over the row's width and height, when active.
    void drawHighlight(qrn::RenderDevice& device);

    std::int32_t lineIndex() const noexcept { return lineIndex_; }
    bool active() const noexcept { return active_; }
    std::int32_t columnCount() const noexcept { return std::int32_t(columnTexts_.size()); }
    float x() const noexcept { return x_; }
    float y() const noexcept { return y_; }
    float columnWidth(std::int32_t column) const { return columnWidths_[std::size_t(column)]; }
    // What column's text object shows and is, for the owner's checks and drawing.
    const qrn::Text& columnText(std::int32_t column) const { return *columnTexts_[std::size_t(column)]; }
    const qrn::Sprite& highlight() const noexcept { return highlight_; }
    qrn::Sprite& highlight() noexcept { return highlight_; }

private:
    void fitColumn(std::size_t column, float available, std::int32_t rowLimit);
    // The text shown for the whole source in the available width.
    FittedText::Kind fitText(qrn::Text& text, const std::string& source, float available);
    // The cut of a too-wide single-line text, ending with the ellipsis.
    void cutWithEllipsis(qrn::Text& text, float available);
    // Wraps the text being built when its last character made it too wide.
    void wrap(char character);

    float x_ = 0.0f, y_ = 0.0f;
    float columnPadding_ = 0.0f;
    float width_ = 0.0f;
    std::string filler_;
    bool multiline_ = false;
    std::int32_t subRows_ = 1;
    std::int32_t visibleSubRows_ = 0;
    std::int32_t firstSubRow_ = 0;
    bool active_ = false;
    std::vector<std::unique_ptr<qrn::Text>> columnTexts_;
    std::vector<std::string> texts_;
    std::vector<float> columnWidths_;
    std::vector<float> columnAlignments_;
    qrn::Text& ellipsis_;
    qrn::Sprite highlight_;
    std::int32_t lineIndex_ = -1;
    std::vector<FittedText>* fits_ = nullptr;
    std::uint32_t fitSettings_ = 0;

    // Wrapping state, kept between calls so that fitting reuses its storage.
    std::string built_;
    std::ptrdiff_t breakCandidate_ = -1;
    std::ptrdiff_t previousBreak_ = -1;
    std::ptrdiff_t previousEnd_ = -1;
    bool previousBreakIsBlank_ = false;
};
