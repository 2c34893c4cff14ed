#include <gtest/gtest.h>

#include <string>

#include "platform/ui/box_text.h"
#include "platform/ui/message_box.h"

namespace ui {
namespace {

std::string repeated(const std::string& text, int times)
{
    std::string all;
    for (int i = 0; i < times; ++i) all += text;
    return all;
}

TEST(BoxText, ARunOfIdenticalLinePrefixesKeepsTenAndCountsTheRest)
{
    const std::string ten = repeated("Error on line 2: ", 10);
    const struct {
        const char* what;
        std::string text;
        std::string shown;
    } cases[] = {
        {"short text", "Error on line 3: Unknown identifier x", "Error on line 3: Unknown identifier x"},
        {"ten stay", ten + "boom", ten + "boom"},
        {"eleven fold", repeated("Error on line 2: ", 11) + "boom", ten + "(... 1 more) boom"},
        {"runs fold one by one",
         "Error on line 9: " + repeated("Error on line 2: ", 25) + repeated("Error on line 7: ", 12) + "deep",
         "Error on line 9: " + ten + "(... 15 more) " + repeated("Error on line 7: ", 10) + "(... 2 more) deep"},
        {"different numbers are no run", repeated("Error on line 2: Error on line 3: ", 8) + "x",
         repeated("Error on line 2: Error on line 3: ", 8) + "x"},
        {"not a prefix", repeated("Error on line x: ", 20), repeated("Error on line x: ", 20)},
    };
    for (const auto& c : cases) EXPECT_EQ(box_text(c.text), c.shown) << c.what;
}

TEST(BoxText, TheDeepestRecursionFitsTheBoxAndEndsWithTheFailure)
{
    const std::string text =
        "An unexpected error occurred: \n" + repeated("Error on line 12: ", 100000) + "Script recursion too deep";
    const std::string shown = box_text(text);
    EXPECT_LE(shown.size(), kMaxBoxText);
    EXPECT_EQ(shown, "An unexpected error occurred: \n" + repeated("Error on line 12: ", 10) +
                         "(... 99990 more) Script recursion too deep");

    // Folding alone is not enough: the beginning and the end stay, cut between characters.
    std::string varied;
    for (int i = 0; i < 3000; ++i) varied += "Error on line " + std::to_string(i) + ": ";
    varied = "Ошибка " + varied + "Ошибка: Script recursion too deep";
    const std::string cut = box_text(varied);
    EXPECT_LE(cut.size(), kMaxBoxText);
    EXPECT_TRUE(cut.starts_with("Ошибка Error on line 0: "));
    EXPECT_TRUE(cut.ends_with("Ошибка: Script recursion too deep"));
    EXPECT_NE(cut.find(" (...) "), std::string::npos);
}

TEST(BoxText, AMessageBoxShowsTheDigest)
{
    std::string seen;
    testing::set_message_box_handler([&](const std::string&, const std::string& text, unsigned) {
        seen = text;
        return IDOK;
    });
    MessageBoxA(nullptr, repeated("Error on line 1: ", 50) + "x", "Corvane", MB_OK);
    testing::set_message_box_handler({});
    EXPECT_EQ(seen, repeated("Error on line 1: ", 10) + "(... 40 more) x");
}

}  // namespace
}  // namespace ui
