#pragma once

#include "engine/input/input_device.h"

namespace qrn {

// The keyboard: one key object per named key code, 256 state bytes.
class Keyboard_IDev final : public InputDevice {
public:
    static constexpr std::uint32_t type_id = 0x7EF76EB0;

    Keyboard_IDev(dinput8::HWND window, dinput8::IDirectInput8A* direct_input,
                  const dinput8::DIDEVICEINSTANCEA& instance);

    bool is_a(std::uint32_t id) const override { return id == type_id || InputDevice::is_a(id); }
    void refresh_objects() override;
    // Sets the cooperative level that exclusive() selects, then acquires.
    void acquire() override;
    // The key whose code is the selector.
    bool matches(const DeviceObject& object, std::int32_t selector) const override;

private:
    dinput8::BYTE state_[256] = {};
};

// The mouse: X and Y axes with the movement in their relative values, its buttons,
// and its wheel turned into two buttons (up, then down) after the others.
class Mouse_IDev final : public InputDevice {
public:
    static constexpr std::uint32_t type_id = 0x3023364A;

    Mouse_IDev(dinput8::HWND window, dinput8::IDirectInput8A* direct_input,
               const dinput8::DIDEVICEINSTANCEA& instance);

    bool is_a(std::uint32_t id) const override { return id == type_id || InputDevice::is_a(id); }
    void refresh_objects() override;
    // Selectors 12..19 are the button bytes, 20 the wheel going up, 21 going down.
    bool matches(const DeviceObject& object, std::int32_t selector) const override;

private:
    void make_wheel_buttons();

    dinput8::DIMOUSESTATE2 state_;
    std::unique_ptr<DeviceObject> wheel_axis_;
    DeviceObject* wheel_up_ = nullptr;
    DeviceObject* wheel_down_ = nullptr;
};

// Joysticks, and the base of gamepads and steering wheels: axes and sliders
// -10000..10000 read as -1..1, buttons, POV hats, force-feedback effects.
class Joystick_IDev : public InputDevice {
public:
    static constexpr std::uint32_t type_id = 0x7A3C0E2D;

    Joystick_IDev(dinput8::HWND window, dinput8::IDirectInput8A* direct_input,
                  const dinput8::DIDEVICEINSTANCEA& instance);

    bool is_a(std::uint32_t id) const override { return id == type_id || InputDevice::is_a(id); }
    void refresh_objects() override;

protected:
    Joystick_IDev(dinput8::HWND window, dinput8::IDirectInput8A* direct_input,
                  const dinput8::DIDEVICEINSTANCEA& instance, std::int32_t kind);

private:
    // Moves every object's offset to its place in DIJOYSTATE2; objects that have no
    // place there (a third slider, a fifth hat, a 129th button) are dropped.
    void assign_offsets();

    dinput8::DIJOYSTATE2 state_;
};

class Gamepad_IDev final : public Joystick_IDev {
public:
    static constexpr std::uint32_t type_id = 0x2EFD12FB;

    Gamepad_IDev(dinput8::HWND window, dinput8::IDirectInput8A* direct_input,
                 const dinput8::DIDEVICEINSTANCEA& instance);

    bool is_a(std::uint32_t id) const override { return id == type_id || InputDevice::is_a(id); }
};

class SteeringWheel_IDev final : public Joystick_IDev {
public:
    static constexpr std::uint32_t type_id = 0x41434003;

    SteeringWheel_IDev(dinput8::HWND window, dinput8::IDirectInput8A* direct_input,
                       const dinput8::DIDEVICEINSTANCEA& instance);

    bool is_a(std::uint32_t id) const override { return id == type_id || InputDevice::is_a(id); }
};

}  // namespace qrn
