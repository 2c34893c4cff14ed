#include "engine/input/input_device_kinds.h"

#include <algorithm>
#include <cstring>

namespace qrn {

using namespace dinput8;

namespace {

// A signed 32-bit word of a state buffer; 0 outside it.
LONG long_at(const void* state, std::size_t size, std::uint32_t offset)
{
    LONG value = 0;
    if (std::size_t{offset} + sizeof value <= size) std::memcpy(&value, static_cast<const BYTE*>(state) + offset, sizeof value);
    return value;
}

BYTE byte_at(const void* state, std::size_t size, std::uint32_t offset)
{
    return offset < size ? static_cast<const BYTE*>(state)[offset] : 0;
}

}  // namespace

Keyboard_IDev::Keyboard_IDev(HWND window, IDirectInput8A* direct_input, const DIDEVICEINSTANCEA& instance)
    : InputDevice(window, direct_input, instance)
{
    open(kKeyboard, DISCL_NONEXCLUSIVE | DISCL_FOREGROUND, c_dfDIKeyboard, false, state_, sizeof state_);
}

void Keyboard_IDev::refresh_objects()
{
    for (const auto& object : objects_) {
        if (object->kind() != kKey) continue;
        const bool down = byte_at(state_, sizeof state_, object->offset()) != 0;
        object->set(down ? 1.0f : -1.0f, down ? 2.0f : 0.0f);
    }
}

void Keyboard_IDev::acquire()
{
    if (!di_device()) return;
    di_device()->SetCooperativeLevel(window_, exclusive() ? DISCL_EXCLUSIVE | DISCL_FOREGROUND
                                                          : DISCL_NONEXCLUSIVE | DISCL_FOREGROUND);
    InputDevice::acquire();
}

bool Keyboard_IDev::matches(const DeviceObject& object, std::int32_t selector) const
{
    return selector >= 0 && object.offset() == static_cast<std::uint32_t>(selector);
}

Mouse_IDev::Mouse_IDev(HWND window, IDirectInput8A* direct_input, const DIDEVICEINSTANCEA& instance)
    : InputDevice(window, direct_input, instance)
{
    open(kMouse, DISCL_EXCLUSIVE | DISCL_FOREGROUND, c_dfDIMouse2, false, &state_, sizeof state_);
    if (!di_device()) return;
    make_wheel_buttons();
    set_axis_mode(DIPROPAXISMODE_REL);
}

void Mouse_IDev::make_wheel_buttons()
{
    const auto wheel = std::find_if(objects_.begin(), objects_.end(),
                                    [](const auto& object) { return object->kind() == kZAxis; });
    if (wheel == objects_.end()) return;
    wheel_axis_ = std::move(*wheel);
    objects_.erase(wheel);
    DIDEVICEOBJECTINSTANCEA instance;
    instance.guidType = GUID_Button;
    instance.dwOfs = wheel_axis_->enumerated_offset();
    instance.dwType = wheel_axis_->type();
    for (DeviceObject** button : {&wheel_up_, &wheel_down_}) {
        auto object = std::make_unique<DeviceObject>(this, instance);
        object->kind_ = kButton;
        object->name_ = name_button(instance.tszName);
        *button = object.get();
        objects_.push_back(std::move(object));
    }
}

void Mouse_IDev::refresh_objects()
{
    const LONG wheel = wheel_axis_ ? long_at(&state_, sizeof state_, wheel_axis_->offset()) : 0;
    for (const auto& object : objects_) {
        const std::int32_t kind = object->kind();
        if (kind == kXAxis || kind == kYAxis) {
            object->set(0.0f, static_cast<float>(long_at(&state_, sizeof state_, object->offset())) * 0.0001f);
        } else if (kind == kButton) {
            bool down;
            if (object.get() == wheel_up_) {
                down = wheel > 0;
            } else if (object.get() == wheel_down_) {
                down = wheel < 0;
            } else {
                down = (byte_at(&state_, sizeof state_, object->offset()) & 0x80) != 0;
            }
            object->set(down ? 1.0f : -1.0f, down ? 2.0f : 0.0f);
        }
    }
}

bool Mouse_IDev::matches(const DeviceObject& object, std::int32_t selector) const
{
    if (object.kind() != kButton) return false;
    if (selector >= 12 && selector <= 19) return object.offset() == static_cast<std::uint32_t>(selector);
    if (selector == 20) return &object == wheel_up_;
    if (selector == 21) return &object == wheel_down_;
    return false;
}

Joystick_IDev::Joystick_IDev(HWND window, IDirectInput8A* direct_input, const DIDEVICEINSTANCEA& instance)
    : Joystick_IDev(window, direct_input, instance, kJoystick)
{
}

Joystick_IDev::Joystick_IDev(HWND window, IDirectInput8A* direct_input, const DIDEVICEINSTANCEA& instance,
                             std::int32_t kind)
    : InputDevice(window, direct_input, instance)
{
    open(kind, DISCL_EXCLUSIVE | DISCL_FOREGROUND, c_dfDIJoystick2, kind == kGamepad, &state_, sizeof state_);
    if (!di_device()) return;
    if (kind != kGamepad) set_axis_mode(DIPROPAXISMODE_ABS);
    assign_offsets();
    list_effects();
}

void Joystick_IDev::assign_offsets()
{
    std::uint32_t sliders = 0, povs = 0, buttons = 0;
    std::erase_if(objects_, [&](const std::unique_ptr<DeviceObject>& object) {
        switch (object->kind()) {
        case kXAxis:
        case kYAxis:
        case kZAxis:
        case kXRotation:
        case kYRotation:
        case kZRotation:
            object->offset_ = 4 * static_cast<std::uint32_t>(object->kind());
            return false;
        case kSlider:
            object->offset_ = 24 + 4 * sliders;
            return ++sliders > 2;
        case kPov:
            object->offset_ = 32 + 4 * povs;
            return ++povs > 4;
        case kButton:
            object->offset_ = 48 + buttons;
            return ++buttons > 128;
        default:
            return false;
        }
    });
}

void Joystick_IDev::refresh_objects()
{
    for (const auto& object : objects_) {
        const std::int32_t kind = object->kind();
        if (kind <= kSlider) {
            const float now = static_cast<float>(long_at(&state_, sizeof state_, object->offset())) * 0.0001f;
            object->set(now, now - object->value());
        } else if (kind == kButton) {
            object->value_ = (byte_at(&state_, sizeof state_, object->offset()) & 0x80) != 0 ? 1.0f : -1.0f;
        } else if (kind == kPov) {
            const auto word = static_cast<std::uint32_t>(long_at(&state_, sizeof state_, object->offset()));
            object->value_ = (word & 0xFFFF) == 0xFFFF ? 0.0f : static_cast<float>(word) * (1.0f / 36000.0f);
        }
    }
}

Gamepad_IDev::Gamepad_IDev(HWND window, IDirectInput8A* direct_input, const DIDEVICEINSTANCEA& instance)
    : Joystick_IDev(window, direct_input, instance, kGamepad)
{
}

SteeringWheel_IDev::SteeringWheel_IDev(HWND window, IDirectInput8A* direct_input, const DIDEVICEINSTANCEA& instance)
    : Joystick_IDev(window, direct_input, instance, kSteeringWheel)
{
}

}  // namespace qrn
