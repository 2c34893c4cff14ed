#include "Source/Shell/shell_script_objects.h"

#include "Source/Shell/application.h"
#include "Source/Shell/context.h"
#include "Source/Shell/script_clock.h"
#include "engine/core/exceptions.h"
#include "engine/input/virtual_device.h"
#include "engine/script/constant_values.h"
#include "engine/script/number_values.h"
#include "engine/script/script_arguments.h"
#include "engine/script/string_value.h"
#include "platform/win32/event_pump.h"

// ---- Keyboard ----

void ScriptKeyboard::bind(const qrn::ScopeHandle& scope, qrn::MemberList& members)
{
    Scriptable::bind(scope, members);
    members.method("key_down", this, &ScriptKeyboard::key_down);
}

qrn::ValueHandle ScriptKeyboard::key_down(qrn::ValueList& arguments)
{
    const qrn::String* text = qrn::string_argument(arguments, 0);
    const Application* application = Application::instance();
    if (!text || !application) return qrn::Boolean::instance(false);
    const std::string& name = text->text();
    // Single characters are tested as they are: "a" and "A" are two codes.
    if (name.size() == 1) return qrn::Boolean::instance(application->was_typed(static_cast<unsigned char>(name[0])));
    const std::string upper = qrn::to_upper_case(name);
    std::int32_t code = -1;
    if (upper == "RETURN")
        code = 13;
    else if (upper == "TAB")
        code = 9;
    else if (upper == "ESC")
        code = 27;
    return qrn::Boolean::instance(code >= 0 && application->was_typed(code));
}

// ---- Context ----

namespace {

// The first argument's text, or the script error `message`.
const std::string& required_text(const qrn::ValueList& arguments, const char* message)
{
    const qrn::String* text = qrn::string_argument(arguments, 0);
    if (!text) throw qrn::ScriptError(message);
    return text->text();
}

// The first binding of the "Look Vertical" control, or null when it has none.
qrn::InputHub::Binding* look_vertical_binding(Context& context)
{
    const auto& bindings = context.controll(key_action::look_vertical)->binding_list();
    return bindings.empty() ? nullptr : bindings.front();
}

}  // namespace

void ScriptGameContext::bind(const qrn::ScopeHandle& scope, qrn::MemberList& members)
{
    Scriptable::bind(scope, members);
    members.method("change_menu", this, &ScriptGameContext::change_menu);
    members.method("exit", this, &ScriptGameContext::exit);
    members.method("start_game", this, &ScriptGameContext::start_game);
    members.method("play_movie", this, &ScriptGameContext::play_movie);
    members.method("time", this, &ScriptGameContext::time);
    members.method("reset_time", this, &ScriptGameContext::reset_time);
    members.method("rel_time", this, &ScriptGameContext::rel_time);
    members.method("mouse_inverted", this, &ScriptGameContext::mouse_inverted);
    members.method("invert_mouse", this, &ScriptGameContext::invert_mouse);
    members.property("breaks", this, &ScriptGameContext::breaks);
}

qrn::ValueHandle ScriptGameContext::change_menu(qrn::ValueList& arguments)
{
    const std::string& menu = required_text(arguments, "Context.change_menu takes oen string as argument");
    if (Application* application = Application::instance()) application->request_menu(menu);
    return qrn::Void::instance();
}

qrn::ValueHandle ScriptGameContext::exit(qrn::ValueList&)
{
    win32::post_quit(1);
    return qrn::Void::instance();
}

qrn::ValueHandle ScriptGameContext::start_game(qrn::ValueList& arguments)
{
    const std::string& game = required_text(arguments, "Context.start_game takes oen string as argument");
    if (Application* application = Application::instance()) application->request_game(game);
    return qrn::Void::instance();
}

qrn::ValueHandle ScriptGameContext::play_movie(qrn::ValueList& arguments)
{
    const std::string& file = required_text(arguments, "Context.play_movie takes oen string as argument");
    if (Application* application = Application::instance()) application->play_movie(file);
    return qrn::Void::instance();
}

qrn::ValueHandle ScriptGameContext::time(qrn::ValueList&)
{
    return qrn::Float::create(script_clock::now() - reference_time_);
}

qrn::ValueHandle ScriptGameContext::reset_time(qrn::ValueList& arguments)
{
    const qrn::NumberValue* seconds = qrn::number_argument(arguments, 0);
    reference_time_ = script_clock::now() - (seconds ? seconds->float_value() : 0.0f);
    return qrn::Void::instance();
}

qrn::ValueHandle ScriptGameContext::rel_time(qrn::ValueList&) { return qrn::Float::create(script_clock::frame_time()); }

qrn::ValueHandle ScriptGameContext::mouse_inverted(qrn::ValueList&)
{
    const qrn::InputHub::Binding* binding = look_vertical_binding(owner_);
    return qrn::Boolean::instance(binding != nullptr && binding->invert());
}

qrn::ValueHandle ScriptGameContext::invert_mouse(qrn::ValueList& arguments)
{
    if (arguments.empty() || !arguments[0]->is_a(qrn::Boolean::type_id)) return qrn::Void::instance();
    if (qrn::InputHub::Binding* binding = look_vertical_binding(owner_)) binding->set_invert(arguments[0]->truth());
    return qrn::Void::instance();
}

qrn::ValueHandle ScriptGameContext::breaks(const qrn::ValueHandle& value, const qrn::ValueHandle&, bool set)
{
    if (!set) return qrn::Boolean::instance(owner_.breaks);
    owner_.breaks = value->truth();
    return qrn::Void::instance();
}
