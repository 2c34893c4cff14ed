#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace qrn {
class Font;
class Text;
}  // namespace qrn

// A rectangle of screen text made of whole lines, each a qrn::Text in one font:
// lines are appended at the bottom or replaced by index, the view scrolls so
// that the newest line stays visible, and with a life time every line fades in,
// fades out and disappears. Screen units are those of qrn::Text; each following
// line lies below (at a larger y). The owner sets the public fields after
// construction. A console without a font measures and draws nothing.
// Main thread only.
class TextConsole {
public:
    TextConsole();
    ~TextConsole();
    TextConsole(const TextConsole&) = delete;
    TextConsole& operator=(const TextConsole&) = delete;

    // Applies the life times on the application clock, then draws the visible
    // lines with the context's render device (nothing without one).
    void render();
    // Stores the colour and writes it, alpha included, into every line.
    void set_color(float red, float green, float blue, float alpha);

    // Appends a line formatted with the printf rules (at most 4095 characters).
    // Only for formats the program writes itself; outside text goes through
    // print_text. Nothing while printing is disabled.
    void print(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // Appends `text` literally, cut after 4095 characters, as print does.
    void print_text(const std::string& text);
    // Replaces the text of line `index` with a formatted text, first appending
    // empty lines up to it; a negative index changes nothing.
    void set_line(std::int32_t index, const char* format, ...) __attribute__((format(printf, 3, 4)));
    // As set_line, with `text` taken literally.
    void set_line_text(std::int32_t index, const std::string& text);

    // Deletes every line; first_visible stays as it is.
    void clear() noexcept;
    // first_visible goes down by n, not below 0.
    void scroll_up(std::int32_t n);
    // first_visible goes up by n while the lines from it to the last fill the area.
    void scroll_down(std::int32_t n);
    // The last line's text as typed: without the cursor sign a text input
    // appended to it (see cursor_at_end), a typed final '-' kept; "" without lines.
    std::string input_text() const;
    // Line i's text without the appended cursor sign when it is the last line;
    // i must be below line_count.
    std::string typed_text(std::size_t i) const;

    std::size_t line_count() const noexcept { return lines_.size(); }
    // Line i (0 oldest); i must be below line_count.
    const qrn::Text& line(std::size_t i) const { return *lines_[i].text; }
    // The horizontal offset the alignment gave line i.
    float line_offset(std::size_t i) const { return lines_[i].offset_x; }

    float x = -1.0f;
    float y = -0.75f;
    float width = 2.0f;
    float height = 1.5f;
    float char_width = 0.04f;
    float line_height = 0.03f;
    std::int32_t first_visible = 0;
    std::int32_t alignment = 0;  // 0 left, 1 centred, 2 right
    std::array<float, 4> colour{1.0f, 1.0f, 1.0f, 1.0f};
    qrn::Font* font = nullptr;  // not owned: the font cache's
    float life = -1.0f;         // seconds; negative: lines never expire
    // While set, a text input editing this console inserts only the digits 0 to 9.
    bool digits_only = false;
    // While cleared, print and print_text add nothing.
    bool printing_enabled = true;
    // While set, every character is drawn as '*' (a password): the lines keep the
    // real text for whoever reads them.
    bool masked = false;
    // The column of the last line where a text input draws its cursor, or -1;
    // a masked console draws the cursor there as it is.
    std::int32_t cursor_column = -1;
    // Set by a text input that wrote the last line with its cursor sign ('-')
    // appended; every other change of the lines clears it, so a '-' that was
    // typed is never taken for the cursor.
    bool cursor_at_end = false;
    // The text line i is drawn with: the line itself, or its masked copy while
    // masked (made by the last render; the line itself before the first).
    const qrn::Text& drawn_line(std::size_t i) const;

private:
    struct Line {
        std::unique_ptr<qrn::Text> text;
        std::unique_ptr<qrn::Text> mask;  // what a masked console draws; made when first needed
        float offset_x = 0.0f;
        float expiry = 0.0f;
    };

    void append(std::string text);
    void replace(std::int32_t index, std::string text);
    void align(Line& line);
    void keep_newest_in_view();
    float height_of(const Line& line) const;
    qrn::Text& masked_copy(Line& line, bool last);

    std::vector<Line> lines_;
};
