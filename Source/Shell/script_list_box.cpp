#include "Source/Shell/script_list_box.h"

#include <algorithm>
#include <cmath>

#include "Source/Shell/list_box_row.h"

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
    topLine_ = 0;
    topSubRow_ = 0;
    markDirty();
}

void ScriptListBox::setCellText(std::int32_t line, std::int32_t column, const std::string& text)
{
    if (!validLine(line) || !validColumn(column)) return;
    lines_[std::size_t(line)].texts[std::size_t(column)] = text;
    markDirty();
}

void ScriptListBox::removeLine(std::int32_t index)
{
    if (!validLine(index)) return;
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
    for (std::int32_t i = 0; i < count; ++i) {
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
        rows_.push_back(std::move(row));
    }
    rowCount_ = count;
    refresh();
}

void ScriptListBox::setFont(qrn::Font* font)
{
    font_ = font;
    ellipsis_.font = font;
    for (auto& row : rows_) row->setFont(font);
    markDirty();
}

void ScriptListBox::setTextSize(float size)
{
    textSize_ = size;
    ellipsis_.size = {size, size};
    for (auto& row : rows_) row->setTextSize(size);
    markDirty();
}

void ScriptListBox::setColumnWidths(const std::vector<float>& widths)
{
    std::copy_n(widths.begin(), std::min(widths.size(), columnWidths_.size()), columnWidths_.begin());
    for (auto& row : rows_) row->setColumnWidths(columnWidths_);
    markDirty();
}

void ScriptListBox::setColumnWidth(std::int32_t column, float width)
{
    if (!validColumn(column)) return;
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
    width_ = width;
    height_ = height;
    for (auto& row : rows_) row->setWidth(width);
    markDirty();
}

void ScriptListBox::setPadding(float columnPadding, float rowSpacing)
{
    columnPadding_ = columnPadding;
    rowSpacing_ = rowSpacing;
    for (auto& row : rows_) row->setColumnPadding(columnPadding);
    markDirty();
}

void ScriptListBox::setMultiline(bool multiline)
{
    multiline_ = multiline;
    for (auto& row : rows_) row->setMultiline(multiline);
    markDirty();
}

void ScriptListBox::setColumnFiller(const std::string& filler)
{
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
    std::int64_t rows = 0;
    for (std::size_t i = std::size_t(std::max(topLine_, 0)); i < lines_.size(); ++i) rows += lines_[i].rows;
    return rows - topSubRow_ > rowCount_;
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
        const ListBoxLine& line = lines_[std::size_t(index)];
        row.setTexts(line.texts);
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
        if (columnWidths_[std::size_t(c)] != -1.0f) continue;
        float widest = 0.0f;
        for (auto& row : rows_) widest = std::max(widest, row->columnTextWidth(c));
        for (auto& row : rows_) row->setColumnWidth(c, widest);
    }
    float offset = 0.0f;
    std::int32_t used = 0;
    for (auto& row : rows_) {
        row->setPosition(x_, y_ + offset);
        row->layout(rowCount_ - used);
        if (validLine(row->lineIndex())) lines_[std::size_t(row->lineIndex())].rows = row->subRowCount();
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
