#include <gtest/gtest.h>

#include "engine/core/exceptions.h"
#include "engine/script/constant_values.h"
#include "engine/script/number_values.h"
#include "engine/script/string_value.h"
#include "tests/input/input_support.h"

namespace qrn::testing {
namespace {

using namespace dinput8;

// A control bound to A and SPACE of KEBD 1 "Keys", with its script members.
struct ScriptedControl : FakeHubFixture {
    InputHub::VirtualDevice* turn = nullptr;
    MemberList members;

    ScriptedControl()
    {
        add_keyboard();
        make_hub();
        turn = &control("Turn Left/Right", I_VirtualDevice::kAxis);
        turn->add_binding(InputDevice::kKeyboard, InputDevice::kKey, DIK_A, true);
        turn->add_binding(InputDevice::kKeyboard, InputDevice::kKey, DIK_SPACE, false);
        turn->bind(ScopeHandle(), members);
    }

    ValueHandle call(const std::string& name, ValueList arguments = {})
    {
        for (auto& [member, value] : members) {
            if (member == name) return value->call(arguments, value);
        }
        throw std::out_of_range("no member " + name);
    }

    std::string text(const std::string& name, ValueList arguments)
    {
        const ValueHandle result = call(name, std::move(arguments));
        EXPECT_TRUE(result->is_a(String::type_id));
        return static_cast<const String&>(*result).text();
    }
};

TEST(VirtualDeviceScript, MembersComeInTheirOrderAfterTheBaseOnes)
{
    ScriptedControl f;
    std::vector<std::string> names;
    for (auto& [name, value] : f.members) names.push_back(name);
    EXPECT_EQ(names, (std::vector<std::string>{"name", "button_pressed", "button_was_pressed", "button_was_released",
                                               "axis_state", "rel_axis_state", "object_name", "device_name",
                                               "bindings", "set_position"}));
}

TEST(VirtualDeviceScript, MembersAnswerTheControlsState)
{
    ScriptedControl f;
    f.set_key("Keys", DIK_SPACE, true);
    f.pass();
    EXPECT_TRUE(f.call("button_pressed")->truth());
    EXPECT_TRUE(f.call("button_was_pressed", {Integer::create(3)})->truth()) << "arguments are ignored";
    EXPECT_FALSE(f.call("button_was_released")->truth());
    EXPECT_FLOAT_EQ(static_cast<const NumberValue&>(*f.call("rel_axis_state")).float_value(), 2.0f);
    EXPECT_EQ(static_cast<const NumberValue&>(*f.call("bindings")).integer_value(), 2);
    EXPECT_EQ(f.text("name", {}), "Turn_Left/Right");

    EXPECT_FLOAT_EQ(static_cast<const NumberValue&>(*f.call("axis_state")).float_value(), 1.0f);
    f.call("set_position", {Float::create(0.25f)});
    EXPECT_FLOAT_EQ(static_cast<const NumberValue&>(*f.call("axis_state")).float_value(), 1.25f);
    EXPECT_FLOAT_EQ(f.turn->axis_state(), 1.0f) << "the offset is for scripts only";
    f.call("set_position", {Integer::create(-2)});
    EXPECT_FLOAT_EQ(static_cast<const NumberValue&>(*f.call("axis_state")).float_value(), -1.0f);
}

TEST(VirtualDeviceScript, NamesOfBoundObjectsAndDevices)
{
    ScriptedControl f;
    EXPECT_EQ(f.text("object_name", {Integer::create(0)}), "A");
    EXPECT_EQ(f.text("object_name", {Float::create(1.7f)}), "SPACE");
    EXPECT_EQ(f.text("object_name", {Integer::create(5)}), "");
    EXPECT_EQ(f.text("object_name", {Integer::create(-1)}), "");
    EXPECT_EQ(f.text("device_name", {Integer::create(0), Boolean::instance(true)}), "KEBD 1");
    EXPECT_EQ(f.text("device_name", {Integer::create(1), Boolean::instance(false)}), "Keys");
    EXPECT_EQ(f.text("device_name", {Integer::create(5), String::create("x")}), "");
}

TEST(VirtualDeviceScript, MisuseThrowsTheControlsScriptNameAndTheText)
{
    struct Case {
        const char* member;
        std::vector<ValueHandle> arguments;
        const char* message;
    };
    const Case cases[] = {
        {"object_name", {}, "::object_name - Must pass binding index to this function!"},
        {"object_name", {Integer::create(0), Integer::create(1)}, "::object_name - Must pass binding index to this function!"},
        {"object_name", {String::create("0")}, "::object_name - Must pass a integer number to this function!"},
        {"device_name", {Integer::create(0)}, "::device_name - Must pass 2 arguments to this function!"},
        {"device_name", {Boolean::instance(true), Boolean::instance(true)}, "::device_name - Argument one must be a integer value!"},
        {"device_name", {Integer::create(0), String::create("yes")}, "::device_name - Argument two must be a boolean!"},
        {"bindings", {Integer::create(0)}, "::bindings - This function take no arguments!"},
        {"set_position", {}, "::set_position - Must pass a number to this function!"},
        {"set_position", {String::create("1")}, "::set_position - Must pass a number to this function!"},
    };
    ScriptedControl f;
    for (const Case& c : cases) {
        try {
            f.call(c.member, c.arguments);
            ADD_FAILURE() << c.member << " did not throw";
        } catch (const ScriptError& error) {
            EXPECT_EQ(std::string(error.what()), std::string("Turn_Left/Right") + c.message);
        }
    }
    EXPECT_FLOAT_EQ(f.turn->position_offset(), 0.0f);
}

}  // namespace
}  // namespace qrn::testing
