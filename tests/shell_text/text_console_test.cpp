#include <gtest/gtest.h>

#include <functional>

#include "Source/Shell/clock.h"
#include "Source/Shell/text_console.h"
#include "engine/text/text.h"
#include "platform/win32/performance_counter.h"
#include "tests/shell_text/text_support.h"

namespace text_test {
namespace {

// A console in the fixed font, with the application clock on a held counter.
struct ConsoleFixture {
    win32::testing::HeldPerformanceCounter counter{0};
    Clock clock{Clock::Role::application};
    FixedFont font;
    TextConsole console;

    ConsoleFixture() { console.font = &font; }

    // Sets the application clock to `seconds` and renders (no device: life times only).
    void at(double seconds)
    {
        std::int64_t frequency = 1;
        win32::QueryPerformanceFrequency(&frequency);
        counter.set(static_cast<std::int64_t>(seconds * static_cast<double>(frequency)));
        clock.update();
        console.render();
    }
    std::vector<std::string> texts() const
    {
        std::vector<std::string> result;
        for (std::size_t i = 0; i < console.line_count(); ++i) result.push_back(console.line(i).text);
        return result;
    }
};

using Texts = std::vector<std::string>;

TEST(TextConsole, Behaviour)
{
    struct Case {
        const char* what;
        std::function<void(ConsoleFixture&)> run;
    };
    const Case cases[] = {
        {"a line of a 10 s life fades in over 0.2 s, fades out from 8.75 s and goes after 10 s",
         [](ConsoleFixture& f) {
             f.console.life = 10.0f;
             f.console.print("line");
             const std::pair<double, float> alphas[] = {{0.0, 0.0f},  {0.1, 0.5f},    {0.2, 1.0f},
                                                        {8.74, 1.0f}, {9.375, 0.5f}, {10.0, 0.0f}};
             for (const auto& [time, alpha] : alphas) {
                 f.at(time);
                 ASSERT_EQ(f.console.line_count(), 1u) << time;
                 EXPECT_NEAR(f.console.line(0).colour[3], alpha, 1e-3f) << time;
             }
             f.at(10.01);
             EXPECT_EQ(f.console.line_count(), 0u);
         }},
        {"each removal lowers first_visible by one down to 0",
         [](ConsoleFixture& f) {
             f.console.life = 10.0f;
             f.console.height = 0.065f;  // two lines of 0.03 fit
             for (int i = 0; i < 5; ++i) {
                 f.at(i);
                 f.console.print("line %d", i);
             }
             EXPECT_EQ(f.console.first_visible, 3);
             const std::pair<double, int> steps[] = {{10.5, 2}, {11.5, 1}, {12.5, 0}, {13.5, 0}};
             for (const auto& [time, first] : steps) {
                 f.at(time);
                 EXPECT_EQ(f.console.first_visible, first) << time;
             }
             EXPECT_EQ(f.texts(), (Texts{"line 4"}));
         }},
        {"lines that expire together all go in the same frame",
         [](ConsoleFixture& f) {
             f.console.life = 1.0f;
             f.console.print_text("a");
             f.console.print_text("b");
             f.console.print_text("c");
             f.at(2.0);
             EXPECT_EQ(f.console.line_count(), 0u);
         }},
        {"without a life lines stay and keep the colour's alpha",
         [](ConsoleFixture& f) {
             f.console.colour = {1.0f, 0.5f, 0.25f, 0.75f};
             f.console.print_text("kept");
             f.at(1000.0);
             ASSERT_EQ(f.console.line_count(), 1u);
             EXPECT_EQ(f.console.line(0).colour[3], 0.75f);
             f.console.set_color(0.0f, 1.0f, 0.0f, 0.5f);
             EXPECT_EQ(f.console.line(0).colour, (std::array<float, 4>{0.0f, 1.0f, 0.0f, 0.5f}));
         }},
        {"set_line past the end creates empty lines up to it; a negative index changes nothing",
         [](ConsoleFixture& f) {
             f.console.print_text("zero");
             f.console.print_text("one");
             f.console.set_line(5, "five %d", 5);
             EXPECT_EQ(f.texts(), (Texts{"zero", "one", "", "", "", "five 5"}));
             f.console.set_line_text(-1, "nothing");
             f.console.set_line(-3, "nothing");
             EXPECT_EQ(f.texts(), (Texts{"zero", "one", "", "", "", "five 5"}));
             f.console.set_line_text(0, "0");
             EXPECT_EQ(f.texts().front(), "0");
         }},
        {"a centred line ending in '-' is placed as without it and shows it",
         [](ConsoleFixture& f) {
             f.console.alignment = 1;
             f.console.print_text("abc-");
             f.console.print_text("abc");
             EXPECT_FLOAT_EQ(f.console.line_offset(0), (2.0f - 3 * 0.04f) / 2);
             EXPECT_FLOAT_EQ(f.console.line_offset(0), f.console.line_offset(1));
             EXPECT_EQ(f.console.line(0).text, "abc-");
             f.console.alignment = 2;
             f.console.print_text("ab");
             EXPECT_FLOAT_EQ(f.console.line_offset(2), 2.0f - 2 * 0.04f);
         }},
        {"input_text drops only the cursor sign an editor appended, never a typed final '-'",
         [](ConsoleFixture& f) {
             EXPECT_EQ(f.console.input_text(), "");
             f.console.print_text("abc-");
             EXPECT_EQ(f.console.input_text(), "abc-");
             f.console.set_line_text(0, "abc--");
             f.console.cursor_at_end = true;
             EXPECT_EQ(f.console.input_text(), "abc-");
             EXPECT_EQ(f.console.typed_text(0), "abc-");
             // Any other write to the last line takes the mark away.
             f.console.set_line_text(0, "pw-");
             EXPECT_EQ(f.console.input_text(), "pw-");
             f.console.cursor_at_end = true;
             f.console.print_text("next-");
             EXPECT_EQ(f.console.input_text(), "next-");
             EXPECT_EQ(f.console.typed_text(0), "pw-");
             f.console.cursor_at_end = true;
             f.console.clear();
             f.console.print_text("x-");
             EXPECT_EQ(f.console.input_text(), "x-");
         }},
        {"scrolling stops at 0 and only goes down while the lines fill the area",
         [](ConsoleFixture& f) {
             f.console.print_text("a");
             f.console.scroll_down(1);
             EXPECT_EQ(f.console.first_visible, 0) << "one line fits";
             f.console.height = 0.065f;
             for (int i = 0; i < 4; ++i) f.console.print_text("b");
             EXPECT_EQ(f.console.first_visible, 3);
             f.console.scroll_up(2);
             EXPECT_EQ(f.console.first_visible, 1);
             f.console.scroll_down(1);
             EXPECT_EQ(f.console.first_visible, 2);
             f.console.scroll_up(7);
             EXPECT_EQ(f.console.first_visible, 0);
         }},
        {"texts are cut after 4095 characters; outside text is never a format",
         [](ConsoleFixture& f) {
             const std::string long_text(5000, 'x');
             f.console.print("%s", long_text.c_str());
             f.console.print_text(long_text);
             f.console.set_line_text(0, long_text);
             f.console.print_text("%d%s%n");
             EXPECT_EQ(f.console.line(0).text.size(), 4095u);
             EXPECT_EQ(f.console.line(1).text.size(), 4095u);
             EXPECT_EQ(f.console.line(2).text, "%d%s%n");
         }},
        {"printing disabled adds nothing, but set_line still writes",
         [](ConsoleFixture& f) {
             f.console.printing_enabled = false;
             f.console.print("a");
             f.console.print_text("b");
             EXPECT_EQ(f.console.line_count(), 0u);
             f.console.set_line_text(1, "c");
             EXPECT_EQ(f.texts(), (Texts{"", "c"}));
         }},
        {"a console without a font measures and draws nothing",
         [](ConsoleFixture& f) {
             f.console.font = nullptr;
             f.console.height = 0.065f;
             f.console.alignment = 1;
             for (int i = 0; i < 5; ++i) f.console.print_text("text");
             EXPECT_EQ(f.console.first_visible, 0);
             f.console.scroll_down(1);
             EXPECT_EQ(f.console.first_visible, 0);
             f.at(1.0);
             EXPECT_EQ(f.console.line_count(), 5u);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ConsoleFixture f;
        c.run(f);
    }
}

}  // namespace
}  // namespace text_test
