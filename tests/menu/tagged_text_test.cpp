#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "Source/Menu/TaggedText.h"
#include "Source/Shell/text_console.h"
#include "engine/text/text.h"
#include "tests/support/temp_folder.h"

namespace {

using Texts = std::vector<std::string>;
using Colour = std::array<float, 4>;

struct Printed {
    Texts texts;
    std::vector<Colour> colours;
    std::vector<float> heights;  // each line's character height
    std::int32_t alignment = 0;
};

Printed print(const std::string& bytes, const std::string& section, bool* opened = nullptr)
{
    corvane_test::TempFolder folder;
    const std::string path = folder.write("texts.txt", bytes);
    TextConsole console;
    const bool ok = print_tagged_section(console, path, section);
    if (opened != nullptr) *opened = ok;
    Printed printed;
    for (std::size_t i = 0; i < console.line_count(); ++i) {
        printed.texts.push_back(console.line(i).text);
        printed.colours.push_back(console.line(i).colour);
        printed.heights.push_back(console.line(i).size[1]);
    }
    printed.alignment = console.alignment;
    return printed;
}

const Colour kWhite{1, 1, 1, 1};
const Colour kRed{1, 0, 0, 1};

TEST(TaggedText, PrintsTheLinesOfTheNamedSectionOnly)
{
    const std::string red_section = "<text:\"welcome\">\n<color:255 0 0>\nHello\n\n</text:\nafter\n";
    std::string crlf_section = "<text:\"welcome\">\r\n<color:255 0 0>\r\nHello\r\n\r\n</text:\r\nafter\r\n";
    const std::string long_line(1100, 'x');
    struct Case {
        const char* what;
        std::string file;
        std::string section;
        Texts texts;
        std::vector<Colour> colours;
    };
    const Case cases[] = {
        {"a red section with an empty line", red_section, "welcome", {"Hello", " "}, {kRed, kRed}},
        {"the same file with CR LF line ends", crlf_section, "welcome", {"Hello", " "}, {kRed, kRed}},
        {"another id prints nothing", red_section, "help", {}, {}},
        {"a closing tag with '>' does not close",
         "<text:\"a\">\none\n</text>\ntwo\n<text:\"b\">\nthree\n</text:\n", "a", {"one", "two"}, {kWhite, kWhite}},
        {"a closing tag alone on its line closes", "<text:\"a\">\none\n</text\ntwo\n", "a", {"one"}, {kWhite}},
        {"a last line of one character without a line end is not read", "<text:\"a\">\nfirst\nX", "a", {"first"},
         {kWhite}},
        {"a last line of two characters is read", "<text:\"a\">\nfirst\nXY", "a", {"first", "XY"}, {kWhite, kWhite}},
        {"lines are printed literally, leading blanks included",
         "<text:\"a\">\n  indented %d %s\n   <alignment:\"right\">\n", "a", {"  indented %d %s"}, {kWhite}},
        {"a lone CR ends a line", "<text:\"a\">\rone\rtwo\r", "a", {"one", "two"}, {kWhite, kWhite}},
        {"a line is cut after 1023 characters and the rest skipped",
         "<text:\"a\">\n" + long_line + "\nnext\n", "a", {std::string(1023, 'x'), "next"}, {kWhite, kWhite}},
        {"ids compare with case", "<text:\"Welcome\">\nHello\n", "welcome", {}, {}},
        {"an empty file", "", "a", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Printed printed = print(c.file, c.section);
        EXPECT_EQ(printed.texts, c.texts);
        EXPECT_EQ(printed.colours, c.colours);
    }
}

TEST(TaggedText, StyleTagsApplyToTheLinesAfterThemAndColourRecoloursTheLinesBefore)
{
    const Printed printed = print(
        "<size:0.5>\n<text:\"a\">\none\ntwo\n<size: 0.25>\n<alignment:\"center\">\nthree\n"
        "<color:0 255 0 51>\n<size>\n<size\n<color\n<size:x>\n<color:1 2>\n<alignment:\"middle\">\nfour\n</text:\n",
        "a");
    EXPECT_EQ(printed.texts, (Texts{"one", "two", "three", "four"}));
    const Colour green{0, 1, 0, 0.2f};
    for (const Colour& colour : printed.colours) {
        for (std::size_t i = 0; i < 4; ++i) EXPECT_NEAR(colour[i], green[i], 1e-6f);
    }
    // The size tag before the section is ignored; the default height is 0.03.
    EXPECT_EQ(printed.heights, (std::vector<float>{0.03f, 0.03f, 0.25f, 0.25f}));
    EXPECT_EQ(printed.alignment, 1);
}

TEST(TaggedText, AFileThatCannotBeOpenedPrintsNothing)
{
    bool opened = true;
    TextConsole console;
    EXPECT_FALSE(print_tagged_section(console, "/nonexistent/folder/texts.txt", "a"));
    EXPECT_EQ(console.line_count(), 0u);
    print("<text:\"a\">\nx\n", "a", &opened);
    EXPECT_TRUE(opened);
}

}  // namespace
