#include <gtest/gtest.h>

#include <array>
#include <functional>

#include "Source/Shell/clock.h"
#include "Source/Shell/text_console.h"
#include "Source/Shell/text_input.h"
#include "engine/script/constant_values.h"
#include "engine/script/number_values.h"
#include "engine/script/string_value.h"
#include "engine/text/text.h"
#include "tests/fakes/Shell/TestApplication.h"
#include "tests/menu/menu_support.h"
#include "tests/shell_text/text_support.h"

namespace menu_test {
namespace {

using context_test::call;
using Texts = std::vector<std::string>;

// A model straight ahead of the camera, at the centre of the screen.
const std::string kCornerScene = "<scene>\n" + kCamera + kPaint +
                                 "  <model name=\"centre\" materials=\"paint\" primitive=\"quad\" size=\"1 1\" position=\"0 0 0\"/>\n"
                                 "</scene>\n";

qrn::ValueHandle n(float value) { return qrn::Float::create(value); }
qrn::ValueHandle i(std::int32_t value) { return qrn::Integer::create(value); }

// A menu whose script calls nothing: the tests call Menu's members as a script does.
struct TextBoxFixture : MenuFixture {
    std::unique_ptr<MenuWorld> menu = make_menu("m", kCornerScene);
    text_test::FixedFont font;

    qrn::ValueHandle menu_call(const std::string& method, qrn::ValueList arguments = {})
    {
        return call(*menu, method, std::move(arguments));
    }
    // Makes a box over the whole screen in the fixed font.
    TextConsole& box(const std::string& name)
    {
        menu_call("add_text_box", {s(name), s("none"), s("none"), n(0.05f)});
        TextConsole& console = *menu->text_boxes().back()->console;
        console.font = &font;
        return console;
    }
};

Texts lines(const TextConsole& console)
{
    Texts texts;
    for (std::size_t l = 0; l < console.line_count(); ++l) texts.push_back(console.line(l).text);
    return texts;
}

TEST(MenuTextBoxMethods, ChangeTheNamedBoxOrReport)
{
    struct Case {
        const char* what;
        std::function<void(TextBoxFixture&)> run;
        Texts reports;
    };
    const Case cases[] = {
        {"two model names the scene lacks: the whole screen",
         [](TextBoxFixture& f) {
             f.menu_call("add_text_box", {s("a"), s("nowhere"), s("elsewhere"), n(0.05f)});
             const TextConsole& c = *f.menu->text_boxes().at(0)->console;
             EXPECT_FLOAT_EQ(c.x, -1.0f);
             EXPECT_FLOAT_EQ(c.y, -0.7518797f);
             EXPECT_FLOAT_EQ(c.width, 2.0f);
             EXPECT_FLOAT_EQ(c.height, 1.5037594f);
             EXPECT_FLOAT_EQ(c.line_height, 0.05f);
             EXPECT_FLOAT_EQ(c.char_width, 0.05f * 1.33f);
             EXPECT_FALSE(c.digits_only);
         },
         {}},
        {"a model of the scene places a corner where it shows on the screen",
         [](TextBoxFixture& f) {
             f.menu_call("add_text_box", {s("a"), s("centre"), s("nowhere"), n(0.05f), qrn::Boolean::instance(true)});
             const TextConsole& c = *f.menu->text_boxes().at(0)->console;
             EXPECT_NEAR(c.x, 0.0f, 1e-5f);
             EXPECT_NEAR(c.y, 0.0f, 1e-5f);
             EXPECT_NEAR(c.width, 1.0f, 1e-5f);
             EXPECT_NEAR(c.height, 0.7518797f, 1e-5f);
             EXPECT_TRUE(c.digits_only);
         },
         {}},
        {"a text is printed literally",
         [](TextBoxFixture& f) {
             TextConsole& c = f.box("a");
             f.menu_call("text_box_print", {s("a"), s("%d")});
             EXPECT_EQ(lines(c), (Texts{"%d"}));
         },
         {}},
        {"colour from 0..255, alpha 255 when left out",
         [](TextBoxFixture& f) {
             TextConsole& c = f.box("a");
             f.menu_call("text_box_print", {s("a"), s("line")});
             f.menu_call("text_box_color", {s("a"), i(255), i(128), i(0), i(64)});
             const std::array<float, 4> expected{1.0f, 0.50196f, 0.0f, 0.25098f};
             for (std::size_t k = 0; k < 4; ++k) {
                 EXPECT_NEAR(c.colour[k], expected[k], 1e-5f);
                 EXPECT_NEAR(c.line(0).colour[k], expected[k], 1e-5f);
             }
             f.menu_call("text_box_color", {s("a"), n(0), n(0), n(255)});
             EXPECT_NEAR(c.colour[3], 1.0f, 1e-6f);
             EXPECT_NEAR(c.colour[2], 1.0f, 1e-6f);
         },
         {}},
        {"the text of the last line as written, a final '-' included; of an empty box nothing",
         [](TextBoxFixture& f) {
             f.box("a");
             f.box("b");
             f.menu_call("text_box_print", {s("a"), s("first")});
             f.menu_call("text_box_print", {s("a"), s("word-")});
             EXPECT_EQ(text_of(f.menu_call("text_box_text", {s("a")})), "word-");
             EXPECT_EQ(text_of(f.menu_call("text_box_text", {s("b")})), "");
         },
         {}},
        {"a missing box is reported by every method; text answers the empty string",
         [](TextBoxFixture& f) {
             f.menu_call("text_box_print", {s("nope"), s("x")});
             f.menu_call("text_box_clear", {s("nope")});
             EXPECT_EQ(text_of(f.menu_call("text_box_text", {s("n%sope")})), "");
         },
         {"An error I am: There is no such text box (\"nope\")\n", "An error I am: There is no such text box (\"nope\")\n",
          "An error I am: There is no such text box (\"n%sope\")\n"}},
        {"two boxes of one name: the first made is used",
         [](TextBoxFixture& f) {
             TextConsole& first = f.box("a");
             TextConsole& second = f.box("a");
             f.menu_call("text_box_print", {s("a"), s("x")});
             EXPECT_EQ(lines(first), (Texts{"x"}));
             EXPECT_EQ(lines(second), (Texts{}));
         },
         {}},
        {"size, alignment and an unknown alignment apply to lines printed after them",
         [](TextBoxFixture& f) {
             TextConsole& c = f.box("a");
             f.menu_call("text_box_print", {s("a"), s("before")});
             f.menu_call("text_box_size", {s("a"), n(0.1f)});
             f.menu_call("text_box_alignment", {s("a"), s("right")});
             f.menu_call("text_box_alignment", {s("a"), s("middle")});
             f.menu_call("text_box_print", {s("a"), s("after")});
             EXPECT_FLOAT_EQ(c.line(0).size[1], 0.05f);
             EXPECT_FLOAT_EQ(c.line(1).size[1], 0.1f);
             EXPECT_FLOAT_EQ(c.line(1).size[0], 0.1f * 1.33f);
             EXPECT_EQ(c.alignment, 2);
         },
         {}},
        {"clear keeps the scroll position until scrolled to the top",
         [](TextBoxFixture& f) {
             TextConsole& c = f.box("a");
             c.height = 0.2f;  // four lines of 0.05
             for (int l = 0; l < 6; ++l) f.menu_call("text_box_print", {s("a"), s(std::to_string(l))});
             f.menu_call("text_box_scroll_up", {s("a"), i(10)});
             f.menu_call("text_box_scroll_down", {s("a"), i(2)});
             EXPECT_EQ(c.first_visible, 2);
             f.menu_call("text_box_clear", {s("a")});
             EXPECT_EQ(c.line_count(), 0u);
             EXPECT_EQ(c.first_visible, 2);
             f.menu_call("text_box_scroll_top", {s("a")});
             EXPECT_EQ(c.first_visible, 0);
         },
         {}},
        {"too few arguments or arguments of the wrong kind: the count report, no change",
         [](TextBoxFixture& f) {
             TextConsole& c = f.box("a");
             f.menu_call("add_text_box", {s("b"), s("x"), s("y")});
             f.menu_call("add_text_box", {s("b"), s("x"), s("y"), s("big")});
             f.menu_call("text_box_print", {s("a")});
             f.menu_call("text_box_print", {i(1), s("x")});
             f.menu_call("text_box_clear", {});
             f.menu_call("text_box_scroll_down", {s("a"), s("2")});
             f.menu_call("text_box_scroll_up", {s("a")});
             f.menu_call("text_box_scroll_top", {});
             f.menu_call("text_box_color", {s("a"), i(1), i(2)});
             f.menu_call("text_box_color", {s("a"), i(1), i(2), s("3")});
             f.menu_call("text_box_size", {s("a"), s("big")});
             f.menu_call("text_box_alignment", {s("a"), i(2)});
             f.menu_call("text_box_text", {i(1)});
             f.menu_call("text_box_font", {s("a")});
             EXPECT_EQ(f.menu->text_boxes().size(), 1u);
             EXPECT_EQ(c.line_count(), 0u);
             EXPECT_EQ(c.colour, (std::array<float, 4>{1, 1, 1, 1}));
             EXPECT_FLOAT_EQ(c.line_height, 0.05f);
             EXPECT_EQ(c.alignment, 0);
         },
         {"An error I am: add_text_box must have 4 params", "An error I am: add_text_box must have 4 params",
          "An error I am: text_box_print must have 2 params", "An error I am: text_box_print must have 2 params",
          "An error I am: text_box_clear must have 1 params", "An error I am: text_box_scroll_down must have 2 params",
          "An error I am: text_box_scroll_up must have 2 params", "An error I am: box_scroll_top must have 1 params",
          "An error I am: text_box_color must have 4 params", "An error I am: text_box_color must have 4 params",
          "An error I am: text_box_size must have 2 params", "An error I am: text_box_alignment must have 2 params",
          "An error I am: text_box_text must have 1 params", "An error I am: text_box_font must have 2 params"}},
        {"a section of a tagged file, and a file that is missing named as text",
         [](TextBoxFixture& f) {
             TextConsole& c = f.box("a");
             f.folder.write("texts.txt", "<text:\"hi\">\n<color:255 0 0>\nHello\n</text:\n");
             f.menu_call("text_box_print", {s("a"), s("texts.txt"), s("hi")});
             EXPECT_EQ(lines(c), (Texts{"Hello"}));
             EXPECT_EQ(c.colour, (std::array<float, 4>{1, 0, 0, 1}));
             f.menu_call("text_box_print", {s("a"), s("no%sfile.txt"), s("hi")});
             f.menu_call("text_box_print", {s("a"), s("texts.txt"), i(3)});
         },
         {"An error I am: no%sfile.txt id missing!", "An error I am: text_box_print must have 2 params"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TextBoxFixture f;
        c.run(f);
        EXPECT_EQ(f.boxes.shown, c.reports);
    }
}

TEST(MenuInputFocus, StartsAnEditOfTheBoxesLastLine)
{
    struct Case {
        const char* what;
        std::function<void(TextBoxFixture&)> run;
        Texts reports;
    };
    const Case cases[] = {
        {"a box whose text ends in '-': all of it, the cursor after it, the limit 32",
         [](TextBoxFixture& f) {
             TextConsole& c = f.box("a");
             f.menu_call("text_box_print", {s("a"), s("name-")});
             f.menu_call("set_input_max_length", {i(10)});
             EXPECT_EQ(f.menu_call("set_input_focus", {s("a")}).get(), qrn::Void::instance().get());
             const TextInput& input = f.menu->text_input();
             EXPECT_EQ(input.text, "name-");
             EXPECT_EQ(input.saved, "name-");
             EXPECT_EQ(input.cursor, 5);
             EXPECT_EQ(input.max_length, 32u);
             EXPECT_EQ(input.console, &c);
             EXPECT_TRUE(input.active);
             EXPECT_FALSE(f.menu_call("input_return")->truth());
             EXPECT_FALSE(f.menu_call("input_escape")->truth());
             f.menu_call("set_input_max_length", {i(10)});
             EXPECT_EQ(input.max_length, 10u);
         },
         {}},
        {"an empty box: no text, cursor 0",
         [](TextBoxFixture& f) {
             f.box("a");
             f.menu_call("set_input_focus", {s("a")});
             EXPECT_EQ(f.menu->text_input().text, "");
             EXPECT_EQ(f.menu->text_input().cursor, 0);
         },
         {}},
        {"before any focus the input counts as escaped",
         [](TextBoxFixture& f) {
             EXPECT_TRUE(f.menu_call("input_escape")->truth());
             EXPECT_FALSE(f.menu_call("input_return")->truth());
         },
         {}},
        {"a focus on a box that does not exist ends the edit and answers the empty string",
         [](TextBoxFixture& f) {
             f.box("a");
             f.menu_call("set_input_focus", {s("a")});
             EXPECT_EQ(text_of(f.menu_call("set_input_focus", {s("b")})), "");
             EXPECT_FALSE(f.menu->text_input().active);
             EXPECT_TRUE(f.menu_call("input_escape")->truth());
         },
         {}},
        {"a missing or wrong argument is reported",
         [](TextBoxFixture& f) {
             f.menu_call("set_input_focus", {});
             f.menu_call("set_input_focus", {i(1)});
             f.menu_call("set_input_max_length", {});
             f.menu_call("set_input_max_length", {s("10")});
             EXPECT_FALSE(f.menu->text_input().active);
         },
         {"An error I am: set_input_focus must have 1 params", "An error I am: set_input_focus must have 1 params",
          "An error I am: input_max_length must have 1 params", "An error I am: input_max_length must have 1 params"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TextBoxFixture f;
        c.run(f);
        EXPECT_EQ(f.boxes.shown, c.reports);
    }
}

// Types into the focused box as the player does: one character per frame.
struct TypingFixture : TextBoxFixture {
    Application application;
    Clock interface_clock{Clock::Role::interface};

    void type(const std::string& text)
    {
        for (char character : text) {
            application.clear_typed();
            application.set_typed(static_cast<unsigned char>(character), true);
            pass(0.3);
            interface_clock.update();
            menu->frame();
        }
        application.clear_typed();
    }
};

TEST(MenuTextInput, DigitsOnlyBoxesTakeDigitsAndThePasswordBoxIsDrawnMasked)
{
    TypingFixture f;
    f.menu_call("add_text_box", {s("port"), s("none"), s("none"), n(0.05f), qrn::Boolean::instance(true)});
    f.menu->text_boxes().back()->console->font = &f.font;
    f.menu_call("set_input_focus", {s("port")});
    f.type("a1b2");
    EXPECT_EQ(f.menu->text_input().text, "12");

    TextConsole& password = f.box("password");
    f.menu_call("set_psw_text_box", {s("password")});
    EXPECT_EQ(f.connection._passwordBox, &password);
    f.menu_call("set_input_focus", {s("password")});
    f.type("se%cret");
    ASSERT_EQ(password.line_count(), 1u);
    EXPECT_EQ(password.input_text(), "se%cret");
    EXPECT_EQ(f.connection._passwordBox->input_text(), "se%cret");
    const std::string drawn = password.drawn_line(0).text;
    EXPECT_TRUE(drawn == "*******" || drawn == "*******-") << drawn;
    EXPECT_TRUE(f.boxes.shown.empty());
}

// The lobby reads its fields' lines when the player hosts or joins: a field
// the focus left holds what was typed, without the blinking cursor.
TEST(MenuTextInput, AFieldTheFocusLeavesKeepsItsTextWithoutTheCursor)
{
    TypingFixture f;
    TextConsole& name = f.box("name");
    TextConsole& password = f.box("password");
    // Frames of a tenth of a second until the cursor shows in the edited line.
    const auto until_the_cursor_shows = [&](const TextConsole& console) {
        for (int frame = 0; frame < 10 && console.line(console.line_count() - 1).text.back() != '-'; ++frame) {
            f.pass(0.1);
            f.interface_clock.update();
            f.menu->frame();
        }
        return console.line(console.line_count() - 1).text;
    };
    f.menu_call("text_box_print", {s("name"), s("Lobby")});
    f.menu_call("set_input_focus", {s("name")});
    f.type("2");
    ASSERT_EQ(until_the_cursor_shows(name), "Lobby2-");

    f.menu_call("set_input_focus", {s("password")});
    EXPECT_EQ(lines(name), (Texts{"Lobby2"}));
    f.type("kite9");
    ASSERT_EQ(until_the_cursor_shows(password), "kite9-");

    // A focus on no box ends the edit the same way.
    f.menu_call("set_input_focus", {s("")});
    EXPECT_EQ(lines(password), (Texts{"kite9"}));
    EXPECT_EQ(lines(name), (Texts{"Lobby2"}));
    EXPECT_TRUE(f.menu_call("input_escape")->truth());
}

// A password that ends in '-' (given at the start or typed) is what a host
// or a join reads, however often the focus comes and goes.
TEST(MenuTextInput, AFieldKeepsATypedFinalDashThroughFocusChanges)
{
    TypingFixture f;
    TextConsole& password = f.box("password");
    TextConsole& name = f.box("name");
    f.menu_call("set_psw_text_box", {s("password")});
    f.menu_call("text_box_print", {s("password"), s("pw-")});
    for (int round = 0; round < 2; ++round) {
        f.menu_call("set_input_focus", {s("password")});
        EXPECT_EQ(f.menu->text_input().text, "pw-");
        for (int frame = 0; frame < 6; ++frame) {  // through both phases of the cursor
            f.pass(0.1);
            f.interface_clock.update();
            f.menu->frame();
            EXPECT_EQ(password.input_text(), "pw-") << password.line(0).text;
        }
        f.menu_call("set_input_focus", {s("name")});
        EXPECT_EQ(lines(password), (Texts{"pw-"}));
    }
    f.type("x-");
    f.menu_call("set_input_focus", {s("password")});
    EXPECT_EQ(lines(name), (Texts{"x-"}));
}

TEST(MenuTextInput, LobbyBoxesGoToTheConnectionManagerOnlyWhenNamedAlone)
{
    TextBoxFixture f;
    TextConsole& a = f.box("a");
    TextConsole& b = f.box("b");
    f.menu_call("set_ip_text_box", {s("a")});
    f.menu_call("set_hostname_text_box", {s("b")});
    f.menu_call("set_psw_text_box", {s("b")});
    EXPECT_EQ(f.connection._ipBox, &a);
    EXPECT_EQ(f.connection._hostNameBox, &b);
    EXPECT_EQ(f.connection._passwordBox, &b);
    EXPECT_TRUE(b.masked);
    EXPECT_FALSE(a.masked);

    f.menu_call("set_ip_text_box", {s("b"), s("a")});
    f.menu_call("set_psw_text_box", {s("a"), s("b")});
    f.menu_call("set_hostname_text_box", {});
    f.menu_call("set_ip_text_box", {i(1)});
    f.menu_call("set_ip_text_box", {s("nope")});
    f.menu_call("set_psw_text_box", {s("nope")});
    f.menu_call("set_hostname_text_box", {s("nope")});
    EXPECT_EQ(f.connection._ipBox, &a);
    EXPECT_EQ(f.connection._hostNameBox, &b);
    EXPECT_EQ(f.connection._passwordBox, &b);
    EXPECT_EQ(f.boxes.shown,
              (Texts{"An SCRIPT error I am: set_ip_text_box must have 1 params",
                     "An SCRIPT error I am: set_psw_text_box must have 1 params",
                     "An SCRIPT error I am: set_hostname_text_box must have 1 params",
                     "An SCRIPT error I am: set_ip_text_box must have 1 params",
                     "An SCRIPT error I am: set_ip_text_box - text box not found",
                     "An SCRIPT error I am: set_psw_text_box - text box not found",
                     "An SCRIPT error I am: set_hostname_text_box - text box not found"}));
}

TEST(MenuScriptMembers, AMenuScriptReachesTheTextBoxInputAndListBoxMembers)
{
    MenuFixture f;
    f.folder.write("texts.txt", "<text:\"welcome\">\nWelcome\n</text:\n");
    f.folder.write("Data/Maps/Alpha/mp_script.qsf", "x");
    const std::string script =
        "import Menu;\n"
        "declare kept;\n"
        "init() {\n"
        "  Menu.add_text_box(\"info\", \"nowhere\", \"nowhere\", 0.05);\n"
        "  Menu.text_box_print(\"info\", \"hello\");\n"
        "  Menu.text_box_print(\"info\", \"texts.txt\", \"welcome\");\n"
        "  kept := Menu.new_list_box(\"maps\");\n"
        "  Menu.find_multiplayer_maps(kept);\n"
        "  Menu.new_list_box(\"gone\");\n"
        "  Menu.delete_list_box(Menu.get_list_box(\"gone\"));\n"
        "  Menu.set_input_focus(\"info\");\n"
        "  Menu.set_ip_text_box(\"info\");\n"
        "}\n";
    auto menu = f.make_menu("m", kCornerScene, script);
    ASSERT_EQ(menu->text_boxes().size(), 1u);
    const TextConsole& info = *menu->text_boxes()[0]->console;
    EXPECT_EQ(lines(info), (Texts{"hello", "Welcome"}));
    ASSERT_EQ(menu->list_boxes().size(), 1u);
    auto* maps = dynamic_cast<ScriptListBox*>(qrn::scriptable_of(menu->list_boxes().at("maps")));
    ASSERT_NE(maps, nullptr);
    ASSERT_EQ(maps->lineCount(), 1);
    EXPECT_EQ(maps->line(0).texts, (Texts{"Alpha"}));
    EXPECT_TRUE(menu->text_input().active);
    EXPECT_EQ(f.connection._ipBox, &info);
    EXPECT_TRUE(f.boxes.shown.empty());
}

}  // namespace
}  // namespace menu_test
