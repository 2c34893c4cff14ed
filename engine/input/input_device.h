#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/rtti.h"
#include "platform/dinput8/dinput8.h"

namespace qrn {

// One DirectInput device: it creates the device, sets its data format and
// cooperative level, turns its objects (axes, sliders, buttons, keys, POV hats) into
// named device objects, lists the force-feedback effects it supports, and on every
// read turns the device's state into one value per object on a common scale:
// buttons and keys +1 down and -1 up, absolute axes -1..1, POV hats the fraction of
// a turn clockwise from north (0 when centred), mouse axes 0 with the movement in the
// relative value. The hub makes one per listed device and names it (KEBD 1).
//
// Failures are not reported: a device DirectInput cannot create has no objects and
// reads at rest; one that cannot be acquired (lost, unplugged, not in the
// foreground) reads at rest until an acquire succeeds.
class InputDevice : public RTTI {
public:
    static constexpr std::uint32_t type_id = 0x561470D3;

    enum ObjectKind : std::int32_t {
        kXAxis = 0,
        kYAxis = 1,
        kZAxis = 2,
        kXRotation = 3,
        kYRotation = 4,
        kZRotation = 5,
        kSlider = 6,
        kButton = 7,
        kKey = 8,
        kPov = 9,
        kOtherObject = 10,
    };
    enum DeviceKind : std::int32_t { kKeyboard = 1, kMouse = 2, kJoystick = 3, kGamepad = 4, kSteeringWheel = 5 };

    // One axis, button, key or hat of a device, with its value of the last read.
    class DeviceObject {
    public:
        DeviceObject(InputDevice* device, const dinput8::DIDEVICEOBJECTINSTANCEA& instance);

        InputDevice* device() const noexcept { return device_; }
        std::int32_t kind() const noexcept { return kind_; }
        const std::string& name() const noexcept { return name_; }
        std::uint32_t offset() const noexcept { return offset_; }
        float value() const noexcept { return value_; }
        float relative() const noexcept { return relative_; }
        bool has_relative() const noexcept { return has_relative_; }
        std::int32_t binding_count() const noexcept { return binding_count_; }
        std::int32_t instance_number() const noexcept { return instance_number_; }
        std::int32_t type_byte() const noexcept { return type_byte_; }
        // The DirectInput object type: the identifier of force-feedback axes and triggers.
        std::uint32_t type() const noexcept { return type_; }
        std::uint32_t enumerated_offset() const noexcept { return enumerated_offset_; }
        bool actuator() const noexcept { return actuator_; }
        bool effect_trigger() const noexcept { return effect_trigger_; }

        void add_binding_ref() noexcept { ++binding_count_; }
        void remove_binding_ref() noexcept { --binding_count_; }

    private:
        friend class InputDevice;
        friend class Keyboard_IDev;
        friend class Mouse_IDev;
        friend class Joystick_IDev;

        void set(float value, float relative) noexcept
        {
            value_ = value;
            relative_ = relative;
            has_relative_ = true;
        }

        InputDevice* device_;
        std::int32_t kind_ = kOtherObject;
        std::string name_;
        std::uint32_t offset_ = 0;
        float value_ = 0.0f;
        float relative_ = 0.0f;
        std::int32_t binding_count_ = 0;
        std::int32_t instance_number_ = 0;
        std::int32_t type_byte_ = 0;
        std::uint32_t type_ = 0;
        std::uint32_t enumerated_offset_ = 0;
        bool actuator_ = false;
        bool effect_trigger_ = false;
        bool has_relative_ = false;
    };

    class EffectInfo;
    class Effect;

    ~InputDevice() override;
    InputDevice(const InputDevice&) = delete;
    InputDevice& operator=(const InputDevice&) = delete;

    bool is_a(std::uint32_t id) const override { return id == type_id; }

    // Sets every object's value from the state buffer.
    virtual void refresh_objects() = 0;
    // Polls (re-acquiring once when the poll fails), reads the state and refreshes the
    // objects; a device that is not acquired afterwards reads at rest.
    virtual void read();
    // acquired = Acquire answered DI_OK or S_FALSE.
    virtual void acquire();
    virtual void unacquire();
    virtual bool is_acquired() const { return acquired_; }
    virtual std::uint32_t object_count() const { return static_cast<std::uint32_t>(objects_.size()); }
    // Null when index is not below the count. Owned by the device.
    virtual DeviceObject* object(std::uint32_t index) const;
    // Whether the object answers to the selector (a key code, a mouse button byte).
    virtual bool matches(const DeviceObject& object, std::int32_t selector) const;
    // True while at least one binding reads an object of this device.
    virtual bool is_enabled() const { return binding_count_ != 0; }

    // Object names: each counts its kind on this device ("Button 3").
    virtual std::string name_x_axis(const char* directinput_name);
    virtual std::string name_y_axis(const char* directinput_name);
    virtual std::string name_z_axis(const char* directinput_name);
    virtual std::string name_rx_axis(const char* directinput_name);
    virtual std::string name_ry_axis(const char* directinput_name);
    virtual std::string name_rz_axis(const char* directinput_name);
    virtual std::string name_slider(const char* directinput_name);
    virtual std::string name_button(const char* directinput_name);
    virtual std::string name_key(const char* directinput_name);
    virtual std::string name_pov(const char* directinput_name);

    virtual void add_binding_ref() { ++binding_count_; }
    virtual void remove_binding_ref() { --binding_count_; }

    const std::string& product_name() const noexcept { return product_name_; }
    const std::string& short_name() const noexcept { return short_name_; }
    void set_short_name(std::string name) { short_name_ = std::move(name); }
    std::int32_t device_kind() const noexcept { return device_kind_; }
    const dinput8::GUID& instance_guid() const noexcept { return instance_.guidInstance; }
    std::int32_t binding_count() const noexcept { return binding_count_; }
    // Keyboards only: the cooperative level of the next acquire (exclusive while the
    // menus wait for a key to bind).
    bool exclusive() const noexcept { return exclusive_; }
    void set_exclusive(bool exclusive) noexcept { exclusive_ = exclusive; }
    // The DirectInput device, or null when it could not be created.
    dinput8::IDirectInputDevice8A* di_device() const noexcept { return di_device_; }
    const std::vector<std::unique_ptr<EffectInfo>>& effect_infos() const noexcept { return effect_infos_; }

protected:
    // The common part of construction; the kinds then call open().
    InputDevice(dinput8::HWND window, dinput8::IDirectInput8A* direct_input,
                const dinput8::DIDEVICEINSTANCEA& instance);

    // Creates the device, sets its cooperative level (flags) and data format, the
    // whole-device axis mode when absolute_first is set, and lists its objects.
    void open(std::int32_t kind, dinput8::DWORD cooperative_flags, const dinput8::DIDATAFORMAT& format,
              bool absolute_first, void* state, std::size_t state_size);
    void set_axis_mode(dinput8::DWORD mode);
    void list_effects();

    dinput8::HWND window_;
    std::vector<std::unique_ptr<DeviceObject>> objects_;

private:
    static dinput8::BOOL on_object_found(const dinput8::DIDEVICEOBJECTINSTANCEA* instance, void* context);
    static dinput8::BOOL on_effect_found(const dinput8::DIEFFECTINFOA* info, void* context);
    std::string count_name(const char* prefix, std::int32_t& counter);

    dinput8::IDirectInput8A* direct_input_;
    dinput8::IDirectInputDevice8A* di_device_ = nullptr;
    dinput8::DIDEVICEINSTANCEA instance_;
    bool acquired_ = false;
    std::vector<std::unique_ptr<EffectInfo>> effect_infos_;
    std::string product_name_;
    std::string short_name_;
    std::int32_t binding_count_ = 0;
    std::int32_t device_kind_ = 0;
    bool exclusive_ = false;
    void* state_ = nullptr;  // the kind's state buffer
    std::size_t state_size_ = 0;
    std::int32_t x_axes_ = 0, y_axes_ = 0, z_axes_ = 0, x_rotations_ = 0, y_rotations_ = 0, z_rotations_ = 0;
    std::int32_t sliders_ = 0, buttons_ = 0, keys_ = 0, povs_ = 0;
};

// The name of a DirectInput key code without its DIK_ prefix ("ESCAPE", "LMENU");
// " " for a code without a name.
std::string key_name(std::uint32_t key_code);

}  // namespace qrn
