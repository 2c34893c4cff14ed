#include "Source/Menu/TaggedText.h"

#include <charconv>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <optional>
#include <string_view>
#include <vector>

#include "Source/Shell/text_console.h"
#include "platform/win32/path.h"

namespace {

constexpr std::size_t kMaxLine = 1023;

// The file's bytes as the game's text-mode reads see them: a CR that precedes an
// LF is dropped. `position` counts raw bytes, so the caller's size test ends at
// the end of the file whatever the line ends are.
class TextModeReader {
public:
    explicit TextModeReader(std::string bytes) : bytes_(std::move(bytes)) {}

    std::int64_t size() const { return static_cast<std::int64_t>(bytes_.size()); }
    std::int64_t position() const { return static_cast<std::int64_t>(position_); }

    // The next line without its end (CR, LF or the end of the file), cut after
    // kMaxLine characters; the line end is consumed.
    std::string_view line()
    {
        line_.clear();
        while (position_ < bytes_.size()) {
            char c = bytes_[position_++];
            if (c == '\r' && position_ < bytes_.size() && bytes_[position_] == '\n') c = bytes_[position_++];
            if (c == '\r' || c == '\n') break;
            if (line_.size() < kMaxLine) line_.push_back(c);
        }
        return line_;
    }

private:
    std::string bytes_;
    std::size_t position_ = 0;
    std::string line_;
};

std::optional<std::string> read_file(const std::string& file_name)
{
    std::ifstream file(win32::resolve_path(file_name), std::ios::binary);
    if (!file) return std::nullopt;
    std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (file.bad()) return std::nullopt;
    return bytes;
}

// The text between the first double quote at or after `from` and the next one
// (or the end of the line); empty without a quote.
std::string_view quoted(std::string_view line, std::size_t from)
{
    const std::size_t open = line.find('"', from);
    if (open == std::string_view::npos) return {};
    const std::size_t close = line.find('"', open + 1);
    return line.substr(open + 1, close == std::string_view::npos ? std::string_view::npos : close - open - 1);
}

void skip_space(std::string_view& text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t' || text.front() == '\n' ||
                             text.front() == '\v' || text.front() == '\f' || text.front() == '\r'))
        text.remove_prefix(1);
}

// A decimal number at the start of `text` after white space, as a "%f" scan reads it.
std::optional<float> scan_number(std::string_view text)
{
    skip_space(text);
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    float value = 0.0f;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
    if (end == text.data() || error == std::errc::invalid_argument) return std::nullopt;
    return negative ? -value : value;
}

// Up to four integers separated by white space, as a "%d %d %d %d" scan reads them.
std::vector<std::int32_t> scan_integers(std::string_view text)
{
    std::vector<std::int32_t> values;
    while (values.size() < 4) {
        skip_space(text);
        std::string_view digits = text;
        bool negative = false;
        if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
            negative = digits.front() == '-';
            digits.remove_prefix(1);
        }
        std::int64_t value = 0;
        const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
        if (end == digits.data() || error != std::errc()) break;
        values.push_back(static_cast<std::int32_t>(negative ? -value : value));
        text.remove_prefix(static_cast<std::size_t>(end - text.data()));
    }
    return values;
}

}  // namespace

bool print_tagged_section(TextConsole& console, const std::string& file_name, const std::string& section)
{
    std::optional<std::string> bytes = read_file(file_name);
    if (!bytes) return false;
    TextModeReader reader(std::move(*bytes));
    bool in_section = false;
    // A last line of a single character without a line end is never read: the
    // reading stops while fewer than two bytes remain.
    while (reader.position() < reader.size() - 1) {
        const std::string_view line = reader.line();
        const std::size_t first = line.find_first_not_of(' ');
        if (first == std::string_view::npos || line[first] != '<') {
            if (in_section) console.print_text(line.empty() ? std::string(" ") : std::string(line));
            continue;
        }
        const std::size_t colon = line.find(':', first + 1);
        const std::string_view tag = line.substr(first + 1, colon == std::string_view::npos ? std::string_view::npos
                                                                                            : colon - first - 1);
        if (tag == "text") {
            in_section = colon != std::string_view::npos && quoted(line, colon) == section;
        } else if (tag == "/text") {
            if (in_section) break;
        } else if (!in_section || colon == std::string_view::npos) {
            // Style tags count only inside the section and only with a value.
        } else if (tag == "alignment") {
            const std::string_view value = quoted(line, colon);
            if (value == "left") console.alignment = 0;
            else if (value == "center") console.alignment = 1;
            else if (value == "right") console.alignment = 2;
        } else if (tag == "size") {
            if (const std::optional<float> size = scan_number(line.substr(colon + 1))) {
                console.line_height = *size;
                console.char_width = *size * kCharAspect;
            }
        } else if (tag == "color") {
            const std::vector<std::int32_t> rgba = scan_integers(line.substr(colon + 1));
            if (rgba.size() >= 3) {
                const float alpha = rgba.size() == 4 ? float(rgba[3]) : 255.0f;
                console.set_color(float(rgba[0]) / 255.0f, float(rgba[1]) / 255.0f, float(rgba[2]) / 255.0f,
                                  alpha / 255.0f);
            }
        }
    }
    return true;
}
