#include "platform/ui/message_box.h"

#include "platform/ui/box_text.h"

#include <SDL.h>

#include <cstdlib>
#include <iostream>
#include <mutex>
#include <optional>
#include <string_view>
#include <vector>

namespace ui {

namespace {

std::mutex handler_mutex;
testing::MessageBoxHandler installed_handler;
std::size_t answers_used = 0;  // entries of CORVANE_UI_ANSWERS taken so far

struct Button {
    int id;
    const char* label;
};

std::vector<Button> buttons_of(unsigned style)
{
    switch (style & 0xF) {
    case MB_OKCANCEL: return {{IDOK, "OK"}, {IDCANCEL, "Cancel"}};
    case MB_ABORTRETRYIGNORE: return {{IDABORT, "Abort"}, {IDRETRY, "Retry"}, {IDIGNORE, "Ignore"}};
    case MB_YESNOCANCEL: return {{IDYES, "Yes"}, {IDNO, "No"}, {IDCANCEL, "Cancel"}};
    case MB_YESNO: return {{IDYES, "Yes"}, {IDNO, "No"}};
    case MB_RETRYCANCEL: return {{IDRETRY, "Retry"}, {IDCANCEL, "Cancel"}};
    default: return {{IDOK, "OK"}};
    }
}

std::string lower(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// The next scripted answer, if there is one that names a button of the box.
bool next_scripted_answer(unsigned style, int& answer)
{
    const auto entry = next_scripted_entry();
    if (!entry) return false;
    for (const Button& button : buttons_of(style))
        if (*entry == lower(button.label) || *entry == std::to_string(button.id)) {
            answer = button.id;
            return true;
        }
    return false;
}

}  // namespace

std::optional<std::string> next_scripted_entry()
{
    const char* variable = std::getenv("CORVANE_UI_ANSWERS");
    if (!variable) return std::nullopt;
    std::string_view rest(variable);
    std::lock_guard lock(handler_mutex);
    for (std::size_t skip = answers_used; skip > 0 && !rest.empty(); --skip) {
        const auto comma = rest.find(',');
        rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
    }
    if (rest.empty()) return std::nullopt;
    ++answers_used;
    return lower(rest.substr(0, rest.find(',')));
}

int cancel_most_button(unsigned style) noexcept
{
    switch (style & 0xF) {
    case MB_OKCANCEL:
    case MB_YESNOCANCEL:
    case MB_RETRYCANCEL: return IDCANCEL;
    case MB_YESNO: return IDNO;
    case MB_ABORTRETRYIGNORE: return IDABORT;
    default: return IDOK;
    }
}

int MessageBoxA(void*, const std::string& full_text, const std::string& caption, unsigned style)
{
    // The box shows a digest of a very long text; the caller keeps the whole of it.
    const std::string text = box_text(full_text);
    testing::MessageBoxHandler handler;
    {
        std::lock_guard lock(handler_mutex);
        handler = installed_handler;
    }
    if (handler) return handler(caption, text, style);

    // Every box is also one line on standard error (line breaks written as \n, so
    // the box stays one line among the program's other output): a log of what the
    // player was told, and what checks read.
    std::string line = "MessageBox[" + caption + "]: ";
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        if (text[i] == '\n' || text[i] == '\r')
            line += "\\n";
        else
            line += text[i];
    }
    std::cerr << line << std::endl;
    int answer = 0;
    // A scripted run (CORVANE_UI_ANSWERS) never waits for a person, display or not.
    if (std::getenv("CORVANE_UI_ANSWERS") != nullptr)
        return next_scripted_answer(style, answer) ? answer : cancel_most_button(style);

    const std::vector<Button> buttons = buttons_of(style);
    std::vector<SDL_MessageBoxButtonData> data;
    for (const Button& button : buttons) {
        SDL_MessageBoxButtonData entry{};
        entry.buttonid = button.id;
        entry.text = button.label;
        if (button.id == buttons.front().id) entry.flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
        if (button.id == cancel_most_button(style)) entry.flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
        data.push_back(entry);
    }
    const SDL_MessageBoxData box{SDL_MESSAGEBOX_INFORMATION, nullptr, caption.c_str(), text.c_str(),
                                 static_cast<int>(data.size()), data.data(), nullptr};
    if (SDL_ShowMessageBox(&box, &answer) == 0 && answer > 0) return answer;
    // No display to show it on: the most cautious button.
    return cancel_most_button(style);
}

namespace testing {

void restart_scripted_answers()
{
    std::lock_guard lock(handler_mutex);
    answers_used = 0;
}

void set_message_box_handler(MessageBoxHandler handler)
{
    std::lock_guard lock(handler_mutex);
    installed_handler = std::move(handler);
}

}  // namespace testing
}  // namespace ui
