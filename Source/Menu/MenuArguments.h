#pragma once

#include <cstddef>
#include <string>

#include "engine/script/script_arguments.h"
#include "platform/ui/message_box.h"

// What the menu's script methods share: their two kinds of report box and the
// reading of their arguments. Reports are boxes the player closes; the script
// then goes on.
namespace menu_arguments {

inline void show_error(const std::string& text) { ui::MessageBoxA(nullptr, text, "An error I am", ui::MB_OK); }
inline void show_script_error(const std::string& text)
{
    ui::MessageBoxA(nullptr, text, "An SCRIPT error I am", ui::MB_OK);
}

// The text of a string argument, or null when it is missing or not a string.
inline const std::string* text_at(const qrn::ValueList& arguments, std::size_t index)
{
    const qrn::String* text = qrn::string_argument(arguments, index);
    return text != nullptr ? &text->text() : nullptr;
}

// Whether the first `count` arguments are there and are all strings.
inline bool texts_at(const qrn::ValueList& arguments, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i) {
        if (text_at(arguments, i) == nullptr) return false;
    }
    return true;
}

}  // namespace menu_arguments
