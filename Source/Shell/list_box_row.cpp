#include "Source/Shell/list_box_row.h"

#include <algorithm>

#include "engine/text/text.h"

namespace {

// What a text measures as it is shown: the widest of its lines.
float shownWidth(const qrn::Text& text) { return text.extent()[0]; }

}  // namespace

ListBoxRow::ListBoxRow(qrn::Text& ellipsis, std::int32_t columnCount) : ellipsis_(ellipsis)
{
    const std::size_t count = std::size_t(std::max(columnCount, 0));
    columnTexts_.reserve(count);
    for (std::size_t c = 0; c < count; ++c) {
        auto text = std::make_unique<qrn::Text>(nullptr);
        text->aspect = 4.0f / 3.0f;
        text->fit = false;
        columnTexts_.push_back(std::move(text));
    }
    texts_.resize(count);
    columnWidths_.resize(count, 0.0f);
    columnAlignments_.resize(count, 0.0f);
    // Alpha blending: the highlight is a flat rectangle in the selection colour.
    highlight_.blend_mode = 3;
    // In its texts' layer, queued just before them, the highlight stays under
    // them when the device queues its draws by layer too (as in the menus): in
    // the sprites' own layer it would come after every text.
    if (!columnTexts_.empty()) highlight_.set_layer(columnTexts_.front()->item().layer);
}

ListBoxRow::~ListBoxRow() = default;

void ListBoxRow::setFont(qrn::Font* font)
{
    for (auto& text : columnTexts_) text->font = font;
}

void ListBoxRow::setTextColor(const std::array<float, 4>& rgba)
{
    for (auto& text : columnTexts_) text->colour = rgba;
}

void ListBoxRow::setHighlightColor(const std::array<float, 4>& rgba)
{
    highlight_.set_color(rgba[0], rgba[1], rgba[2], rgba[3]);
}

void ListBoxRow::setTextSize(float size)
{
    for (auto& text : columnTexts_) text->size = {size, size};
}

void ListBoxRow::setColumnWidths(const std::vector<float>& widths)
{
    std::copy_n(widths.begin(), std::min(widths.size(), columnWidths_.size()), columnWidths_.begin());
}

void ListBoxRow::setColumnAlignments(const std::vector<float>& factors)
{
    std::copy_n(factors.begin(), std::min(factors.size(), columnAlignments_.size()), columnAlignments_.begin());
}

void ListBoxRow::setColumnWidth(std::int32_t column, float width)
{
    if (column >= 0 && column < columnCount()) columnWidths_[std::size_t(column)] = width;
}

void ListBoxRow::setColumnAlignment(std::int32_t column, float factor)
{
    if (column >= 0 && column < columnCount()) columnAlignments_[std::size_t(column)] = factor;
}

void ListBoxRow::setTexts(const std::vector<std::string>& texts, std::vector<FittedText>* fits, std::uint32_t settings)
{
    fits_ = settings != 0 ? fits : nullptr;
    fitSettings_ = settings;
    if (fits_ != nullptr && fits_->size() != texts_.size()) fits_->resize(texts_.size());
    active_ = false;
    for (std::size_t c = 0; c < texts_.size(); ++c) {
        std::string& copy = texts_[c];
        copy.clear();
        if (c < texts.size()) {
            for (const char character : texts[c]) {
                if (character != '\n') copy.push_back(character);
            }
        }
        columnTexts_[c]->text = copy;
        active_ = active_ || !copy.empty();
    }
}

void ListBoxRow::clearTexts()
{
    fits_ = nullptr;
    for (std::size_t c = 0; c < texts_.size(); ++c) {
        texts_[c].clear();
        columnTexts_[c]->text.clear();
    }
    active_ = false;
}

void ListBoxRow::layout(std::int32_t rowLimit)
{
    if (!active_) return;
    float offset = 0.0f;
    for (std::size_t c = 0; c < columnTexts_.size(); ++c) {
        qrn::Text& text = *columnTexts_[c];
        if (rowLimit < 0) {
            text.text.clear();
            visibleSubRows_ = 0;
            continue;
        }
        const float alignment = columnAlignments_[c];
        const float columnWidth = columnWidths_[c];
        text.anchor = {alignment, 0.0f};
        text.position = {x_ + offset + columnWidth * alignment, y_};
        float available = columnWidth;
        if (width_ > 0.0f && width_ - offset < columnWidth) available = width_ - offset;
        fitColumn(c, available, rowLimit);
        offset += columnWidth + columnPadding_;
    }
}

void ListBoxRow::fitColumn(std::size_t column, float available, std::int32_t rowLimit)
{
    qrn::Text& text = *columnTexts_[column];
    if (available < 0.0f) {
        text.text.clear();
        return;
    }
    if (rowLimit < 0) {
        visibleSubRows_ = 0;
        text.text.clear();
        return;
    }
    subRows_ = 1;
    visibleSubRows_ = 0;
    FittedText* fit = fits_ != nullptr ? &(*fits_)[column] : nullptr;
    FittedText::Kind kind;
    if (fit != nullptr && fit->settings == fitSettings_ && fit->width == available) {
        text.text = fit->shown;
        kind = fit->kind;
    } else {
        kind = fitText(text, texts_[column], available);
        if (fit != nullptr) {
            fit->settings = fitSettings_;
            fit->width = available;
            fit->kind = kind;
            fit->shown = text.text;
        }
    }
    if (kind != FittedText::Kind::Shown) return;

    subRows_ = 1 + std::int32_t(std::count(text.text.begin(), text.text.end(), '\n'));
    visibleSubRows_ = subRows_;
    // Sub-rows scrolled away at the top.
    for (std::int32_t n = 0; n < firstSubRow_; ++n) {
        const std::size_t feed = text.text.find('\n');
        if (feed == std::string::npos) {
            text.text.clear();
            break;
        }
        text.text.erase(0, feed + 1);
        --visibleSubRows_;
    }
    // Sub-rows the box has no room for at the bottom.
    while (visibleSubRows_ > rowLimit) {
        const std::size_t feed = text.text.rfind('\n');
        if (feed == std::string::npos) {
            visibleSubRows_ = 0;
            text.text.clear();
            break;
        }
        text.text.erase(feed);
        --visibleSubRows_;
    }
}

FittedText::Kind ListBoxRow::fitText(qrn::Text& text, const std::string& source, float available)
{
    text.text = source;
    if (shownWidth(text) <= available) return FittedText::Kind::Shown;
    built_.clear();
    breakCandidate_ = previousBreak_ = previousEnd_ = -1;
    for (std::size_t i = 0; i < source.size(); ++i) {
        const char character = source[i];
        built_.push_back(character);
        if (character == ' ' || character == '-') breakCandidate_ = std::ptrdiff_t(built_.size()) - 1;
        text.text = built_;
        if (shownWidth(text) <= available) continue;
        if (i < 2) {
            // Not even two characters fit: the column shows nothing.
            text.text.clear();
            return FittedText::Kind::Nothing;
        }
        if (!multiline_) {
            cutWithEllipsis(text, available);
            return FittedText::Kind::Cut;
        }
        wrap(character);
        text.text = built_;
    }
    return FittedText::Kind::Shown;
}

void ListBoxRow::cutWithEllipsis(qrn::Text& text, float available)
{
    // The ellipsis is counted twice, leaving a margin after the cut text.
    const float ellipsisWidth = shownWidth(ellipsis_);
    while (!built_.empty()) {
        built_.pop_back();
        text.text.assign(built_).append(ellipsis_.text);
        if (shownWidth(text) + ellipsisWidth <= available) return;
    }
}

void ListBoxRow::wrap(char character)
{
    if (breakCandidate_ >= 0) {
        // Break at the last blank (consumed) or hyphen (kept) since the last wrap.
        const std::size_t at = std::size_t(breakCandidate_);
        previousEnd_ = std::ptrdiff_t(built_.size()) - 1;
        previousBreak_ = breakCandidate_;
        previousBreakIsBlank_ = built_[at] == ' ';
        if (previousBreakIsBlank_) {
            built_[at] = '\n';
            built_.insert(at + 1, filler_);
        } else {
            built_.insert(at + 1, 1, '\n');
            built_.insert(at + 2, filler_);
        }
        breakCandidate_ = -1;
        return;
    }
    if (previousBreak_ >= 0 && previousBreakIsBlank_) {
        // A word too long for a sub-row of its own: undo the previous wrap and
        // break the word where the previous sub-row ended instead.
        const std::size_t at = std::size_t(previousBreak_);
        built_.replace(at, 1 + filler_.size(), 1, ' ');
        built_.insert(std::size_t(previousEnd_), 1, '\n');
        built_.insert(std::size_t(previousEnd_) + 1, filler_);
        previousBreak_ = previousEnd_ = -1;
        return;
    }
    // Nothing to break at: the character that did not fit starts the next sub-row.
    built_.back() = '\n';
    built_.append(filler_);
    built_.push_back(character);
}

std::int32_t ListBoxRow::visibleSubRowCount() const
{
    if (!active_) return 0;
    return multiline_ ? visibleSubRows_ : 1;
}

float ListBoxRow::columnTextWidth(std::int32_t column)
{
    if (column < 0 || column >= columnCount()) return 0.0f;
    qrn::Text& text = *columnTexts_[std::size_t(column)];
    text.text = texts_[std::size_t(column)];
    return shownWidth(text);
}

float ListBoxRow::height() const
{
    if (!active_) return 0.0f;
    float tallest = 0.0f;
    for (const auto& text : columnTexts_) tallest = std::max(tallest, text->extent()[1]);
    return tallest;
}

bool ListBoxRow::isOver(float px, float py) const
{
    if (lineIndex_ == -1 || !active_ || columnTexts_.empty()) return false;
    float w = 0.0f;
    for (const float columnWidth : columnWidths_) w += columnWidth + columnPadding_;
    const float h = columnTexts_.front()->extent()[1];
    return x_ < px && px < x_ + w && y_ < py && py < y_ + h;
}

void ListBoxRow::drawTexts(qrn::RenderDevice& device)
{
    if (!active_) return;
    for (auto& text : columnTexts_) {
        if (!text->text.empty()) text->render(device);
    }
}

void ListBoxRow::drawHighlight(qrn::RenderDevice& device)
{
    if (!active_) return;
    const float h = height();
    // The rectangle's own space has y growing upwards.
    highlight_.position_x = x_ + width_ / 2.0f;
    highlight_.position_y = -(y_ + h / 2.0f);
    highlight_.size_x = width_ / 2.0f;
    highlight_.size_y = h / 2.0f;
    highlight_.render(device);
}
