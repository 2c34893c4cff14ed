#include <stdexcept>
#include <string>

#include "Source/Menu/MenuArguments.h"
#include "Source/Menu/MenuServices.h"
#include "Source/Menu/MenuWorld.h"
#include "Source/Multiplayer/ConnectionManager.h"
#include "Source/Shell/text_console.h"
#include "Source/Shell/text_input.h"
#include "engine/script/constant_values.h"

// The menu's one-line editor and the three lobby boxes it hands to the
// connection manager. A method called with an argument missing or of the wrong
// kind shows its count report and changes nothing.

namespace {

using menu_arguments::show_error;
using menu_arguments::show_script_error;
using menu_arguments::text_at;

// The edit limit every new focus starts with.
constexpr std::uint32_t kFocusMaxLength = 32;

bool one_name(const qrn::ValueList& arguments) { return arguments.size() == 1 && text_at(arguments, 0) != nullptr; }

// The console of `box`, found for the only argument, or null after the
// method's report of a malformed call or a missing box.
TextConsole* lobby_box(const qrn::ValueList& arguments, const std::string& method, const MenuWorld::TextBox* box)
{
    if (!one_name(arguments)) {
        show_script_error(method + " must have 1 params");
        return nullptr;
    }
    if (box == nullptr) {
        show_script_error(method + " - text box not found");
        return nullptr;
    }
    return box->console.get();
}

}  // namespace

qrn::ValueHandle MenuWorld::set_input_focus(qrn::ValueList& arguments)
{
    const std::string* name = text_at(arguments, 0);
    if (name == nullptr) {
        show_error("set_input_focus must have 1 params");
        return qrn::Void::instance();
    }
    TextInput& input = *text_input_;
    // A focus change ends the edit under way without Enter and without
    // restoring it; its box keeps the text without the cursor.
    input.end();
    TextBox* box = find_text_box(*name);
    if (box == nullptr) return qrn::String::create("");
    input.begin(*box->console);
    input.max_length = kFocusMaxLength;
    return qrn::Void::instance();
}

qrn::ValueHandle MenuWorld::set_input_max_length(qrn::ValueList& arguments)
{
    const qrn::NumberValue* length = qrn::number_argument(arguments, 0);
    if (length == nullptr) {
        show_error("input_max_length must have 1 params");
        return qrn::Void::instance();
    }
    // A negative length lifts the limit, as the unsigned limit it becomes.
    text_input_->max_length = static_cast<std::uint32_t>(length->integer_value());
    return qrn::Void::instance();
}

qrn::ValueHandle MenuWorld::input_return(qrn::ValueList&) { return qrn::Boolean::instance(text_input_->committed); }

qrn::ValueHandle MenuWorld::input_escape(qrn::ValueList&)
{
    return qrn::Boolean::instance(!text_input_->active && !text_input_->committed);
}

qrn::ValueHandle MenuWorld::set_ip_text_box(qrn::ValueList& arguments)
{
    const TextBox* box = one_name(arguments) ? find_text_box(*text_at(arguments, 0)) : nullptr;
    if (TextConsole* console = lobby_box(arguments, "set_ip_text_box", box)) connection_manager()._ipBox = console;
    return qrn::Void::instance();
}

qrn::ValueHandle MenuWorld::set_psw_text_box(qrn::ValueList& arguments)
{
    const TextBox* box = one_name(arguments) ? find_text_box(*text_at(arguments, 0)) : nullptr;
    if (TextConsole* console = lobby_box(arguments, "set_psw_text_box", box)) {
        // A password is never shown in clear; the box's lines keep what was typed.
        console->masked = true;
        connection_manager()._passwordBox = console;
    }
    return qrn::Void::instance();
}

qrn::ValueHandle MenuWorld::set_hostname_text_box(qrn::ValueList& arguments)
{
    const TextBox* box = one_name(arguments) ? find_text_box(*text_at(arguments, 0)) : nullptr;
    if (TextConsole* console = lobby_box(arguments, "set_hostname_text_box", box))
        connection_manager()._hostNameBox = console;
    return qrn::Void::instance();
}
