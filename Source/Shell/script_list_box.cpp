#include "Source/Shell/script_list_box.h"

#include <algorithm>
#include <cmath>

#include "Source/Shell/list_box_row.h"

namespace {

// A column width that follows the widest text of the lines shown.
constexpr float kAutomaticWidth = -1.0f;

// A line whose texts are all empty once their line feeds are gone: the row
// slot that shows it fits nothing and keeps the sub-row count it had.
bool blank(const ListBoxLine& line)
{
    for (const std::string& text : line.texts) {
        if (text.find_first_not_of('\n') != std::string::npos) return false;
    }
    return true;
}

}  // namespace

ScriptListBox::ScriptListBox(std::string name, std::int32_t rowCount, std::int32_t columnCount)
    : name_(std::move(name)), columnCount_(std::max(columnCount, 0))
{
    const float share = columnCount_ > 0 ? 2.0f / float(columnCount_) : 0.0f;
    columnWidths_.assign(std::size_t(columnCount_), share);
    columnAlignments_.assign(std::size_t(columnCount_), 0.0f);
    ellipsis_.text = "...";
    ellipsis_.aspect = 4.0f / 3.0f;
    ellipsis_.fit = false;
    ellipsis_.size = {textSize_, textSize_};
    setRows(rowCount);
    layoutDirty_ = true;
}

ScriptListBox::~ScriptListBox() = default;

std::int32_t ScriptListBox::findLine(std::uint32_t id) const
{
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        if (lines_[i].id == id) return std::int32_t(i);
    }
    return -1;
}

std::uint32_t ScriptListBox::lineId(std::int32_t index) const
{
    return validLine(index) ? lines_[std::size_t(index)].id : 0;
}

std::int32_t ScriptListBox::selectedLine() const
{
    if (multiselect_) return -1;
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        if (lines_[i].selected) return std::int32_t(i);
    }
    return -1;
}

void ScriptListBox::addLine(const std::vector<std::string>& texts, std::uint32_t id, std::int32_t value)
{
    ListBoxLine& line = lines_.emplace_back();
    line.id = id;
    line.value = value;
    line.color = lineColor_;
    line.texts.resize(std::size_t(columnCount_));
    std::copy_n(texts.begin(), std::min(texts.size(), line.texts.size()), line.texts.begin());
    ++unfittedLines_;
    if (blank(line)) ++blankLines_;
    topLine_ = 0;
    topSubRow_ = 0;
    markDirty();
}

void ScriptListBox::setCellText(std::int32_t line, std::int32_t column, const std::string& text)
{
    if (!validLine(line) || !validColumn(column)) return;
    ListBoxLine& changed = lines_[std::size_t(line)];
    if (blank(changed)) --blankLines_;
    changed.texts[std::size_t(column)] = text;
    if (blank(changed)) ++blankLines_;
    if (changed.fitted == fitGeneration_) ++unfittedLines_;
    changed.fitted = 0;
    changed.fits.clear();
    markDirty();
}

void ScriptListBox::removeLine(std::int32_t index)
{
    if (!validLine(index)) return;
    const ListBoxLine& removed = lines_[std::size_t(index)];
    if (removed.fitted != fitGeneration_) --unfittedLines_;
    if (blank(removed)) --blankLines_;
    lines_.erase(lines_.begin() + index);
    topLine_ = 0;
    topSubRow_ = 0;
    markDirty();
}

void ScriptListBox::setLineValue(std::int32_t index, std::int32_t value)
{
    if (!validLine(index)) return;
    lines_[std::size_t(index)].value = value;
    markDirty();
}

void ScriptListBox::setSelected(std::int32_t index, bool selected)
{
    if (validLine(index)) lines_[std::size_t(index)].selected = selected;
}

void ScriptListBox::unselectAll()
{
    for (ListBoxLine& line : lines_) line.selected = false;
}

void ScriptListBox::clear()
{
    lines_.clear();
    unfittedLines_ = 0;
    blankLines_ = 0;
    topLine_ = 0;
    refresh();
}

void ScriptListBox::setColor(const std::array<float, 4>& rgba)
{
    lineColor_ = rgba;
    for (ListBoxLine& line : lines_) line.color = rgba;
    refresh();
}

void ScriptListBox::setLineColor(std::int32_t index, const std::array<float, 4>& rgba)
{
    if (std::uint32_t(index) >= lines_.size()) return;
    lineColor_ = rgba;
    lines_[std::size_t(index)].color = rgba;
    refresh();
}

void ScriptListBox::setRows(std::int32_t count)
{
    if (count < 0) return;
    rows_.clear();
    rows_.reserve(std::size_t(count));
    for (std::int32_t i = 0; i < count; ++i) rows_.push_back(makeRow());
    rowCount_ = count;
    refresh();
}

std::unique_ptr<ListBoxRow> ScriptListBox::makeRow()
{
    auto row = std::make_unique<ListBoxRow>(ellipsis_, columnCount_);
    row->setTextColor(lineColor_);
    row->setHighlightColor(selectionColor_);
    row->setTextSize(textSize_);
    row->setColumnPadding(columnPadding_);
    row->setPosition(x_, y_);
    row->setColumnWidths(columnWidths_);
    row->setColumnAlignments(columnAlignments_);
    row->setWidth(width_);
    row->setFont(font_);
    row->setMultiline(multiline_);
    row->setFiller(filler_);
    return row;
}

void ScriptListBox::refitLines()
{
    // A new generation of settings: no line's rows nor kept fit holds for it.
    if (++fitGeneration_ == 0) fitGeneration_ = 1;
    unfittedLines_ = lineCount();
}

void ScriptListBox::lineFitted(ListBoxLine& line)
{
    if (line.fitted == fitGeneration_) return;
    line.fitted = fitGeneration_;
    --unfittedLines_;
}

void ScriptListBox::setFont(qrn::Font* font)
{
    if (font != font_) refitLines();
    font_ = font;
    ellipsis_.font = font;
    for (auto& row : rows_) row->setFont(font);
    markDirty();
}

void ScriptListBox::setTextSize(float size)
{
    if (size != textSize_) refitLines();
    textSize_ = size;
    ellipsis_.size = {size, size};
    for (auto& row : rows_) row->setTextSize(size);
    markDirty();
}

void ScriptListBox::setColumnWidths(const std::vector<float>& widths)
{
    const std::vector<float> before = columnWidths_;
    std::copy_n(widths.begin(), std::min(widths.size(), columnWidths_.size()), columnWidths_.begin());
    if (columnWidths_ != before) refitLines();
    for (auto& row : rows_) row->setColumnWidths(columnWidths_);
    markDirty();
}

void ScriptListBox::setColumnWidth(std::int32_t column, float width)
{
    if (!validColumn(column)) return;
    if (width != columnWidths_[std::size_t(column)]) refitLines();
    columnWidths_[std::size_t(column)] = width;
    for (auto& row : rows_) row->setColumnWidth(column, width);
    markDirty();
}

void ScriptListBox::setColumnAlignment(std::int32_t column, float factor)
{
    if (!validColumn(column)) return;
    columnAlignments_[std::size_t(column)] = factor;
    for (auto& row : rows_) row->setColumnAlignment(column, factor);
    markDirty();
}

void ScriptListBox::setPos(float x, float y)
{
    x_ = x;
    y_ = y;
    markDirty();
}

void ScriptListBox::setSize(float width, float height)
{
    if (width != width_) refitLines();
    width_ = width;
    height_ = height;
    for (auto& row : rows_) row->setWidth(width);
    markDirty();
}

void ScriptListBox::setPadding(float columnPadding, float rowSpacing)
{
    if (columnPadding != columnPadding_) refitLines();
    columnPadding_ = columnPadding;
    rowSpacing_ = rowSpacing;
    for (auto& row : rows_) row->setColumnPadding(columnPadding);
    markDirty();
}

void ScriptListBox::setMultiline(bool multiline)
{
    if (multiline != multiline_) refitLines();
    multiline_ = multiline;
    for (auto& row : rows_) row->setMultiline(multiline);
    markDirty();
}

void ScriptListBox::setColumnFiller(const std::string& filler)
{
    if (filler != filler_) refitLines();
    filler_ = filler;
    for (auto& row : rows_) row->setFiller(filler);
    markDirty();
}

void ScriptListBox::setSelectionColor(const std::array<float, 4>& rgba)
{
    selectionColor_ = rgba;
    for (auto& row : rows_) row->setHighlightColor(rgba);
}

void ScriptListBox::scrollUp()
{
    // A previous scroll up may have left the top line's last sub-row to be
    // found at the next layout; find it now, so that every call moves one row.
    if (topSubRow_ == -1 && layoutDirty_) updateLayout();
    if (topSubRow_ == -1) {
        // Only a box without row slots gets here: take the line's last known sub-row.
        topSubRow_ = validLine(topLine_) ? std::max(lines_[std::size_t(topLine_)].rows - 1, 0) : 0;
    }
    if (topSubRow_ == 0 && topLine_ > 0) {
        --topLine_;
        topSubRow_ = -1;
    } else if (topSubRow_ > 0) {
        --topSubRow_;
    }
    markDirty();
}

void ScriptListBox::scrollDown()
{
    if (rows_.empty() || !canScrollDown()) return;
    const std::int32_t last = rows_.front()->subRowCount() - 1;
    if (topSubRow_ == last && topLine_ < lineCount() - 1) {
        ++topLine_;
        topSubRow_ = 0;
    } else if (topSubRow_ < last) {
        ++topSubRow_;
    }
    markDirty();
}

bool ScriptListBox::canScrollUp()
{
    if (layoutDirty_) updateLayout();
    return topLine_ > 0 || topSubRow_ > 0;
}

bool ScriptListBox::canScrollDown()
{
    if (layoutDirty_) updateLayout();
    const std::int64_t top = std::max(topLine_, 0);
    const std::int64_t count = lineCount();
    // Every line counts at least one sub-row: with a line below those the row
    // slots can hold, and some of the top line still shown, the sum is larger.
    if (top + rowCount_ < count && std::int64_t(lines_[std::size_t(top)].rows) - topSubRow_ >= 1) return true;
    std::int64_t rows = 0;
    for (std::int64_t i = top; i < count; ++i) rows += lines_[std::size_t(i)].rows;
    return rows - topSubRow_ > rowCount_;
}

void ScriptListBox::scrollToEnd()
{
    if (layoutDirty_) updateLayout();
    // Without row slots scrollDown never moves.
    if (rows_.empty()) return;
    const std::int32_t from = topLine_;
    const std::int32_t slotRows = rows_.front()->subRowCount();
    linesPassed_ = false;
    scrollDownToEnd();
    if (linesPassed_) keepPassedRows(from, slotRows);
}

void ScriptListBox::scrollDownToEnd()
{
    for (;;) {
        // Laid out at the current position.
        const std::int64_t count = lineCount();
        const std::int64_t top = topLine_;
        const std::int32_t last = rows_.front()->subRowCount() - 1;
        // A sorted box whose lines its next layout would still reorder goes
        // step by step, as does a position past the top line's last sub-row.
        const bool ordered = !sorted_ || std::is_sorted(lines_.begin(), lines_.end(), ListBoxLineOrder{});
        const bool inLine = ordered && top < count && topSubRow_ >= 0 && topSubRow_ <= last;
        if (inLine && top + rowCount_ < count && mayPassLines()) {
            // With a line below those the row slots hold, every step moves on,
            // down to the first line of the last window at least.
            passLines(std::int32_t(count - rowCount_), 0);
            continue;
        }
        if (inLine && top + rowCount_ >= count && mayPassLines()) {
            // Every line from the top on is laid out: stop within the top line
            // where the rest fits the row slots, or pass on.
            std::int64_t rest = 0;
            for (std::int64_t i = top; i < count; ++i) rest += lines_[std::size_t(i)].rows;
            if (rest - topSubRow_ <= rowCount_) return;
            if (rest - last <= rowCount_) {
                topSubRow_ = std::int32_t(rest - rowCount_);
                markDirty();
                updateLayout();
                return;
            }
            if (!subRowsFollowTheLinesAlone(topLine_)) {
                passLines(topLine_ + 1, 0);
                continue;
            }
            // The counts just laid out hold at every later position too: find
            // the line and sub-row where the rest first fits.
            for (std::int64_t line = top + 1; line < count; ++line) {
                rest -= lines_[std::size_t(line - 1)].rows;
                const std::int64_t lineLast = lines_[std::size_t(line)].rows - 1;
                if (rest <= rowCount_ || rest - lineLast <= rowCount_) {
                    passLines(std::int32_t(line), rest <= rowCount_ ? 0 : std::int32_t(rest - rowCount_));
                    return;
                }
            }
            return;  // not reached: the last line alone leaves one sub-row
        }
        if (!canScrollDown()) return;
        const std::int32_t line = topLine_, subRow = topSubRow_;
        scrollDown();
        // A step that does not move would be repeated without end.
        if (topLine_ == line && topSubRow_ == subRow) return;
        updateLayout();
    }
}

bool ScriptListBox::fitsRows(std::int64_t index) const
{
    return validLine(index) && !blank(lines_[std::size_t(index)]);
}

bool ScriptListBox::mayPassLines() const
{
    // A row whose first column is hidden by a negative width may fit no
    // column of a line that is not blank, and keep what it fitted before.
    return !(columnCount_ > 0 && columnWidths_[0] < 0.0f && columnWidths_[0] != kAutomaticWidth);
}

bool ScriptListBox::hasAutomaticWidths() const
{
    return std::ranges::find(columnWidths_, kAutomaticWidth) != columnWidths_.end();
}

bool ScriptListBox::subRowsFollowTheLinesAlone(std::int32_t from) const
{
    if (!multiline_) return true;  // one sub-row each
    // Automatic widths follow the shown lines; a blank line counts what its
    // slot fitted before.
    if (hasAutomaticWidths()) return false;
    for (std::int64_t i = std::max(from, 0); i < lineCount(); ++i) {
        if (!fitsRows(i)) return false;
    }
    return true;
}

void ScriptListBox::passLines(std::int32_t to, std::int32_t subRow)
{
    // What a layout leaves in a row slot that shows no line or a blank line is
    // what the slot last fitted: for each such slot at `to`, the passed
    // position that last fitted a line in it is laid out again, in order, at
    // its line's last sub-row as the scroll leaves it. A blank top line takes
    // its last sub-row from what slot 0 last fitted, so that position goes too.
    const std::int64_t from = topLine_;
    const std::int32_t fromLast = rows_.front()->subRowCount() - 1;
    const std::int64_t count = lineCount();
    linesPassed_ = true;
    passed_.clear();
    for (std::int64_t slot = 0; slot < rowCount_; ++slot) {
        if (fitsRows(to + slot)) continue;
        std::int64_t top = std::min<std::int64_t>(std::int64_t(to) - 1, count - 1 - slot);
        while (top >= from && !fitsRows(top + slot)) --top;
        if (top >= from) passed_.push_back(top);
    }
    for (std::size_t k = 0; k < passed_.size(); ++k) {
        if (fitsRows(passed_[k])) continue;
        std::int64_t top = passed_[k] - 1;
        while (top > from && !fitsRows(top)) --top;
        if (top > from) passed_.push_back(top);
    }
    std::sort(passed_.begin(), passed_.end());
    passed_.erase(std::unique(passed_.begin(), passed_.end()), passed_.end());
    for (const std::int64_t top : passed_) {
        if (top == from) {
            // Laid out here already, perhaps above the last sub-row.
            if (topSubRow_ == fromLast) continue;
            topSubRow_ = fromLast;
        } else {
            topLine_ = std::int32_t(top);
            topSubRow_ = 0;
            markDirty();
            updateLayout();
            const std::int32_t last = rows_.front()->subRowCount() - 1;
            if (last == 0) continue;
            topSubRow_ = last;
        }
        markDirty();
        updateLayout();
    }
    topLine_ = to;
    topSubRow_ = subRow;
    markDirty();
    updateLayout();
}

void ScriptListBox::keepPassedRows(std::int32_t from, std::int32_t slotRows)
{
    // The step-by-step scroll lays out every line it passes in row slot 0,
    // with the automatic widths of the lines below it: a line that is not
    // blank counts what it fits into, a blank one what slot 0 fitted last.
    // Lines laid out with the current settings and without automatic widths
    // keep their counts, so with no blank line this costs nothing once every
    // line was laid out.
    const bool automatic = multiline_ && hasAutomaticWidths();
    if (unfittedLines_ == 0 && (!multiline_ || (blankLines_ == 0 && !automatic))) return;
    std::unique_ptr<ListBoxRow> row;
    std::int32_t last = slotRows;
    for (std::int64_t index = std::max(from, 0); index < topLine_; ++index) {
        ListBoxLine& line = lines_[std::size_t(index)];
        if (blank(line)) {
            line.rows = last;
            lineFitted(line);
            continue;
        }
        if (automatic || line.fitted != fitGeneration_) {
            if (multiline_) {
                if (!row) row = makeRow();
                for (std::int32_t c = 0; c < columnCount_; ++c) {
                    if (columnWidths_[std::size_t(c)] != kAutomaticWidth) continue;
                    float widest = 0.0f;
                    for (std::int64_t shown = index; shown < index + rowCount_ && validLine(shown); ++shown) {
                        row->setTexts(lines_[std::size_t(shown)].texts);
                        widest = std::max(widest, row->columnTextWidth(c));
                    }
                    row->setColumnWidth(c, widest);
                }
                row->setTexts(line.texts, &line.fits, fitGeneration_);
                row->layout(rowCount_);
            }
            line.rows = multiline_ ? row->subRowCount() : 1;
            lineFitted(line);
        }
        last = line.rows;
    }
}

void ScriptListBox::setTopLine(std::int32_t index)
{
    if (validLine(index)) topLine_ = index;
    markDirty();
}

void ScriptListBox::fitRowsToHeight()
{
    const double step = double(textSize_) + double(rowSpacing_);
    if (step == 0.0) return;
    const double quotient = double(height_) / step;
    // A quotient that is not finite or would make an absurd number of row
    // slots leaves the rows as they are, as a negative one does.
    if (!std::isfinite(quotient) || quotient > 1001.0) return;
    double count = std::trunc(quotient);
    // The comparison subtracts the quotient itself, not a length.
    if (double(height_) - quotient > double(textSize_)) count += 1.0;
    if (count > 1000.0) return;
    setRows(std::int32_t(count));
    markDirty();
}

void ScriptListBox::refresh()
{
    if (sorted_) std::stable_sort(lines_.begin(), lines_.end(), ListBoxLineOrder{});
    if (lines_.empty()) {
        topLine_ = 0;
        topSubRow_ = 0;
    } else if (topLine_ >= lineCount()) {
        topLine_ = lineCount() - 1;
        topSubRow_ = 0;
    }
    if (topSubRow_ != -1 && !rows_.empty()) rows_.front()->setFirstSubRow(topSubRow_);
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        ListBoxRow& row = *rows_[i];
        if (i > 0) row.setFirstSubRow(0);
        const std::int64_t index = std::int64_t(topLine_) + std::int64_t(i);
        if (!validLine(index)) {
            row.clearTexts();
            row.setLineIndex(-1);
            continue;
        }
        ListBoxLine& line = lines_[std::size_t(index)];
        row.setTexts(line.texts, &line.fits, fitGeneration_);
        row.setLineIndex(std::int32_t(index));
        row.setTextColor(line.color);
        if (i == 0 && topSubRow_ == -1) {
            // Scrolled up onto this line: show its last sub-row.
            row.layout(rowCount_);
            topSubRow_ = std::max(row.subRowCount() - 1, 0);
            row.setFirstSubRow(topSubRow_);
        }
    }
    markDirty();
}

void ScriptListBox::updateLayout()
{
    refresh();
    for (std::int32_t c = 0; c < columnCount_; ++c) {
        if (columnWidths_[std::size_t(c)] != kAutomaticWidth) continue;
        float widest = 0.0f;
        for (auto& row : rows_) widest = std::max(widest, row->columnTextWidth(c));
        for (auto& row : rows_) row->setColumnWidth(c, widest);
    }
    float offset = 0.0f;
    std::int32_t used = 0;
    for (auto& row : rows_) {
        row->setPosition(x_, y_ + offset);
        row->layout(rowCount_ - used);
        if (validLine(row->lineIndex())) {
            ListBoxLine& line = lines_[std::size_t(row->lineIndex())];
            line.rows = row->subRowCount();
            lineFitted(line);
        }
        used += row->visibleSubRowCount();
        offset += row->height() + rowSpacing_;
    }
    layoutDirty_ = false;
}

void ScriptListBox::render(qrn::RenderDevice& device)
{
    if (!is_visible() || font_ == nullptr) return;
    if (layoutDirty_) updateLayout();
    for (auto& row : rows_) {
        const std::int32_t index = row->lineIndex();
        if (validLine(index) && lines_[std::size_t(index)].selected) row->drawHighlight(device);
        row->drawTexts(device);
    }
}

bool ScriptListBox::contains(float px, float py) const
{
    return x_ < px && px < x_ + width_ && y_ < py && py < y_ + height_;
}

void ScriptListBox::clickAt(float px, float py)
{
    if (!contains(px, py)) return;
    if (!multiselect_) unselectAll();
    for (auto& row : rows_) {
        const std::int32_t index = row->lineIndex();
        if (validLine(index) && row->isOver(px, py)) {
            ListBoxLine& line = lines_[std::size_t(index)];
            line.selected = !line.selected;
            return;
        }
    }
}

void ScriptListBox::attach(const qrn::ScopeHandle&) { attached_ = true; }
