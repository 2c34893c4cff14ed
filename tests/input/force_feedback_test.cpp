#include <gtest/gtest.h>

#include "platform/win32/debug_output.h"
#include "tests/input/input_support.h"
#include "tests/support/temp_folder.h"

namespace qrn::testing {
namespace {

using namespace dinput8;

DIEFFECTINFOA effect_info(const GUID& guid, DWORD type)
{
    DIEFFECTINFOA info;
    info.guid = guid;
    info.dwEffType = type;
    return info;
}

// A wheel whose X axis is an actuator and whose first button is an effect trigger
// (the second is not), with spring and ramp effects; a keyboard beside it.
struct WheelFixture : FakeHubFixture {
    std::string log;
    corvane_test::TempFolder folder;
    InputHub::VirtualDevice* steer = nullptr;

    WheelFixture()
    {
        add_keyboard();
        FakeDevice wheel = fake::joystick(DI8DEVTYPE_DRIVING, "Wheel", next_id(), 0, 0, 2);
        wheel.objects[0].dwFlags = DIDOI_FFACTUATOR;
        wheel.objects[0].dwType |= DIDFT_FFACTUATOR;
        wheel.objects[2].dwFlags = DIDOI_FFEFFECTTRIGGER;
        wheel.objects[2].dwType |= DIDFT_FFEFFECTTRIGGER;
        wheel.effects = {effect_info(GUID_Spring, DIEFT_CONDITION), effect_info(GUID_RampForce, DIEFT_RAMPFORCE),
                         effect_info(GUID_CustomForce, DIEFT_CUSTOMFORCE)};
        back_end.devices.push_back(wheel);
        make_hub();
        steer = &control("Turn Left/Right", I_VirtualDevice::kAxis);
        steer->add_binding(InputDevice::kKeyboard, InputDevice::kKey, DIK_A, true);
        steer->add_binding(InputDevice::kSteeringWheel, InputDevice::kXAxis, -1, false);
        win32::testing::set_debug_output_sink([this](std::string_view text) { log += text; });
    }
    ~WheelFixture() { win32::testing::set_debug_output_sink(nullptr); }

    // Writes a bindings file with the text and answers its path.
    std::string folder_file(const std::string& text) { return folder.write("bindings.xml", text); }

    std::vector<std::string> effect_calls(int number) { return back_end.call_texts("effect " + std::to_string(number)); }
};

TEST(ForceFeedback, EffectInfosTakeTheirTypeCodeFromTypeAndGuid)
{
    FakeHubFixture f;
    FakeDevice pad = fake::joystick(DI8DEVTYPE_GAMEPAD, "Pad", 1, 0, 0, 0);
    pad.effects = {
        effect_info(GUID_ConstantForce, DIEFT_CONSTANTFORCE), effect_info(GUID_RampForce, DIEFT_RAMPFORCE),
        effect_info(GUID_Square, DIEFT_PERIODIC),           effect_info(GUID_SawtoothDown, DIEFT_PERIODIC),
        effect_info(GUID_Spring, DIEFT_PERIODIC),           effect_info(GUID_Friction, DIEFT_CONDITION),
        effect_info(GUID_Sine, DIEFT_CONDITION),            effect_info(GUID_CustomForce, DIEFT_CUSTOMFORCE),
        effect_info(GUID{0x1234}, DIEFT_HARDWARE),          effect_info(GUID_Damper, 0x06),
        effect_info(GUID_Inertia, 0x0304),
    };
    f.back_end.devices.push_back(pad);
    f.make_hub();
    std::vector<std::pair<int, int>> codes;
    for (const auto& info : f.device("GMPD 1").effect_infos()) codes.emplace_back(info->type_code, info->parameter_kind);
    EXPECT_EQ(codes, (std::vector<std::pair<int, int>>{{0, 0}, {1, 1}, {2, 2}, {6, 2}, {10, 3}, {11, 4}, {12, 5}, {9, 3}}));
}

TEST(ForceFeedback, ControlBoundOnlyToKeysGetsAHandleThatDoesNothing)
{
    WheelFixture f;
    auto& fire = f.control("Fire", I_VirtualDevice::kButton);
    fire.add_binding(InputDevice::kKeyboard, InputDevice::kKey, DIK_SPACE, false);
    ForceEffect* handle = fire.create_effect(7);
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(handle->effect(), nullptr);
    EXPECT_EQ(handle->control(), &fire);
    handle->start(1, true);
    handle->download();
    handle->set_duration(1000);
    handle->stop();
    EXPECT_EQ(f.back_end.effects_made, 0);
    EXPECT_TRUE(f.effect_calls(1).empty());
    EXPECT_FALSE(fire.has_actuator());
}

TEST(ForceFeedback, EachCallMakesItsOwnEffectAndHandle)
{
    WheelFixture f;
    EXPECT_TRUE(f.steer->has_actuator());
    ForceEffect* first = f.steer->create_effect(7);
    ForceEffect* second = f.steer->create_effect(7);
    ASSERT_NE(first->effect(), nullptr);
    ASSERT_NE(second->effect(), nullptr);
    EXPECT_NE(first, second);
    EXPECT_NE(first->effect(), second->effect());
    EXPECT_EQ(f.back_end.effects_made, 2);
    EXPECT_EQ(first->effect()->type_code(), 7);
    EXPECT_EQ(first->effect()->info().info.guid, GUID_Spring);
    EXPECT_EQ(first->effect()->object(), &f.object("SWHL 1", "X Axis 1"));

    const DIEFFECT& made = f.back_end.effect_parameters[1];
    const auto& axis = f.object("SWHL 1", "X Axis 1");
    EXPECT_EQ(made.dwSize, 56u);
    EXPECT_EQ(made.dwFlags, 0x11u);
    EXPECT_EQ(made.dwDuration, INFINITE);
    EXPECT_EQ(made.dwGain, 10000u);
    EXPECT_EQ(made.dwTriggerButton, DIEB_NOTRIGGER);
    EXPECT_EQ(made.dwTriggerRepeatInterval, INFINITE);
    ASSERT_EQ(made.cAxes, 1u);
    EXPECT_EQ(made.rgdwAxes[0], axis.type());
    EXPECT_EQ(made.rglDirection[0], -1);
    EXPECT_EQ(made.cbTypeSpecificParams, sizeof(DICONDITION));
    EXPECT_EQ(f.back_end.call_texts("Wheel").back(), "Wheel.CreateEffect(0x13541C27)");
    EXPECT_TRUE(f.effect_calls(1).empty()) << "an effect is neither downloaded nor started when made";
}

TEST(ForceFeedback, ControlsReleaseTheirEffectsWhenTheyGo)
{
    WheelFixture f;
    f.steer->create_effect(7);
    f.steer->create_effect(1);
    auto& other = f.control("Other", I_VirtualDevice::kAxis);
    other.add_binding(InputDevice::kSteeringWheel, InputDevice::kXAxis, -1, false);
    other.create_effect(7);
    EXPECT_EQ(f.back_end.live_effects, 3);
    f.hub->load_bindings(f.folder_file("<bindings/>"));
    EXPECT_EQ(f.back_end.live_effects, 0);

    auto& again = f.control("Again", I_VirtualDevice::kAxis);
    again.add_binding(InputDevice::kSteeringWheel, InputDevice::kXAxis, -1, false);
    again.create_effect(7);
    EXPECT_EQ(f.back_end.live_effects, 1);
    f.hub.reset();
    EXPECT_EQ(f.back_end.live_effects, 0);
}

TEST(ForceFeedback, UnsupportedOrExcludedTypesGiveEmptyHandles)
{
    WheelFixture f;
    for (std::int32_t code : {0, 3, 11, 12, 99}) {
        ForceEffect* handle = f.steer->create_effect(code);
        EXPECT_EQ(handle->effect(), nullptr) << code;
    }
    EXPECT_EQ(f.back_end.effects_made, 0);
}

TEST(ForceFeedback, HandleOperationsReachTheEffect)
{
    WheelFixture f;
    ForceEffect* spring = f.steer->create_effect(7);
    ForceEffect* ramp = f.steer->create_effect(1);
    spring->start(1, true);
    spring->start(INFINITE, false);
    spring->stop();
    spring->download();
    spring->set_duration(0xFFFFFFFF);
    spring->set_params_kind3(10000, -10000);
    spring->set_params_kind1(1, 2);
    EXPECT_EQ(f.effect_calls(1),
              (std::vector<std::string>{"effect 1.Start(0x1, 0x1)", "effect 1.Start(0xFFFFFFFF, 0x0)", "effect 1.Stop()",
                                        "effect 1.Download()", "effect 1.SetParameters(0x1)",
                                        "effect 1.SetParameters(0x100)"}));
    const auto* condition = static_cast<const DICONDITION*>(f.back_end.effect_parameters[1].lpvTypeSpecificParams);
    EXPECT_EQ(condition->lPositiveCoefficient, 10000);
    EXPECT_EQ(condition->lNegativeCoefficient, -10000);

    ramp->set_duration(1000000);
    ramp->set_params_kind1(10000, 0);
    ramp->set_params_kind3(5, 5);
    EXPECT_EQ(f.effect_calls(2), (std::vector<std::string>{"effect 2.SetParameters(0x1)", "effect 2.SetParameters(0x100)"}));
    EXPECT_EQ(f.back_end.effect_parameters[2].dwDuration, 1000000u);
    const auto* values = static_cast<const DIRAMPFORCE*>(f.back_end.effect_parameters[2].lpvTypeSpecificParams);
    EXPECT_EQ(values->lStart, 10000);
    EXPECT_EQ(values->lEnd, 0);
    EXPECT_TRUE(f.log.empty());
}

TEST(ForceFeedback, TriggeredEffectNeedsATriggerButtonOfTheSameDevice)
{
    WheelFixture f;
    auto& plain = f.control("Plain", I_VirtualDevice::kButton);
    ASSERT_TRUE(plain.add_binding(InputDevice::kSteeringWheel, InputDevice::kButton, -1, false));
    plain.remove_binding(0);
    // Button 2 has no trigger flag.
    f.hub->attach_object(&plain, &f.object("SWHL 1", "Button 2"), &f.device("SWHL 1"), false);
    EXPECT_EQ(f.steer->create_triggered_effect(7, &plain)->effect(), nullptr);
    EXPECT_EQ(f.back_end.effects_made, 0);
    EXPECT_EQ(f.steer->create_triggered_effect(7, nullptr)->effect(), nullptr);

    auto& trigger = f.control("Trigger", I_VirtualDevice::kButton);
    f.hub->attach_object(&trigger, &f.object("SWHL 1", "Button 1"), &f.device("SWHL 1"), false);
    EXPECT_TRUE(trigger.has_effect_trigger());
    ForceEffect* handle = f.steer->create_triggered_effect(7, &trigger);
    ASSERT_NE(handle->effect(), nullptr);
    EXPECT_EQ(f.effect_calls(1), (std::vector<std::string>{"effect 1.SetParameters(0x8)"}));
    EXPECT_EQ(f.back_end.effect_parameters[1].dwTriggerButton, f.object("SWHL 1", "Button 1").type());
}

TEST(ForceFeedback, RefusedStepsWriteTheirNamesToTheLogAndChangeNothingElse)
{
    struct Case {
        const char* call;
        HRESULT result;
        const char* step;
        std::function<void(ForceEffect&)> action;
    };
    const Case cases[] = {
        {"Start", E_FAIL, "START", [](ForceEffect& e) { e.start(1, false); }},
        {"Download", DIERR_NOTDOWNLOADED, "DOWNLOAD", [](ForceEffect& e) { e.download(); }},
        {"SetParameters", S_FALSE, "SET_GEN_DURATION", [](ForceEffect& e) { e.set_duration(5); }},
        {"SetParameters", E_FAIL, "UPLOAD_TYPESPEC_PARAMS", [](ForceEffect& e) { e.set_params_kind3(1, 1); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        WheelFixture f;
        ForceEffect* handle = f.steer->create_effect(7);
        ASSERT_NE(handle->effect(), nullptr);
        f.back_end.effect_results[c.call] = c.result;
        EXPECT_NO_THROW(c.action(*handle));
        EXPECT_NE(f.log.find(c.step), std::string::npos) << f.log;
        EXPECT_EQ(std::count(f.log.begin(), f.log.end(), '\n'), 1);
        EXPECT_NE(handle->effect(), nullptr) << "the effect stays";
    }
}

TEST(ForceFeedback, EffectsThatCannotBeMadeOrTriggeredAreLogged)
{
    WheelFixture f;
    f.back_end.effect_results["CreateEffect"] = E_FAIL;
    ForceEffect* handle = f.steer->create_effect(7);
    ASSERT_NE(handle->effect(), nullptr);
    EXPECT_EQ(handle->effect()->effect(), nullptr);
    EXPECT_NE(f.log.find("FORCEFEEDBACKEFFECT"), std::string::npos);
    handle->start(1, false);
    EXPECT_TRUE(f.effect_calls(1).empty());

    f.back_end.effect_results.clear();
    f.back_end.effect_results["SetParameters"] = E_FAIL;
    auto& trigger = f.control("Trigger", I_VirtualDevice::kButton);
    f.hub->attach_object(&trigger, &f.object("SWHL 1", "Button 1"), &f.device("SWHL 1"), false);
    f.steer->create_triggered_effect(1, &trigger);
    EXPECT_NE(f.log.find("SET_GEN_TRIGGER"), std::string::npos);
}

}  // namespace
}  // namespace qrn::testing
