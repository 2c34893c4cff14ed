#pragma once

#include <functional>
#include <optional>
#include <string>

// The free message box (MessageBoxA without owner window): always one line
// "MessageBox[<caption>]: <text>" on standard error; then, when the environment
// variable CORVANE_UI_ANSWERS is set, answered by its next entry (comma-separated
// button names "ok", "cancel", "abort", "retry", "ignore", "yes", "no", or their
// numbers) or else by the box's cancel-most button, display or not; otherwise
// SDL's simple message box when there is a display, blocking until answered,
// and the cancel-most button without one.
namespace ui {

// Button sets (the low bits of the style).
constexpr unsigned MB_OK = 0;
constexpr unsigned MB_OKCANCEL = 1;
constexpr unsigned MB_ABORTRETRYIGNORE = 2;
constexpr unsigned MB_YESNOCANCEL = 3;
constexpr unsigned MB_YESNO = 4;
constexpr unsigned MB_RETRYCANCEL = 5;

// Answers.
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDABORT = 3;
constexpr int IDRETRY = 4;
constexpr int IDIGNORE = 5;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

// Shows the box and answers the button chosen. A long text is shown as its
// digest (box_text.h), also to a test's handler.
int MessageBoxA(void* owner, const std::string& text, const std::string& caption, unsigned style);

// Takes the next entry of CORVANE_UI_ANSWERS (in lower case), shared with the
// boxes, for windows that answer without a display; none when the list is used up.
std::optional<std::string> next_scripted_entry();

// The button a box of this style answers when nobody can choose: Cancel where
// there is one, else No, Abort or OK.
int cancel_most_button(unsigned style) noexcept;

namespace testing {

// While set, every box goes to handler (caption, text, style) and answers what it
// returns; an empty function restores the real box.
using MessageBoxHandler = std::function<int(const std::string& caption, const std::string& text, unsigned style)>;
void set_message_box_handler(MessageBoxHandler handler);
// Starts CORVANE_UI_ANSWERS again from its first entry.
void restart_scripted_answers();

}  // namespace testing
}  // namespace ui
