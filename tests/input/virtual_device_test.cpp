#include <gtest/gtest.h>

#include <cmath>

#include "tests/input/input_support.h"

namespace qrn::testing {
namespace {

using namespace dinput8;

struct Step {
    std::vector<bool> keys;  // per binding, in binding order
    float raw;
    float value;
    bool pressed;
    bool was_pressed;
    bool was_released;
};

struct PipelineCase {
    const char* title;
    std::int32_t type;
    std::vector<std::pair<BYTE, bool>> bindings;  // key code, inverted
    bool mute_first;
    std::vector<Step> steps;
};

TEST(VirtualDevicePipeline, SumsOfBoundKeysBecomeRawValueAndButtonEdges)
{
    const PipelineCase cases[] = {
        {"button with one key", I_VirtualDevice::kButton, {{DIK_A, false}}, false,
         {{{false}, -1, -1, false, false, false},
          {{true}, 1, 1, true, true, false},
          {{true}, 1, 1, true, false, false},
          {{false}, -1, -1, false, false, true},
          {{false}, -1, -1, false, false, false}}},
        {"button with two keys keeps its state at a sum of 0", I_VirtualDevice::kButton,
         {{DIK_A, false}, {DIK_D, false}}, false,
         {{{false, false}, -1, -1, false, false, false},
          {{true, false}, 0, 0, false, false, false},
          {{true, true}, 1, 1, true, true, false},
          {{false, true}, 0, 0, true, false, false},
          {{false, false}, -1, -1, false, false, true}}},
        {"axis with two keys, the first inverted", I_VirtualDevice::kAxis, {{DIK_A, true}, {DIK_D, false}}, false,
         {{{false, false}, 0, 0, false, false, false},
          {{true, false}, -1, -1, false, false, false},
          {{false, true}, 1, 1, true, true, false},
          {{true, true}, 0, 0, true, false, false}}},
        {"muted binding on a button reads as a released key", I_VirtualDevice::kButton, {{DIK_A, false}}, true,
         {{{true}, -1, -1, false, false, false}, {{false}, -1, -1, false, false, false}}},
        {"muted binding on an axis adds 0", I_VirtualDevice::kAxis, {{DIK_A, false}, {DIK_D, false}}, true,
         {{{true, false}, -1, -1, false, false, false}, {{true, true}, 1, 1, true, true, false}}},
    };
    for (const PipelineCase& c : cases) {
        SCOPED_TRACE(c.title);
        FakeHubFixture f;
        f.add_keyboard();
        f.make_hub();
        auto& control = f.control("Control", c.type);
        for (const auto& [code, inverted] : c.bindings) {
            ASSERT_TRUE(control.add_binding(InputDevice::kKeyboard, InputDevice::kKey, code, inverted));
        }
        if (c.mute_first) control.binding_list().front()->set_muted(true);
        int pass = 0;
        for (const Step& step : c.steps) {
            SCOPED_TRACE(::testing::Message() << "pass " << pass++);
            for (std::size_t k = 0; k < step.keys.size(); ++k) f.set_key("Keys", c.bindings[k].first, step.keys[k]);
            f.pass();
            EXPECT_FLOAT_EQ(control.raw_state(), step.raw);
            EXPECT_FLOAT_EQ(control.axis_state(), step.value);
            EXPECT_EQ(control.pressed(), step.pressed);
            EXPECT_EQ(control.was_pressed(), step.was_pressed);
            EXPECT_EQ(control.was_released(), step.was_released);
        }
    }
}

// An axis on key A and the fixture to drive it.
struct KeyAxis : FakeHubFixture {
    InputHub::VirtualDevice* axis = nullptr;
    KeyAxis()
    {
        add_keyboard();
        make_hub();
        axis = &control("Axis", I_VirtualDevice::kAxis);
        axis->add_binding(InputDevice::kKeyboard, InputDevice::kKey, DIK_A, false);
    }
    float press(bool down, double seconds = 0.01)
    {
        set_key("Keys", DIK_A, down);
        pass(seconds);
        return axis->value();
    }
};

TEST(VirtualDeviceTuning, InvalidPairsLeaveTheSettingsAsTheyWere)
{
    KeyAxis f;
    f.axis->set_range(1.0f, -1.0f);
    EXPECT_EQ(f.press(true), 1.0f);
    EXPECT_EQ(f.press(false), -1.0f);
    // The default rate of 100 allows a full swing in 0.02 s; a rate of 5 would allow 0.05.
    f.axis->set_rate_limits(5.0f, 0.0f);
    f.axis->set_rate_limited(true);
    EXPECT_FLOAT_EQ(f.press(true), 0.0f);
    f.axis->set_range(-0.5f, 0.5f);
    f.axis->set_rate_limited(false);
    EXPECT_FLOAT_EQ(f.press(true), 0.5f);
    f.axis->set_dead_zone(0.2f, -0.2f);
    EXPECT_FLOAT_EQ(f.axis->axis_state(), 0.5f);
    f.axis->set_thresholds(-0.5f, 0.5f);
    EXPECT_FLOAT_EQ(f.press(false), -0.5f);
    EXPECT_FALSE(f.axis->pressed()) << "thresholds stay at 0";
}

TEST(VirtualDeviceTuning, RateLimitMovesTheValueAtMostRateTimesTheStepEachWay)
{
    KeyAxis f;
    f.axis->set_rate_limits(5.0f, 5.0f);
    f.axis->set_rate_limited(true);
    f.press(false);  // the first pass starts at time 0
    float last = f.axis->value();
    for (int pass = 0; pass < 60; ++pass) {
        const float now = f.press(pass < 30);
        EXPECT_LE(std::fabs(now - last), 0.05f + 1e-5f) << pass;
        last = now;
    }
    EXPECT_LT(f.axis->value(), 0.0f);
    EXPECT_NEAR(f.axis->value(), -0.5f, 0.01f) << "30 passes up at 0.05 from -1, 30 down";
}

TEST(VirtualDeviceTuning, DeadZoneRescalesOutsideTheBand)
{
    FakeHubFixture f;
    f.back_end.devices.push_back(fake::joystick(DI8DEVTYPE_JOYSTICK, "Stick", 1, 0, 0, 0));
    f.make_hub();
    auto& steer = f.control("Steer", I_VirtualDevice::kAxis);
    ASSERT_TRUE(steer.add_binding(InputDevice::kJoystick, InputDevice::kXAxis, -1, false));
    steer.set_dead_zone(-0.1f, 0.1f);
    const std::pair<LONG, float> cases[] = {
        {1000, 0.0f}, {10000, 1.0f}, {500, 0.0f}, {-500, 0.0f}, {-5500, -0.5f}, {0, 0.0f},
    };
    for (const auto& [position, expected] : cases) {
        f.back_end.device("Stick").set_long(0, position);
        f.pass();
        EXPECT_NEAR(steer.axis_state(), expected, 1e-5f) << position;
    }
}

TEST(VirtualDeviceTuning, RemapTakesTheClampRangeOntoTheOutputRange)
{
    KeyAxis f;
    f.axis->set_output_range(0.0f, 1.0f);
    f.axis->set_remapped(true);
    EXPECT_FLOAT_EQ(f.press(false), 0.0f);
    EXPECT_FLOAT_EQ(f.press(true), 1.0f);
    f.axis->set_inverted(true);
    EXPECT_FLOAT_EQ(f.press(true), 0.0f);
}

TEST(VirtualDeviceTuning, ThresholdsSeeTheRawSum)
{
    KeyAxis f;
    f.axis->set_thresholds(0.5f, -0.5f);
    f.axis->set_inverted(true);
    f.press(true);
    EXPECT_TRUE(f.axis->pressed()) << "raw 1 although the value is -1";
    EXPECT_FLOAT_EQ(f.axis->value(), -1.0f);
}

TEST(VirtualDeviceValues, MouseAxisGivesValueZeroAndTheMovementAsRelative)
{
    FakeHubFixture f;
    f.back_end.devices.push_back(fake::mouse("Rodent", 1, 2, false));
    f.make_hub();
    auto& look = f.control("Look", I_VirtualDevice::kAxis);
    ASSERT_TRUE(look.add_binding(InputDevice::kMouse, InputDevice::kXAxis, -1, false));
    f.back_end.device("Rodent").set_long(0, -250);
    f.pass();
    EXPECT_EQ(look.axis_state(), 0.0f);
    EXPECT_FLOAT_EQ(look.rel_axis_state(), -0.025f);
}

TEST(VirtualDeviceValues, ChangeOfValueIsTheRelativeValueWhenNoBindingGivesOne)
{
    FakeHubFixture f;
    f.back_end.devices.push_back(fake::joystick(DI8DEVTYPE_JOYSTICK, "Stick", 1, 0, 0, 1));
    f.make_hub();
    auto& fire = f.control("Fire", I_VirtualDevice::kButton);
    ASSERT_TRUE(fire.add_binding(InputDevice::kJoystick, InputDevice::kButton, -1, false));
    f.pass();
    f.back_end.device("Stick").set_byte(48, 0x80);
    f.pass();
    EXPECT_FLOAT_EQ(fire.rel_axis_state(), 2.0f);
    f.pass();
    EXPECT_FLOAT_EQ(fire.rel_axis_state(), 0.0f);
}

TEST(VirtualDeviceBindings, AddBindingPicksTheFirstFittingObject)
{
    FakeHubFixture f;
    f.back_end.devices.push_back(fake::mouse("Rodent", 1, 3, true));
    f.add_keyboard();
    f.add_keyboard({DIK_W});
    f.back_end.devices.push_back(fake::joystick(DI8DEVTYPE_GAMEPAD, "Pad", 2, 0, 1, 2));
    f.make_hub();
    struct Case {
        std::int32_t type, device_kind, object_kind, selector;
        const char* device;  // null: refused
        const char* object;
    };
    const Case cases[] = {
        {I_VirtualDevice::kButton, InputDevice::kKeyboard, InputDevice::kKey, DIK_W, "KEBD 2", "W"},
        {I_VirtualDevice::kButton, InputDevice::kKeyboard, InputDevice::kKey, -1, "KEBD 1", "A"},
        {I_VirtualDevice::kButton, InputDevice::kKeyboard, InputDevice::kKey, DIK_Q, nullptr, nullptr},
        {I_VirtualDevice::kButton, InputDevice::kMouse, InputDevice::kButton, 14, "MOUS 1", "Button 3"},
        {I_VirtualDevice::kButton, InputDevice::kMouse, InputDevice::kButton, 21, "MOUS 1", "Button 5"},
        {I_VirtualDevice::kButton, InputDevice::kGamepad, InputDevice::kButton, 49, nullptr, nullptr},
        {I_VirtualDevice::kButton, 0, InputDevice::kKey, -1, nullptr, nullptr},
        {I_VirtualDevice::kButton, InputDevice::kKeyboard, InputDevice::kOtherObject, -1, nullptr, nullptr},
        {I_VirtualDevice::kPov, InputDevice::kGamepad, InputDevice::kButton, -1, nullptr, nullptr},
        {I_VirtualDevice::kPov, InputDevice::kGamepad, InputDevice::kPov, -1, "GMPD 1", "Pov 1"},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(index);
        auto& control = f.control("Case " + std::to_string(index++), c.type);
        const bool added = control.add_binding(c.device_kind, c.object_kind, c.selector, true);
        ASSERT_EQ(added, c.device != nullptr);
        if (!added) {
            EXPECT_FALSE(control.has_bindings());
            continue;
        }
        const auto* binding = control.binding_list().front();
        EXPECT_EQ(binding->device()->short_name(), c.device);
        EXPECT_EQ(binding->object()->name(), c.object);
        EXPECT_TRUE(binding->invert());
        EXPECT_EQ(binding->object()->binding_count(), 1);
    }
}

TEST(VirtualDeviceBindings, RemovingBindingsKeepsEveryCountInStep)
{
    FakeHubFixture f;
    f.add_keyboard();
    f.make_hub();
    auto& left = f.control("Left", I_VirtualDevice::kButton);
    auto& right = f.control("Right", I_VirtualDevice::kButton);
    left.add_binding(InputDevice::kKeyboard, InputDevice::kKey, DIK_A, false);
    left.add_binding(InputDevice::kKeyboard, InputDevice::kKey, DIK_D, false);
    right.add_binding(InputDevice::kKeyboard, InputDevice::kKey, DIK_D, false);
    InputDevice& keys = f.device("KEBD 1");
    EXPECT_EQ(keys.binding_count(), 3);
    EXPECT_EQ(f.object("KEBD 1", "D").binding_count(), 2);
    EXPECT_TRUE(left.shares_object_with(&right));

    left.remove_binding(5);
    left.remove_binding(-1);
    EXPECT_EQ(f.hub->bindings().size(), 3u);
    left.remove_binding(1);  // D
    EXPECT_FALSE(left.shares_object_with(&right));
    EXPECT_EQ(left.binding_list().size(), 1u);
    EXPECT_EQ(f.object("KEBD 1", "D").binding_count(), 1);
    EXPECT_EQ(keys.binding_count(), 2);

    left.clear_bindings();
    EXPECT_FALSE(left.has_bindings());
    EXPECT_EQ(f.object("KEBD 1", "A").binding_count(), 0);
    EXPECT_EQ(keys.binding_count(), 1);
    ASSERT_EQ(f.hub->bindings().size(), 1u);
    EXPECT_EQ(f.hub->bindings().front()->control(), &right);
    EXPECT_FALSE(left.shares_object_with(&right));
}

TEST(InputHubControls, LookupsByNameAndIndex)
{
    FakeHubFixture f;
    f.make_hub();
    EXPECT_EQ(f.hub->create_virtual_device("Fire", I_VirtualDevice::kButton, 7), 0);
    EXPECT_EQ(f.hub->create_virtual_device("Turn Left/Right", I_VirtualDevice::kAxis, 0), 1);
    EXPECT_EQ(f.hub->create_virtual_device("Fire", I_VirtualDevice::kAxis, 8), 2);
    EXPECT_EQ(f.hub->control_count(), 3u);
    EXPECT_EQ(f.hub->find_virtual_device("Fire"), 0);
    EXPECT_EQ(f.hub->find_virtual_device("fire"), -1);
    EXPECT_EQ(f.hub->virtual_device(3), nullptr);
    EXPECT_EQ(f.hub->virtual_device(-1), nullptr);
    ASSERT_NE(f.hub->virtual_device(2), nullptr);
    EXPECT_EQ(f.hub->virtual_device(2)->tag(), 8);
    EXPECT_EQ(f.hub->virtual_device(1)->name(), "Turn_Left/Right");
    EXPECT_EQ(f.hub->virtual_device(1)->control_name(), "Turn Left/Right");
    EXPECT_EQ(f.hub->virtual_device(0)->user_number(), -1);
}

TEST(InputHubControls, TimeStartsAtTheFirstUpdate)
{
    KeyAxis f;
    f.axis->set_rate_limits(1.0f, 1.0f);
    f.axis->set_rate_limited(true);
    f.counter.set(1'000'000'000'000);
    f.press(true, 0.0);  // t = 0: a step of 0 s allows no change
    EXPECT_FLOAT_EQ(f.axis->value(), 0.0f);
    f.press(true, 0.25);
    EXPECT_FLOAT_EQ(f.axis->value(), 0.25f);
}

}  // namespace
}  // namespace qrn::testing
