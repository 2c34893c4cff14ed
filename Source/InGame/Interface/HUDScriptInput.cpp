// The HUD's script members of the console's input line, the typing capture and
// the script's own list boxes.

#include <array>
#include <memory>
#include <stdexcept>
#include <string>

#include "Source/InGame/Interface/HUD.h"
#include "Source/InGame/Interface/HUDState.h"
#include "Source/Shell/context.h"
#include "Source/Shell/key_actions.h"
#include "Source/Shell/script_list_box.h"
#include "engine/core/exceptions.h"
#include "engine/input/input_hub.h"
#include "engine/input/virtual_device.h"
#include "engine/script/constant_values.h"
#include "engine/script/number_values.h"
#include "engine/script/safe_value.h"
#include "engine/script/script_arguments.h"
#include "engine/script/script_context.h"
#include "engine/script/string_value.h"

namespace {

// The game controls come before the mouse actions, which stay untouched.
constexpr std::int32_t kGameControls = key_action::first_mouse;

// The control of every game action, all looked up before anything changes, so
// that a missing control leaves the devices and bindings as they were.
std::array<qrn::InputHub::VirtualDevice*, kGameControls> game_controls()
{
    Context* context = Context::instance();
    if (context == nullptr) throw std::logic_error("The HUD needs the game context");
    std::array<qrn::InputHub::VirtualDevice*, kGameControls> controls{};
    for (std::int32_t action = 0; action < kGameControls; ++action) controls[action] = context->controll(action);
    return controls;
}

// Mutes (or unmutes) the bindings of every control for which mute_it holds,
// with the devices unacquired meanwhile.
template <class Predicate>
void mute_game_controls(bool muted, Predicate mute_it)
{
    const auto controls = game_controls();
    qrn::InputHub* hub = qrn::InputHub::instance();
    if (hub != nullptr) hub->unacquire_all();
    for (std::int32_t action = 0; action < kGameControls; ++action) {
        if (controls[action] == nullptr || !mute_it(action)) continue;
        for (qrn::InputHub::Binding* binding : controls[action]->binding_list()) binding->set_muted(muted);
    }
    if (hub != nullptr) hub->acquire_all();
}

const std::string* name_argument(const qrn::ValueList& arguments)
{
    const qrn::String* name = qrn::string_argument(arguments, 0);
    return name != nullptr ? &name->text() : nullptr;
}

}  // namespace

HUD::Result HUD::script_set_input_focus(Arguments& arguments)
{
    State& s = *state_;
    const bool want = arguments.empty() ? true : arguments[0]->truth();
    if (want != s.input.active) {
        // Editing starts with the text the input line shows, the cursor after it.
        if (want) s.input.begin(s.console);
        s.input.active = want;
        s.input.committed = false;
    }
    // has_focus answers at once; the update that sees the input gone inactive
    // without a commit raises "command_escaped".
    if (s.input.active) s.input_was_active = 1;
    return qrn::Void::instance();
}

HUD::Result HUD::script_has_focus(Arguments&) { return qrn::Boolean::instance(state_->input_was_active != 0); }

HUD::Result HUD::script_input_data(Property value, Property, bool set)
{
    State& s = *state_;
    if (!set) return qrn::String::create(s.console.input_text());
    if (value->is_a(qrn::String::type_id))
        s.console.set_line_text(0, static_cast<const qrn::String&>(*value).text());
    else if (value->is_a(qrn::Integer::type_id))
        s.console.set_line(0, "%d", static_cast<const qrn::Integer&>(*value).integer_value());
    else if (value->is_a(qrn::Float::type_id))
        s.console.set_line(0, "%f", static_cast<double>(static_cast<const qrn::Float&>(*value).float_value()));
    else
        throw qrn::ScriptError("Invalid data type");
    return qrn::Void::instance();
}

HUD::Result HUD::script_acquire_input(Arguments& arguments)
{
    if (!arguments.empty()) throw qrn::ScriptError("HUD::acquire_input takes 0 parameters.");
    // "Ingame Menu" keeps working: it cancels the typing.
    mute_game_controls(true, [](std::int32_t action) { return action != key_action::ingame_menu; });
    return qrn::Void::instance();
}

HUD::Result HUD::script_release_input(Arguments& arguments)
{
    if (!arguments.empty()) throw qrn::ScriptError("HUD::release_input takes 0 parameters.");
    mute_game_controls(false, [](std::int32_t) { return true; });
    return qrn::Void::instance();
}

HUD::Result HUD::script_new_list_box(Arguments& arguments)
{
    if (arguments.empty()) throw qrn::ScriptError("You must name listbox to create");
    const std::string* name = name_argument(arguments);
    if (name == nullptr) throw qrn::ScriptError("Listbox must be named as a string");
    State& s = *state_;
    if (s.list_boxes.count(*name) != 0) throw qrn::ScriptError("Listbox already created");

    auto box = std::make_unique<ScriptListBox>(*name, 1, 1);
    const qrn::ScopeHandle members = qrn::make_handle<qrn::ScriptContext>(qrn::ScopeHandle());
    box->declare_members(*box, members);
    qrn::ValueHandle value = box->create_value(members);
    s.list_boxes.emplace(*name, value);
    box.release();  // owned through the table from now on
    return value;
}

HUD::Result HUD::script_get_list_box(Arguments& arguments)
{
    if (arguments.empty()) throw qrn::ScriptError("You must name listbox to fetch");
    const std::string* name = name_argument(arguments);
    if (name == nullptr) throw qrn::ScriptError("Listbox must be named as a string");
    const auto entry = state_->list_boxes.find(*name);
    if (entry == state_->list_boxes.end()) throw qrn::ScriptError("Listbox not found");
    return entry->second;
}

HUD::Result HUD::script_delete_list_box(Arguments& arguments)
{
    if (arguments.empty()) throw qrn::ScriptError("You must name listbox to delete");
    auto& list_boxes = state_->list_boxes;
    auto entry = list_boxes.end();
    if (const std::string* name = name_argument(arguments)) {
        entry = list_boxes.find(*name);
        if (entry == list_boxes.end()) return qrn::Void::instance();
    } else if (arguments[0]->is_a(qrn::SafeValue::type_id)) {
        // The very value the table holds, not another box of the same name.
        for (entry = list_boxes.begin(); entry != list_boxes.end(); ++entry)
            if (entry->second.get() == arguments[0].get()) break;
        if (entry == list_boxes.end()) throw qrn::ScriptError("Listbox can not be found");
    } else {
        throw qrn::ScriptError("Name must be a string or listbox object");
    }

    auto* box = dynamic_cast<ScriptListBox*>(qrn::scriptable_of(entry->second));
    if (box == nullptr) throw std::runtime_error("shouldnt be something else, error in code");
    list_boxes.erase(entry);
    // Its destructor cuts every guard off: a script still holding the box gets
    // "Object has been destroyed" instead of a freed object.
    delete box;
    return qrn::Void::instance();
}
