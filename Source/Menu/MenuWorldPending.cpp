#include <stdexcept>

#include "Source/Menu/MenuWorld.h"
#include "engine/core/exceptions.h"

// The menu's text-box, text-input, list-box and key re-binding members are not
// built yet: a script that calls one gets a script error naming it, the list of
// bindings stays empty and a selected binding line starts no capture. Their own
// files replace this one.

namespace {

[[noreturn]] void not_available(const char* member)
{
    throw qrn::ScriptError(std::string("Menu::") + member + " is not available yet");
}

}  // namespace

qrn::ValueHandle MenuWorld::add_text_box(qrn::ValueList&) { not_available("add_text_box"); }
qrn::ValueHandle MenuWorld::text_box_print(qrn::ValueList&) { not_available("text_box_print"); }
qrn::ValueHandle MenuWorld::text_box_clear(qrn::ValueList&) { not_available("text_box_clear"); }
qrn::ValueHandle MenuWorld::text_box_scroll_down(qrn::ValueList&) { not_available("text_box_scroll_down"); }
qrn::ValueHandle MenuWorld::text_box_scroll_up(qrn::ValueList&) { not_available("text_box_scroll_up"); }
qrn::ValueHandle MenuWorld::text_box_scroll_top(qrn::ValueList&) { not_available("text_box_scroll_top"); }
qrn::ValueHandle MenuWorld::text_box_color(qrn::ValueList&) { not_available("text_box_color"); }
qrn::ValueHandle MenuWorld::text_box_size(qrn::ValueList&) { not_available("text_box_size"); }
qrn::ValueHandle MenuWorld::text_box_alignment(qrn::ValueList&) { not_available("text_box_alignment"); }
qrn::ValueHandle MenuWorld::text_box_text(qrn::ValueList&) { not_available("text_box_text"); }
qrn::ValueHandle MenuWorld::text_box_font(qrn::ValueList&) { not_available("text_box_font"); }
qrn::ValueHandle MenuWorld::set_input_focus(qrn::ValueList&) { not_available("set_input_focus"); }
qrn::ValueHandle MenuWorld::set_input_max_length(qrn::ValueList&) { not_available("set_input_max_length"); }
qrn::ValueHandle MenuWorld::input_return(qrn::ValueList&) { not_available("input_return"); }
qrn::ValueHandle MenuWorld::input_escape(qrn::ValueList&) { not_available("input_escape"); }
qrn::ValueHandle MenuWorld::set_ip_text_box(qrn::ValueList&) { not_available("set_ip_text_box"); }
qrn::ValueHandle MenuWorld::set_psw_text_box(qrn::ValueList&) { not_available("set_psw_text_box"); }
qrn::ValueHandle MenuWorld::set_hostname_text_box(qrn::ValueList&) { not_available("set_hostname_text_box"); }
qrn::ValueHandle MenuWorld::find_multiplayer_maps(qrn::ValueList&) { not_available("find_multiplayer_maps"); }
qrn::ValueHandle MenuWorld::new_list_box(qrn::ValueList&) { not_available("new_list_box"); }
qrn::ValueHandle MenuWorld::delete_list_box(qrn::ValueList&) { not_available("delete_list_box"); }
qrn::ValueHandle MenuWorld::get_list_box(qrn::ValueList&) { not_available("get_list_box"); }

MenuWorld::TextBox* MenuWorld::find_text_box(const std::string& name) const
{
    for (const auto& box : text_boxes_)
        if (box->name == name) return box.get();
    return nullptr;
}

void MenuWorld::fill_bindings_list() {}

void MenuWorld::capture_key_binding() { bindings_list_box_.unselectAll(); }
