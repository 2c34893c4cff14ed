#include "Source/Shell/text_console.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

#include "Source/Shell/clock.h"
#include "Source/Shell/context.h"
#include "engine/render/render_device.h"
#include "engine/text/text.h"

namespace {

constexpr std::size_t kMaxText = 4095;
constexpr float kLineAspect = 1.33f;

std::string formatted(const char* format, va_list arguments)
{
    char buffer[kMaxText + 1];
    const int written = std::vsnprintf(buffer, sizeof buffer, format, arguments);
    return written < 0 ? std::string() : std::string(buffer, std::min<std::size_t>(std::size_t(written), kMaxText));
}

std::string cut(const std::string& text) { return text.size() > kMaxText ? text.substr(0, kMaxText) : text; }

float now()
{
    const Clock* clock = Clock::application();
    return clock ? clock->seconds() : 0.0f;
}

}  // namespace

TextConsole::TextConsole() = default;
TextConsole::~TextConsole() = default;

void TextConsole::print(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    std::string text = formatted(format, arguments);
    va_end(arguments);
    if (printing_enabled) append(std::move(text));
}

void TextConsole::print_text(const std::string& text)
{
    if (printing_enabled) append(cut(text));
}

void TextConsole::set_line(std::int32_t index, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    std::string text = formatted(format, arguments);
    va_end(arguments);
    replace(index, std::move(text));
}

void TextConsole::set_line_text(std::int32_t index, const std::string& text) { replace(index, cut(text)); }

float TextConsole::height_of(const Line& line) const { return line.text->extent()[1]; }

void TextConsole::align(Line& line)
{
    if (alignment != 1 && alignment != 2) {
        line.offset_x = 0.0f;
        return;
    }
    qrn::Text& text = *line.text;
    if (text.text.empty()) return;
    // A final '-' is the blinking input cursor: it must not shift the line.
    float measured = 0.0f;
    if (text.text.back() == '-') {
        text.text.pop_back();
        measured = text.extent()[0];
        text.text.push_back('-');
    } else {
        measured = text.extent()[0];
    }
    line.offset_x = alignment == 2 ? width - measured : (width - measured) * 0.5f;
}

void TextConsole::append(std::string text)
{
    cursor_at_end = false;
    Line line;
    line.text = std::make_unique<qrn::Text>(font);
    qrn::Text& shown = *line.text;
    shown.text = std::move(text);
    shown.colour = colour;
    shown.fit = false;
    shown.size = {char_width, line_height};
    shown.aspect = kLineAspect;
    align(line);
    line.expiry = now() + life;
    lines_.push_back(std::move(line));
    keep_newest_in_view();
}

void TextConsole::replace(std::int32_t index, std::string text)
{
    if (index < 0) return;
    const auto n = static_cast<std::size_t>(index);
    while (lines_.size() < n + 1) {
        // Filler lines bypass the printing switch: they only make room.
        const bool enabled = printing_enabled;
        printing_enabled = true;
        append(std::string());
        printing_enabled = enabled;
    }
    Line& line = lines_[n];
    if (n + 1 == lines_.size()) cursor_at_end = false;
    line.text->text = std::move(text);
    line.expiry = now() + life;
    if (n + 1 == lines_.size()) align(line);
    keep_newest_in_view();
}

void TextConsole::keep_newest_in_view()
{
    float s = y;
    std::size_t i = static_cast<std::size_t>(std::max(first_visible, 0));
    while (i < lines_.size()) {
        s += height_of(lines_[i]);
        if (!(s < y + height)) {
            ++first_visible;
            s = y;
            i = static_cast<std::size_t>(first_visible) + 1;
        } else {
            ++i;
        }
    }
}

void TextConsole::set_color(float red, float green, float blue, float alpha)
{
    colour = {red, green, blue, alpha};
    for (Line& line : lines_) line.text->colour = colour;
}

void TextConsole::clear() noexcept
{
    lines_.clear();
    cursor_at_end = false;
}

void TextConsole::scroll_up(std::int32_t n) { first_visible = std::max(first_visible - n, 0); }

void TextConsole::scroll_down(std::int32_t n)
{
    float total = 0.0f;
    for (std::size_t i = static_cast<std::size_t>(std::max(first_visible, 0)); i < lines_.size(); ++i)
        total += height_of(lines_[i]);
    if (!(total < height)) first_visible += n;
}

std::string TextConsole::input_text() const { return lines_.empty() ? std::string() : typed_text(lines_.size() - 1); }

std::string TextConsole::typed_text(std::size_t i) const
{
    std::string text = lines_[i].text->text;
    if (cursor_at_end && i + 1 == lines_.size() && !text.empty() && text.back() == '-') text.pop_back();
    return text;
}

void TextConsole::render()
{
    if (!(life < 0.0f)) {
        const float time = now();
        const float fade = life / 8.0f;
        for (std::size_t i = 0; i < lines_.size();) {
            Line& line = lines_[i];
            const float e = line.expiry;
            if (e < time) {
                if (i + 1 == lines_.size()) cursor_at_end = false;
                lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(i));
                first_visible = std::max(first_visible - 1, 0);
                continue;  // the line that moved up is examined too
            }
            float& alpha = line.text->colour[3];
            if (time > e - fade)
                alpha = (e - time) / fade;
            else
                alpha = life > 0.0f ? std::min(1.0f, 50.0f * (time - (e - life)) / life) : 1.0f;
            ++i;
        }
    }

    const Context* context = Context::instance();
    qrn::RenderDevice* device = context ? context->render_device : nullptr;
    if (device == nullptr) return;
    float s = y;
    for (std::size_t i = static_cast<std::size_t>(std::max(first_visible, 0)); i < lines_.size(); ++i) {
        qrn::Text& text = masked ? masked_copy(lines_[i], i + 1 == lines_.size()) : *lines_[i].text;
        if (text.font != nullptr) {
            text.position = {lines_[i].offset_x + x, s};
            text.render(*device);
        }
        s += height_of(lines_[i]);
        if (!(s < y + height)) break;
    }
}

qrn::Text& TextConsole::masked_copy(Line& line, bool last)
{
    const qrn::Text& real = *line.text;
    if (!line.mask) line.mask = std::make_unique<qrn::Text>(real.font);
    qrn::Text& mask = *line.mask;
    mask.font = real.font;
    mask.colour = real.colour;
    mask.fit = real.fit;
    mask.size = real.size;
    mask.aspect = real.aspect;
    mask.text.assign(real.text.size(), '*');  // keeps its capacity from frame to frame
    const auto cursor = static_cast<std::size_t>(cursor_column);
    if (last && cursor_column >= 0 && cursor < real.text.size() && real.text[cursor] == '-') mask.text[cursor] = '-';
    return mask;
}

const qrn::Text& TextConsole::drawn_line(std::size_t i) const
{
    const Line& line = lines_[i];
    return masked && line.mask ? *line.mask : *line.text;
}
