#include <gtest/gtest.h>

#include <algorithm>

#include "engine/input/input_device_kinds.h"
#include "tests/input/input_support.h"

namespace qrn::testing {
namespace {

using namespace dinput8;

std::vector<std::string> short_names(const InputHub& hub)
{
    std::vector<std::string> names;
    for (const auto& device : hub.devices()) names.push_back(device->short_name());
    return names;
}

std::vector<std::string> object_names(const InputDevice& device)
{
    std::vector<std::string> names;
    for (std::uint32_t i = 0; i < device.object_count(); ++i) names.push_back(device.object(i)->name());
    return names;
}

struct EnumerationCase {
    const char* title;
    std::vector<DWORD> types;
    std::vector<std::string> names;
};

TEST(InputHubEnumeration, ShortNamesCountEachKindOnItsOwnAndSkipUnknownTypes)
{
    const EnumerationCase cases[] = {
        {"two keyboards, then a mouse", {0x13, 0x13, 0x12}, {"KEBD 1", "KEBD 2", "MOUS 1"}},
        {"the mouse between the keyboards", {0x13, 0x12, 0x13}, {"KEBD 1", "MOUS 1", "KEBD 2"}},
        {"a flight stick uses no number", {0x17, 0x14, 0x15, 0x16, 0x14, 0x11}, {"JOYS 1", "GMPD 1", "SWHL 1", "JOYS 2"}},
        {"no devices", {}, {}},
    };
    for (const EnumerationCase& c : cases) {
        SCOPED_TRACE(c.title);
        FakeHubFixture f;
        for (DWORD type : c.types) f.back_end.devices.push_back(fake::joystick(type, "Device", f.next_id(), 0, 0, 1));
        EXPECT_EQ(short_names(f.make_hub()), c.names);
    }
}

TEST(InputHubEnumeration, FailingDirectInputThrowsAndLeavesNoHub)
{
    FakeBackEnd back_end;
    back_end.create_fails = true;
    try {
        InputHub hub(GUID{}, "t", nullptr, back_end.factory());
        FAIL() << "no exception";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "Could not connect to Direct Input");
    }
    EXPECT_EQ(InputHub::instance(), nullptr);
}

TEST(InputHubEnumeration, HubIsTheInstanceWhileItLivesAndAsksForVersion0800)
{
    FakeHubFixture f;
    f.make_hub();
    EXPECT_EQ(InputHub::instance(), f.hub.get());
    EXPECT_EQ(f.back_end.calls.front().text(), "DirectInput.DirectInput8Create(0x800)");
    EXPECT_EQ(f.back_end.calls[1].text(), "DirectInput.EnumDevices(0, 0)");
    f.hub.reset();
    EXPECT_EQ(InputHub::instance(), nullptr);
}

TEST(InputDevices, SetUpCallsFollowEachKindsOrder)
{
    FakeHubFixture f;
    f.back_end.devices.push_back(fake::keyboard("Keys", 1, {DIK_A}));
    f.back_end.devices.push_back(fake::mouse("Rodent", 2, 2, true));
    f.back_end.devices.push_back(fake::joystick(DI8DEVTYPE_GAMEPAD, "Pad", 3, 0, 0, 1));
    f.back_end.devices.push_back(fake::joystick(DI8DEVTYPE_JOYSTICK, "Stick", 4, 0, 0, 0));
    f.make_hub();
    EXPECT_EQ(f.back_end.call_texts("Keys"),
              (std::vector<std::string>{"Keys.SetCooperativeLevel(6)", "Keys.SetDataFormat(256)", "Keys.EnumObjects(0x0)"}));
    EXPECT_EQ(f.back_end.call_texts("Rodent"),
              (std::vector<std::string>{"Rodent.SetCooperativeLevel(5)", "Rodent.SetDataFormat(20)",
                                        "Rodent.EnumObjects(0x0)", "Rodent.SetProperty(AXISMODE, 16, 0, 0, 1)"}));
    EXPECT_EQ(f.back_end.call_texts("Pad"),
              (std::vector<std::string>{"Pad.SetCooperativeLevel(5)", "Pad.SetDataFormat(272)",
                                        "Pad.SetProperty(AXISMODE, 16, 0, 0, 0)", "Pad.EnumObjects(0x0)",
                                        "Pad.SetProperty(RANGE, 16, 0, 0, -10000..10000)",
                                        "Pad.SetProperty(RANGE, 16, 0, 0, -10000..10000)", "Pad.EnumEffects(0x0)"}));
    EXPECT_EQ(f.back_end.call_texts("Stick"),
              (std::vector<std::string>{"Stick.SetCooperativeLevel(5)", "Stick.SetDataFormat(272)",
                                        "Stick.EnumObjects(0x0)", "Stick.SetProperty(RANGE, 16, 0, 0, -10000..10000)",
                                        "Stick.SetProperty(RANGE, 16, 0, 0, -10000..10000)",
                                        "Stick.SetProperty(AXISMODE, 16, 0, 0, 0)", "Stick.EnumEffects(0x0)"}));
}

TEST(InputDevices, KeyboardObjectsAreNamedByKeyCode)
{
    FakeHubFixture f;
    f.add_keyboard({DIK_ESCAPE, DIK_A, DIK_SPACE, DIK_LMENU, 0x54});
    f.make_hub();
    EXPECT_EQ(object_names(f.device("KEBD 1")), (std::vector<std::string>{"ESCAPE", "A", "SPACE", "LMENU", " "}));
}

TEST(InputDevices, KeyNamesCoverTheNamedCodesOnly)
{
    const std::pair<std::uint32_t, const char*> cases[] = {
        {0x00, " "},   {0x01, "ESCAPE"}, {0x0B, "0"},        {0x1D, "LCONTROL"}, {0x54, " "},
        {0x9C, "NUMPADENTER"}, {0xB7, "SYSRQ"}, {0xC8, "UP"}, {0xED, "MEDIASELECT"}, {0xEE, " "}, {0x11E, " "},
    };
    for (const auto& [code, name] : cases) EXPECT_EQ(key_name(code), name) << code;
    int named = 0;
    for (std::uint32_t code = 0; code < 256; ++code) named += key_name(code) != " ";
    EXPECT_EQ(named, 144);
}

TEST(InputDevices, HeldKeyReadsOneAndRelativeTwoOnEveryPass)
{
    FakeHubFixture f;
    f.add_keyboard();
    f.make_hub();
    auto& a = f.object("KEBD 1", "A");
    f.pass();
    EXPECT_EQ(a.value(), -1.0f);
    EXPECT_EQ(a.relative(), 0.0f);
    f.set_key("Keys", DIK_A, true);
    for (int pass = 0; pass < 3; ++pass) {
        f.pass();
        EXPECT_EQ(a.value(), 1.0f);
        EXPECT_EQ(a.relative(), 2.0f);
        EXPECT_TRUE(a.has_relative());
    }
}

TEST(InputDevices, MouseTurnsItsWheelIntoTwoButtonsAfterTheOthers)
{
    FakeHubFixture f;
    f.back_end.devices.push_back(fake::mouse("Rodent", 1, 3, true));
    f.make_hub();
    InputDevice& mouse = f.device("MOUS 1");
    EXPECT_EQ(object_names(mouse), (std::vector<std::string>{"X Axis 1", "Y Axis 1", "Button 1", "Button 2",
                                                             "Button 3", "Button 4", "Button 5"}));
    for (std::uint32_t i = 0; i < mouse.object_count(); ++i) EXPECT_NE(mouse.object(i)->kind(), InputDevice::kZAxis);

    const struct {
        LONG wheel;
        float up, down;
    } cases[] = {{120, 1.0f, -1.0f}, {-240, -1.0f, 1.0f}, {0, -1.0f, -1.0f}};
    for (const auto& c : cases) {
        f.back_end.device("Rodent").set_long(8, c.wheel);
        f.pass();
        EXPECT_EQ(f.object("MOUS 1", "Button 4").value(), c.up) << c.wheel;
        EXPECT_EQ(f.object("MOUS 1", "Button 5").value(), c.down) << c.wheel;
    }
    // Selectors: button bytes 12..19, 20 wheel up, 21 wheel down.
    EXPECT_TRUE(mouse.matches(f.object("MOUS 1", "Button 2"), 13));
    EXPECT_TRUE(mouse.matches(f.object("MOUS 1", "Button 4"), 20));
    EXPECT_TRUE(mouse.matches(f.object("MOUS 1", "Button 5"), 21));
    EXPECT_FALSE(mouse.matches(f.object("MOUS 1", "Button 4"), 21));
    EXPECT_FALSE(mouse.matches(f.object("MOUS 1", "X Axis 1"), 12));
}

TEST(InputDevices, MouseMovementArrivesAsRelativeValue)
{
    FakeHubFixture f;
    f.back_end.devices.push_back(fake::mouse("Rodent", 1, 3, true));
    f.make_hub();
    f.back_end.device("Rodent").set_long(0, 100);
    f.back_end.device("Rodent").set_byte(12, 0x80);
    f.pass();
    EXPECT_FLOAT_EQ(f.object("MOUS 1", "X Axis 1").relative(), 0.01f);
    EXPECT_EQ(f.object("MOUS 1", "X Axis 1").value(), 0.0f);
    EXPECT_EQ(f.object("MOUS 1", "Y Axis 1").relative(), 0.0f);
    EXPECT_EQ(f.object("MOUS 1", "Button 1").value(), 1.0f);
    EXPECT_EQ(f.object("MOUS 1", "Button 2").value(), -1.0f);
}

TEST(InputDevices, JoystickSlidersAndHatsReadFromTheirStatePlaces)
{
    FakeHubFixture f;
    f.back_end.devices.push_back(fake::joystick(DI8DEVTYPE_JOYSTICK, "Stick", 1, 2, 2, 2));
    f.make_hub();
    EXPECT_EQ(f.object("JOYS 1", "Slider 1").offset(), 24u);
    EXPECT_EQ(f.object("JOYS 1", "Slider 2").offset(), 28u);
    EXPECT_EQ(f.object("JOYS 1", "Pov 1").offset(), 32u);
    EXPECT_EQ(f.object("JOYS 1", "Pov 2").offset(), 36u);
    EXPECT_EQ(f.object("JOYS 1", "Button 2").offset(), 49u);

    FakeDevice& stick = f.back_end.device("Stick");
    stick.set_long(0, -10000);
    stick.set_long(24, 5000);
    stick.set_long(28, -2500);
    stick.set_byte(49, 0x80);
    f.pass();
    EXPECT_FLOAT_EQ(f.object("JOYS 1", "X Axis 1").value(), -1.0f);
    EXPECT_FLOAT_EQ(f.object("JOYS 1", "Slider 1").value(), 0.5f);
    EXPECT_FLOAT_EQ(f.object("JOYS 1", "Slider 2").value(), -0.25f);
    EXPECT_EQ(f.object("JOYS 1", "Button 1").value(), -1.0f);
    EXPECT_EQ(f.object("JOYS 1", "Button 2").value(), 1.0f);
    EXPECT_FALSE(f.object("JOYS 1", "Button 2").has_relative());

    stick.set_long(24, 7500);
    f.pass();
    EXPECT_FLOAT_EQ(f.object("JOYS 1", "Slider 1").relative(), 0.25f);
}

TEST(InputDevices, HatDirectionsAreFractionsOfATurnFromNorth)
{
    FakeHubFixture f;
    f.back_end.devices.push_back(fake::joystick(DI8DEVTYPE_GAMEPAD, "Pad", 1, 0, 1, 0));
    f.make_hub();
    const std::pair<DWORD, float> cases[] = {
        {0xFFFFFFFFu, 0.0f}, {0x0000FFFFu, 0.0f}, {0, 0.0f}, {9000, 0.25f}, {18000, 0.5f}, {27000, 0.75f},
    };
    for (const auto& [word, value] : cases) {
        f.back_end.device("Pad").set_dword(32, word);
        f.pass();
        EXPECT_FLOAT_EQ(f.object("GMPD 1", "Pov 1").value(), value) << word;
    }
}

TEST(InputDevices, ObjectsWithoutAPlaceInTheStateAreNotListed)
{
    FakeHubFixture f;
    f.back_end.devices.push_back(fake::joystick(DI8DEVTYPE_JOYSTICK, "Stick", 1, 3, 5, 130));
    f.make_hub();
    InputDevice& stick = f.device("JOYS 1");
    int sliders = 0, povs = 0, buttons = 0;
    for (std::uint32_t i = 0; i < stick.object_count(); ++i) {
        const auto* object = stick.object(i);
        sliders += object->kind() == InputDevice::kSlider;
        povs += object->kind() == InputDevice::kPov;
        buttons += object->kind() == InputDevice::kButton;
        EXPECT_LE(object->offset() + (object->kind() == InputDevice::kButton ? 1u : 4u), sizeof(DIJOYSTATE2));
    }
    EXPECT_EQ(sliders, 2);
    EXPECT_EQ(povs, 4);
    EXPECT_EQ(buttons, 128);
    EXPECT_EQ(f.object("JOYS 1", "Button 128").offset(), 175u);
}

TEST(InputDevices, UnpluggedDeviceReadsAtRestAndComesBackWhenItCanBeAcquired)
{
    FakeHubFixture f;
    f.add_keyboard();
    f.make_hub();
    f.set_key("Keys", DIK_A, true);
    f.pass();
    ASSERT_EQ(f.object("KEBD 1", "A").value(), 1.0f);

    f.back_end.device("Keys").unplugged = true;
    f.pass();
    EXPECT_EQ(f.object("KEBD 1", "A").value(), -1.0f);
    EXPECT_FALSE(f.device("KEBD 1").is_acquired());
    f.pass();
    EXPECT_EQ(f.object("KEBD 1", "A").value(), -1.0f);

    f.back_end.device("Keys").unplugged = false;
    f.pass();
    EXPECT_TRUE(f.device("KEBD 1").is_acquired());
    EXPECT_EQ(f.object("KEBD 1", "A").value(), 1.0f);
}

TEST(InputDevices, OnePollFailureIsMendedByReacquiring)
{
    FakeHubFixture f;
    f.add_keyboard();
    f.make_hub();
    f.set_key("Keys", DIK_A, true);
    f.pass();
    f.back_end.device("Keys").failing_polls = {2};
    f.back_end.calls.clear();
    f.pass();
    EXPECT_EQ(f.back_end.call_texts("Keys"),
              (std::vector<std::string>{"Keys.Poll()", "Keys.SetCooperativeLevel(6)", "Keys.Acquire()", "Keys.Poll()",
                                        "Keys.GetDeviceState(256)"}));
    EXPECT_EQ(f.object("KEBD 1", "A").value(), 1.0f);
}

TEST(InputDevices, DeviceThatCannotBeCreatedKeepsItsNameAndReadsNothing)
{
    FakeHubFixture f;
    f.add_keyboard().create_fails = true;
    f.add_keyboard();
    f.make_hub();
    InputDevice& broken = f.device("KEBD 1");
    EXPECT_EQ(broken.object_count(), 0u);
    EXPECT_EQ(broken.di_device(), nullptr);
    f.pass();
    broken.acquire();
    EXPECT_FALSE(broken.is_acquired());
    EXPECT_EQ(f.device("KEBD 2").object_count(), 3u);
}

TEST(InputDevices, ExclusiveKeyboardTakesTheExclusiveLevelAtItsNextAcquire)
{
    FakeHubFixture f;
    f.add_keyboard();
    f.make_hub();
    InputDevice& keys = f.device("KEBD 1");
    keys.set_exclusive(true);
    f.back_end.calls.clear();
    keys.acquire();
    EXPECT_EQ(f.back_end.call_texts("Keys").front(), "Keys.SetCooperativeLevel(5)");
}

TEST(InputDevices, KindsAnswerTheirOwnTypeIds)
{
    FakeHubFixture f;
    f.add_keyboard();
    f.back_end.devices.push_back(fake::mouse("Rodent", 2, 1, false));
    f.back_end.devices.push_back(fake::joystick(DI8DEVTYPE_JOYSTICK, "Stick", 3, 0, 0, 0));
    f.back_end.devices.push_back(fake::joystick(DI8DEVTYPE_GAMEPAD, "Pad", 4, 0, 0, 0));
    f.back_end.devices.push_back(fake::joystick(DI8DEVTYPE_DRIVING, "Wheel", 5, 0, 0, 0));
    f.make_hub();
    const std::uint32_t ids[] = {Keyboard_IDev::type_id, Mouse_IDev::type_id, Joystick_IDev::type_id,
                                 Gamepad_IDev::type_id, SteeringWheel_IDev::type_id};
    const auto& devices = f.hub->devices();
    for (std::size_t d = 0; d < 5; ++d) {
        EXPECT_TRUE(devices[d]->is_a(InputDevice::type_id));
        EXPECT_EQ(devices[d]->device_kind(), static_cast<std::int32_t>(d + 1));
        for (std::size_t k = 0; k < 5; ++k) EXPECT_EQ(devices[d]->is_a(ids[k]), d == k) << d << " " << k;
    }
}

TEST(InputHubAcquisition, ReleasedMouseIsReadAtRestButNeverAcquiredByUpdate)
{
    FakeHubFixture f;
    f.add_keyboard();
    f.back_end.devices.push_back(fake::mouse("Rodent", 2, 2, false));
    f.make_hub();
    auto& button = f.control("Fire", I_VirtualDevice::kButton);
    ASSERT_TRUE(button.add_binding(InputDevice::kMouse, InputDevice::kButton, 12, false));
    f.hub->set_mouse_released(true);
    f.back_end.device("Rodent").set_long(0, 500);
    f.back_end.device("Rodent").set_byte(12, 0x80);
    f.back_end.calls.clear();
    f.pass();
    f.pass();
    const auto mouse_calls = f.back_end.call_texts("Rodent");
    EXPECT_EQ(std::count(mouse_calls.begin(), mouse_calls.end(), "Rodent.Acquire()"), 0);
    EXPECT_FALSE(f.device("MOUS 1").is_acquired());
    EXPECT_EQ(f.object("MOUS 1", "X Axis 1").relative(), 0.0f);
    EXPECT_EQ(f.object("MOUS 1", "Button 1").value(), -1.0f);
    EXPECT_TRUE(f.device("KEBD 1").is_acquired());

    f.hub->reacquire();
    EXPECT_FALSE(f.device("MOUS 1").is_acquired());
    f.hub->acquire_all();
    EXPECT_TRUE(f.device("MOUS 1").is_acquired());
    f.pass();
    EXPECT_EQ(f.object("MOUS 1", "Button 1").value(), 1.0f);

    f.hub->set_mouse_released(false);
    f.hub->unacquire_all();
    EXPECT_FALSE(f.device("MOUS 1").is_acquired());
    f.hub->reacquire();
    EXPECT_TRUE(f.device("MOUS 1").is_acquired());
}

TEST(InputHubAcquisition, AcquireAllTakesOnlyDevicesWithBindings)
{
    FakeHubFixture f;
    f.add_keyboard();
    f.add_keyboard();
    f.make_hub();
    auto& jump = f.control("Jump", I_VirtualDevice::kButton);
    f.hub->attach_object(&jump, &f.object("KEBD 2", "SPACE"), &f.device("KEBD 2"), false);
    f.hub->acquire_all();
    EXPECT_FALSE(f.device("KEBD 1").is_acquired());
    EXPECT_TRUE(f.device("KEBD 2").is_acquired());
    EXPECT_TRUE(f.device("KEBD 2").is_enabled());
}

}  // namespace
}  // namespace qrn::testing
