#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "Source/Shell/clock.h"
#include "Source/Shell/context.h"
#include "Source/Shell/text_console.h"
#include "Source/Shell/text_input.h"
#include "engine/scene/engine_context.h"
#include "engine/text/text.h"
#include "tests/context/context_support.h"
#include "tests/fakes/Shell/TestApplication.h"
#include "tests/render/recording_device.h"
#include "tests/shell_text/text_support.h"

namespace text_test {
namespace {

constexpr int kBackspace = 8;
constexpr int kEnter = 13;
constexpr int kEscape = 27;

// One code as the window hands it on: a press, or with held() the system's
// auto-repeat of a held key.
struct Typed {
    Typed(int typed_code) : code(typed_code) {}  // a press
    int code;
    bool repeat = false;
};

Typed held(int code)
{
    Typed typed(code);
    typed.repeat = true;
    return typed;
}

// Text input over the recording application, the key actions of a fake
// keyboard and mouse, and the interface clock on the hub's held counter.
struct InputFixture : context_test::ContextFixture {
    Application application;
    Clock interface_clock{Clock::Role::interface};
    FixedFont font;
    TextConsole console;
    TextInput input;
    double time = 0.0;

    InputFixture()
    {
        start();
        console.font = &font;
    }

    void begin(const std::string& start_text)
    {
        if (!start_text.empty()) console.print_text(start_text);
        input.begin(console);
    }

    // One pass `seconds` after the last, with these characters typed and the
    // Escape key (the "Ingame Menu" action) down or up.
    void pass(const std::vector<Typed>& typed, double seconds = 0.3, bool escape_down = false)
    {
        application.clear_typed();
        for (const Typed& t : typed) application.set_typed(t.code, true, t.repeat);
        set_key("Keys", dinput8::DIK_ESCAPE, escape_down);
        time += seconds;
        ContextFixture::pass(seconds);
        interface_clock.update();
        input.update();
    }

    // Types each character of text in a pass of its own.
    void type(const std::string& text)
    {
        for (char c : text) pass({static_cast<unsigned char>(c)});
    }
};

TEST(TextInput, Passes)
{
    struct Case {
        const char* what;
        std::function<void(InputFixture&)> run;
    };
    const Case cases[] = {
        {"characters typed in one long pass all go in, in their typing order",
         [](InputFixture& f) {
             f.begin("");
             f.pass({'b', 'a'});
             EXPECT_EQ(f.input.text, "ba");
             f.pass({'c', kBackspace, 'd'});
             EXPECT_EQ(f.input.text, "bad");
         }},
        {"letters and Enter typed in one pass commit the whole line; what follows Enter is dropped",
         [](InputFixture& f) {
             f.begin("");
             f.pass({'h', 'i', kEnter, 'x'});
             EXPECT_FALSE(f.input.active);
             EXPECT_TRUE(f.input.committed);
             EXPECT_EQ(f.console.input_text(), "hi");
         }},
        {"a held key's auto-repeats within one long pass go in at most once",
         [](InputFixture& f) {
             f.begin("");
             f.pass({'x', held('x'), held('x')});
             EXPECT_EQ(f.input.text, "x");
             f.pass({held('x'), held('x')}, 0.1);
             EXPECT_EQ(f.input.text, "x") << "still within the first repeat delay";
             f.pass({held('x'), 'y'}, 0.1);
             EXPECT_EQ(f.input.text, "xy") << "the held key waits, the new one goes in";
         }},
        {"at 128 characters nothing more goes in, and Backspace still works",
         [](InputFixture& f) {
             f.begin(std::string(127, 'x'));
             f.type("ab");
             EXPECT_EQ(f.input.text, std::string(127, 'x') + "a");
             f.pass({kBackspace});
             EXPECT_EQ(f.input.text, std::string(127, 'x'));
         }},
        {"a code without a glyph is never inserted and cancels Backspace of the same pass",
         [](InputFixture& f) {
             f.begin("ab");
             f.pass({kEscape});
             f.pass({kBackspace, kEscape});
             EXPECT_EQ(f.input.text, "ab");
             EXPECT_TRUE(f.input.active);
         }},
        {"Enter commits and writes the line once more without the cursor",
         [](InputFixture& f) {
             f.begin("");
             f.type("hi");
             f.pass({kEnter});
             EXPECT_FALSE(f.input.active);
             EXPECT_TRUE(f.input.committed);
             EXPECT_EQ(f.console.line(f.console.line_count() - 1).text, "hi");
             f.pass({'x'});
             EXPECT_EQ(f.input.text, "hi") << "inactive: nothing changes";
         }},
        {"Ingame Menu released restores the start text, also with Enter in the same pass",
         [](InputFixture& f) {
             f.begin("start");
             f.type("more");
             f.pass({}, 0.3, true);
             f.pass({kEnter}, 0.3, false);
             EXPECT_FALSE(f.input.active);
             EXPECT_FALSE(f.input.committed);
             EXPECT_EQ(f.input.text, "start");
             EXPECT_EQ(f.console.input_text(), "start");
         }},
        {"a text holding format characters is shown unchanged",
         [](InputFixture& f) {
             f.begin("");
             f.type("%d%s%n");
             EXPECT_EQ(f.console.input_text(), "%d%s%n");
             EXPECT_EQ(f.console.line_count(), 1u);
         }},
        {"a masked console draws each character as '*' and the cursor as it is; its line keeps the text",
         [](InputFixture& f) {
             qrn::EngineContext engine{""};
             qrn::testing::RecordingDevice device;
             f.context->render_device = &device;
             f.console.masked = true;
             f.begin("");
             f.type("pw-%d");
             int with_cursor = 0;
             for (double wait : {0.2, 0.25}) {  // the cursor blinks twice a second
                 f.pass({}, wait);
                 f.console.render();
                 const std::string& real = f.console.line(0).text;
                 const bool cursor = real == "pw-%d-";
                 with_cursor += cursor;
                 EXPECT_TRUE(cursor || real == "pw-%d") << real;
                 EXPECT_EQ(f.console.drawn_line(0).text, cursor ? "*****-" : "*****");
             }
             EXPECT_EQ(with_cursor, 1);
             EXPECT_EQ(f.console.input_text(), "pw-%d");
             f.console.masked = false;
             f.console.render();
             EXPECT_EQ(f.console.drawn_line(0).text, f.console.line(0).text);
             f.context->render_device = nullptr;
         }},
        {"a typed final '-' survives every blink, the end of the edit and the next edit",
         [](InputFixture& f) {
             f.begin("");
             f.type("pw-");
             bool seen_cursor = false;
             for (double wait : {0.2, 0.25, 0.25}) {  // both phases of the blinking cursor
                 f.pass({}, wait);
                 seen_cursor = seen_cursor || f.console.line(0).text == "pw--";
                 EXPECT_EQ(f.console.input_text(), "pw-") << f.console.line(0).text;
             }
             EXPECT_TRUE(seen_cursor);
             f.input.end();
             EXPECT_EQ(f.console.line(0).text, "pw-");
             f.input.begin(f.console);
             EXPECT_EQ(f.input.text, "pw-");
             EXPECT_EQ(f.input.cursor, 3);
             // The cursor covering a character is no sign at the end.
             f.input.cursor = 2;
             for (double wait : {0.2, 0.25}) {
                 f.pass({}, wait);
                 EXPECT_EQ(f.console.input_text().size(), 3u);
             }
         }},
        {"a digits-only console takes digits and drops the rest",
         [](InputFixture& f) {
             f.console.digits_only = true;
             f.begin("");
             f.type("4x2");
             f.pass({'x', '7'});
             EXPECT_EQ(f.input.text, "427");
             f.pass({kBackspace});
             EXPECT_EQ(f.input.text, "42");
         }},
        {"the cursor blinks in place of the covered character; the text never holds it",
         [](InputFixture& f) {
             f.begin("abc");
             f.input.cursor = 1;
             std::vector<std::string> shown;
             for (int i = 0; i < 4; ++i) {
                 f.pass({}, 0.15);
                 shown.push_back(f.console.line(0).text);
                 EXPECT_EQ(f.input.text, "abc");
             }
             // Interface times 0.15, 0.3, 0.45 and 0.6: the cursor shows in the second half of each half second.
             EXPECT_EQ(shown, (std::vector<std::string>{"abc", "a-c", "a-c", "abc"}));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        InputFixture f;
        c.run(f);
    }
}

// The codes typed in each pass of a run, in pass order.
using Passes = std::vector<std::vector<Typed>>;

Passes joined(std::initializer_list<Passes> parts)
{
    Passes all;
    for (const Passes& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

// Each character of text pressed in a pass of its own.
Passes presses(const std::string& text)
{
    Passes passes;
    for (char c : text) passes.push_back({static_cast<unsigned char>(c)});
    return passes;
}

// A key pressed and then held for `repeats` of the system's auto-repeats, with
// `gap` passes without a key before each of them.
Passes holding(int code, int repeats, int gap = 0)
{
    Passes passes{{code}};
    for (int i = 0; i < repeats; ++i) {
        passes.insert(passes.end(), static_cast<std::size_t>(gap), std::vector<Typed>{});
        passes.push_back({held(code)});
    }
    return passes;
}

// Presses and auto-repeats over passes of one length: the text at the end and
// the passes (from 1) that changed it. Each press goes in; a held key's
// repeats go in from 0.5 s after the last key taken, then one every 0.1 s.
TEST(TextInput, PressesAlwaysTypeAndAHeldKeysRepeatsArePaced)
{
    struct Case {
        const char* what;
        std::string start;
        double seconds;  // each pass's length
        Passes passes;
        std::string text;
        std::vector<int> changed_at;
        bool masked = false;
    };
    const Case cases[] = {
        {"the same letter pressed in consecutive passes of 0.1 s goes in each time",
         "", 0.1, presses("hello"), "hello", {1, 2, 3, 4, 5}},
        {"a letter pressed twice in one pass goes in twice, and again in the next pass",
         "", 0.1, {{'a', 'l', 'l'}, {'l'}}, "alll", {1, 2}},
        {"a doubled letter typed quickly into a masked field goes in twice",
         "", 0.04, presses("pass1"), "pass1", {1, 2, 3, 4, 5}, true},
        {"a held letter: its repeats wait 0.5 s, then one goes in every 0.1 s, also with passes without a key between",
         "", 0.04, holding('x', 11, 1), "xxxx", {1, 15, 19, 23}},
        {"a repeat of another key than the last one taken goes in at once; its next repeat waits",
         "", 0.04, {{'x'}, {held('y')}, {held('y')}, {held('x')}}, "xyx", {1, 2, 4}},
        {"Backspace held: one, a wait of 0.5 s, then one every 0.1 s; pressed again it goes in at once",
         std::string(30, 'x'), 0.03, joined({holding(kBackspace, 29), {{}, {kBackspace}, {held(kBackspace)}}}),
         std::string(24, 'x'), {1, 18, 22, 26, 30, 32}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        InputFixture f;
        f.console.masked = c.masked;
        f.begin(c.start);
        std::vector<int> changed_at;
        for (std::size_t i = 0; i < c.passes.size(); ++i) {
            const std::string before = f.input.text;
            f.pass(c.passes[i], c.seconds);
            if (f.input.text != before) changed_at.push_back(static_cast<int>(i + 1));
        }
        EXPECT_EQ(f.input.text, c.text);
        EXPECT_EQ(changed_at, c.changed_at);
    }
}

}  // namespace
}  // namespace text_test
