#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "Source/Shell/context.h"
#include "engine/core/exceptions.h"
#include "engine/script/number_values.h"
#include "engine/script/script.h"
#include "engine/script/string_value.h"
#include "engine/input/virtual_device.h"
#include "platform/win32/registry_store.h"
#include "tests/input/input_support.h"
#include "tests/support/temp_folder.h"

namespace context_test {

// A script string and a script number.
inline qrn::ValueHandle text(const std::string& value) { return qrn::String::create(value); }
inline qrn::ValueHandle number(float value) { return qrn::Float::create(value); }

// The member `name` of a native object, as a script would find it.
inline qrn::ValueHandle member_of(qrn::Scriptable& object, const std::string& name)
{
    qrn::MemberList members;
    object.bind(qrn::ScopeHandle(), members);
    for (auto& [member, value] : members)
        if (member == name) return value;
    throw std::out_of_range("no member " + name);
}

// Calls a native method as a script does; what it throws passes through.
inline qrn::ValueHandle call(qrn::Scriptable& object, const std::string& method, qrn::ValueList arguments = {})
{
    const qrn::ValueHandle value = member_of(object, method);
    return value->call(arguments, value);
}

// The text of the qrn::ScriptError the call throws, or "no error".
inline std::string script_error_of(qrn::Scriptable& object, const std::string& method, qrn::ValueList arguments = {})
{
    try {
        call(object, method, std::move(arguments));
    } catch (const qrn::ScriptError& error) {
        return error.what();
    }
    return "no error";
}

using namespace dinput8;

// Every key the key actions' defaults use.
inline const std::vector<BYTE> kAllDefaultKeys = {
    DIK_A,   DIK_D,   DIK_W,   DIK_S,      DIK_SPACE, DIK_F,     DIK_1,     DIK_2,   DIK_3,     DIK_4,
    DIK_5,   DIK_E,   DIK_Q,   DIK_LSHIFT, DIK_TAB,   DIK_F10,   DIK_F9,    DIK_F12, DIK_F11,   DIK_F8,
    DIK_F7,  DIK_T,   DIK_SYSRQ, DIK_P,    DIK_GRAVE, DIK_ESCAPE, DIK_ADD, DIK_SUBTRACT,
};

// The scripts' "Log" object: log.add(values...) records the values' texts
// joined by blanks, one entry per call.
class ScriptLog final : public qrn::Scriptable {
public:
    std::string name() const override { return "Log"; }
    void bind(const qrn::ScopeHandle& scope, qrn::MemberList& members) override
    {
        Scriptable::bind(scope, members);
        members.method("add", this, &ScriptLog::add);
    }

    std::vector<std::string> entries;

private:
    qrn::ValueHandle add(qrn::ValueList& arguments);
};

// A script loaded from text with the given objects registered.
std::unique_ptr<qrn::Script> load_script(const std::string& text, const std::vector<qrn::Scriptable*>& objects);

// A context over a registry store in a temporary folder and an input hub over
// fake devices that the test describes before make_hub.
struct ContextFixture : qrn::testing::FakeHubFixture {
    corvane_test::TempFolder folder;
    win32::RegistryStore registry{folder / "registry"};
    std::unique_ptr<Context> context = std::make_unique<Context>(registry);

    std::string bindings_path() const { return folder / "bindings.xml"; }

    // A keyboard with `keys` and a mouse with three buttons and a wheel.
    void add_keyboard_and_mouse(const std::vector<BYTE>& keys = kAllDefaultKeys)
    {
        add_keyboard(keys);
        back_end.devices.push_back(dinput8::fake::mouse("Rodent", next_id(), 3, true));
    }

    // The standard devices, the hub, and the key actions loaded.
    void start()
    {
        add_keyboard_and_mouse();
        make_hub();
        context->load_bindings(bindings_path());
    }

    // "device/object[/inverted]" of every binding of the control.
    static std::vector<std::string> bindings_of(const qrn::I_VirtualDevice& control)
    {
        std::vector<std::string> texts;
        for (const auto* binding : control.binding_list())
            texts.push_back(binding->device()->short_name() + "/" + binding->object()->name() +
                            (binding->invert() ? "/inverted" : ""));
        return texts;
    }
};

}  // namespace context_test
