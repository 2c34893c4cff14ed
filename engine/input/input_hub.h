#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/rtti.h"
#include "engine/core/singleton.h"
#include "engine/input/input_device.h"
#include "platform/dinput8/dinput8.h"

namespace qrn {

// The one object through which the program reads its input. It opens DirectInput
// once, makes a device for every keyboard, mouse, joystick, gamepad and steering
// wheel listed then (named by kind and number: KEBD 1, MOUS 1, JOYS 2), owns the
// named controls that the game and scripts query and the bindings that connect
// them to device objects. update, once per main-loop pass, reads every device and
// lets every control compute its new state. Main thread only.
class InputHub final : public Singleton<InputHub>, public RTTI {
public:
    static constexpr std::uint32_t type_id = 0x5DC23A12;

    class VirtualDevice;
    class Binding;

    // Makes the DirectInput interface: DirectInput8Create, or a fake back end's.
    using DirectInputFactory = std::function<dinput8::HRESULT(dinput8::HINSTANCE, dinput8::DWORD,
                                                              const dinput8::GUID&, void**, dinput8::IUnknown*)>;

    // Registers the hub as the instance and lists the devices. Throws
    // std::runtime_error("Could not connect to Direct Input") when DirectInput cannot
    // be opened, and AssertionException when a hub exists already.
    InputHub(const dinput8::GUID& application_guid, std::string title, dinput8::HWND window,
             DirectInputFactory factory = dinput8::DirectInput8Create);
    ~InputHub() override;

    bool is_a(std::uint32_t id) const override { return id == type_id; }

    // Changes whenever a hub is made or destroyed: whoever keeps pointers to a
    // hub's controls compares it to know that they still belong to the live hub.
    static std::uint64_t lifetime_stamp() noexcept { return lifetime_stamp_; }

    // The index of the first control made with that exact name, or -1.
    std::int32_t find_virtual_device(const std::string& name) const;
    // Makes a control (type 0 axis, 1 button, 2 pov) and answers its index. A second
    // control of a name is made too; lookups keep finding the first.
    std::int32_t create_virtual_device(const std::string& name, std::int32_t type, std::int32_t tag);
    // The control at index, or null when index is out of range. Owned by the hub.
    VirtualDevice* virtual_device(std::int32_t index) const;
    // Binds the device object to the control, unchecked (the front end binds what the
    // player pressed).
    void attach_object(VirtualDevice* control, InputDevice::DeviceObject* object, InputDevice* device, bool invert);

    // Writes every control that has bindings and is saved to the bindings file, in a
    // temporary file renamed into place; writes nothing and reports nothing when the
    // file cannot be made.
    void save_bindings(const std::string& file_name) const;
    // Replaces every control and binding by those of the file. A missing file changes
    // nothing; a document the mark-up reader rejects throws its parse error and also
    // changes nothing. Bindings to devices or objects that do not exist are dropped.
    void load_bindings(const std::string& file_name);

    // Releases the mouse (unacquires every mouse) or takes it back (acquires).
    void set_mouse_released(bool released);
    bool mouse_released() const noexcept { return mouse_released_; }
    // Acquires every device, except mice while the mouse is released.
    void reacquire();
    void unacquire_all();
    // Acquires every device that has a binding, mice too.
    void acquire_all();

    // The per-pass update: reads every device (acquiring those that are not,
    // except a released mouse), applies every binding and updates every control
    // with the seconds since the hub's first update.
    void update();

    const std::vector<std::unique_ptr<InputDevice>>& devices() const noexcept { return devices_; }
    std::size_t control_count() const noexcept { return controls_.size(); }
    // Every binding of every control, in the order they are applied.
    const std::vector<std::unique_ptr<Binding>>& bindings() const noexcept { return bindings_; }

    // Makes a binding and appends it to the list (the controls' add_binding).
    Binding* add_binding(VirtualDevice* control, InputDevice::DeviceObject* object, InputDevice* device, bool invert);
    // Deletes the first binding of that control, object and device; false when none.
    bool remove_binding(const VirtualDevice* control, const InputDevice::DeviceObject* object,
                        const InputDevice* device);

private:
    static dinput8::BOOL on_device_found(const dinput8::DIDEVICEINSTANCEA* instance, void* context);
    void remove_everything();

    static inline std::uint64_t lifetime_stamp_ = 0;

    dinput8::HWND window_;
    dinput8::IDirectInput8A* direct_input_ = nullptr;
    std::map<std::string, std::int32_t> control_index_;
    std::vector<std::unique_ptr<VirtualDevice>> controls_;
    std::vector<std::unique_ptr<InputDevice>> devices_;
    std::vector<std::unique_ptr<Binding>> bindings_;
    std::string title_;
    dinput8::GUID application_guid_;
    std::int32_t keyboards_ = 0, mice_ = 0, joysticks_ = 0, gamepads_ = 0, steering_wheels_ = 0;
    bool mouse_released_ = false;
    // The counter reading of the first update: the hub's time starts there.
    bool started_ = false;
    std::int64_t start_count_ = 0;
};

}  // namespace qrn
