#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/ui/message_box.h"

namespace {

TEST(MessageBox, CancelMostButtonOfEachButtonSet)
{
    const struct {
        unsigned style;
        int answer;
    } cases[] = {{ui::MB_OK, ui::IDOK},           {ui::MB_OKCANCEL, ui::IDCANCEL},
                 {ui::MB_ABORTRETRYIGNORE, ui::IDABORT}, {ui::MB_YESNOCANCEL, ui::IDCANCEL},
                 {ui::MB_YESNO, ui::IDNO},        {ui::MB_RETRYCANCEL, ui::IDCANCEL},
                 {0x30 | ui::MB_YESNO, ui::IDNO}};
    for (const auto& c : cases) EXPECT_EQ(ui::cancel_most_button(c.style), c.answer) << c.style;
}

TEST(MessageBox, WithoutDisplayWritesOneLineAndTakesTheScriptedAnswersInTurn)
{
    // No display of any kind: the box must fall back to standard error.
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    setenv("CORVANE_UI_ANSWERS", "no,RETRY,bogus,1", 1);
    const struct {
        unsigned style;
        int answer;
    } cases[] = {
        {ui::MB_YESNO, ui::IDNO},          // "no"
        {ui::MB_RETRYCANCEL, ui::IDRETRY},  // names are matched in any case
        {ui::MB_OKCANCEL, ui::IDCANCEL},    // not a button of the box: cancel-most
        {ui::MB_OKCANCEL, ui::IDOK},        // a button's number
        {ui::MB_YESNOCANCEL, ui::IDCANCEL}, // answers used up: cancel-most
    };
    for (const auto& c : cases) {
        ::testing::internal::CaptureStderr();
        const int answer = ui::MessageBoxA(nullptr, "Line one\nline two", "Caption", c.style);
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(answer, c.answer) << c.style;
        // One line per box, its line breaks written as \n, so a reader can tell the
        // box from the program's other output.
        EXPECT_EQ(err, "MessageBox[Caption]: Line one\\nline two\n");
    }
    unsetenv("CORVANE_UI_ANSWERS");
}

TEST(MessageBox, RecordingHandlerReceivesEveryBox)
{
    std::string seen;
    ui::testing::set_message_box_handler([&](const std::string& caption, const std::string& text, unsigned style) {
        seen = caption + "|" + text + "|" + std::to_string(style);
        return ui::IDYES;
    });
    EXPECT_EQ(ui::MessageBoxA(nullptr, "Save?", "Corvane", ui::MB_YESNO), ui::IDYES);
    EXPECT_EQ(seen, "Corvane|Save?|4");
    ui::testing::set_message_box_handler({});
}

}  // namespace
