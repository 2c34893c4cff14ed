#include "engine/input/input_hub.h"

#include <algorithm>
#include <stdexcept>

#include "engine/input/input_device_kinds.h"
#include "engine/input/virtual_device.h"
#include "platform/win32/performance_counter.h"

namespace qrn {

using namespace dinput8;

namespace {

// Read once: the counter's frequency does not change while the program runs.
std::int64_t counter_frequency()
{
    static const std::int64_t frequency = [] {
        std::int64_t value = 1;
        win32::QueryPerformanceFrequency(&value);
        return value > 0 ? value : 1;
    }();
    return frequency;
}

}  // namespace

InputHub::InputHub(const GUID& application_guid, std::string title, HWND window, DirectInputFactory factory)
    : window_(window), title_(std::move(title)), application_guid_(application_guid)
{
    ++lifetime_stamp_;
    counter_frequency();
    void* made = nullptr;
    if (!factory || FAILED(factory(nullptr, DIRECTINPUT_VERSION, IID_IDirectInput8A, &made, nullptr)) || !made) {
        throw std::runtime_error("Could not connect to Direct Input");
    }
    direct_input_ = static_cast<IDirectInput8A*>(made);
    direct_input_->EnumDevices(DI8DEVCLASS_ALL, on_device_found, this, DIEDFL_ALLDEVICES);
}

InputHub::~InputHub()
{
    ++lifetime_stamp_;
    bindings_.clear();  // each leaves its control's list and its object's and device's counts
    for (const auto& device : devices_) device->unacquire();
    controls_.clear();
    devices_.clear();
    if (direct_input_) direct_input_->Release();
}

BOOL InputHub::on_device_found(const DIDEVICEINSTANCEA* instance, void* context)
{
    auto* hub = static_cast<InputHub*>(context);
    std::unique_ptr<InputDevice> device;
    std::string tag;
    std::int32_t* counter = nullptr;
    switch (GET_DIDEVICE_TYPE(instance->dwDevType)) {
    case DI8DEVTYPE_MOUSE:
        device = std::make_unique<Mouse_IDev>(hub->window_, hub->direct_input_, *instance);
        tag = "MOUS ", counter = &hub->mice_;
        break;
    case DI8DEVTYPE_KEYBOARD:
        device = std::make_unique<Keyboard_IDev>(hub->window_, hub->direct_input_, *instance);
        tag = "KEBD ", counter = &hub->keyboards_;
        break;
    case DI8DEVTYPE_JOYSTICK:
        device = std::make_unique<Joystick_IDev>(hub->window_, hub->direct_input_, *instance);
        tag = "JOYS ", counter = &hub->joysticks_;
        break;
    case DI8DEVTYPE_GAMEPAD:
        device = std::make_unique<Gamepad_IDev>(hub->window_, hub->direct_input_, *instance);
        tag = "GMPD ", counter = &hub->gamepads_;
        break;
    case DI8DEVTYPE_DRIVING:
        device = std::make_unique<SteeringWheel_IDev>(hub->window_, hub->direct_input_, *instance);
        tag = "SWHL ", counter = &hub->steering_wheels_;
        break;
    default:
        return DIENUM_CONTINUE;
    }
    device->set_short_name(tag + std::to_string(++*counter));
    hub->devices_.push_back(std::move(device));
    return DIENUM_CONTINUE;
}

std::int32_t InputHub::find_virtual_device(const std::string& name) const
{
    const auto found = control_index_.find(name);
    return found == control_index_.end() ? -1 : found->second;
}

std::int32_t InputHub::create_virtual_device(const std::string& name, std::int32_t type, std::int32_t tag)
{
    const auto index = static_cast<std::int32_t>(controls_.size());
    controls_.push_back(std::make_unique<VirtualDevice>(this, name, type, tag));
    control_index_.emplace(name, index);  // keeps the first control of a name
    return index;
}

InputHub::VirtualDevice* InputHub::virtual_device(std::int32_t index) const
{
    if (index < 0 || static_cast<std::size_t>(index) >= controls_.size()) return nullptr;
    return controls_[static_cast<std::size_t>(index)].get();
}

void InputHub::attach_object(VirtualDevice* control, InputDevice::DeviceObject* object, InputDevice* device,
                             bool invert)
{
    add_binding(control, object, device, invert);
}

InputHub::Binding* InputHub::add_binding(VirtualDevice* control, InputDevice::DeviceObject* object,
                                         InputDevice* device, bool invert)
{
    auto binding = std::make_unique<Binding>(control, object, device);
    binding->set_invert(invert);
    bindings_.push_back(std::move(binding));
    return bindings_.back().get();
}

bool InputHub::remove_binding(const VirtualDevice* control, const InputDevice::DeviceObject* object,
                              const InputDevice* device)
{
    const auto found = std::find_if(bindings_.begin(), bindings_.end(), [&](const auto& binding) {
        return binding->control() == control && binding->object() == object && binding->device() == device;
    });
    if (found == bindings_.end()) return false;
    bindings_.erase(found);
    return true;
}

void InputHub::remove_everything()
{
    bindings_.clear();
    controls_.clear();
    control_index_.clear();
}

void InputHub::set_mouse_released(bool released)
{
    mouse_released_ = released;
    for (const auto& device : devices_) {
        if (!device->is_a(Mouse_IDev::type_id)) continue;
        if (released) {
            device->unacquire();
        } else {
            device->acquire();
        }
    }
}

void InputHub::reacquire()
{
    for (const auto& device : devices_) {
        if (mouse_released_ && device->is_a(Mouse_IDev::type_id)) continue;
        device->acquire();
    }
}

void InputHub::unacquire_all()
{
    for (const auto& device : devices_) device->unacquire();
}

void InputHub::acquire_all()
{
    for (const auto& device : devices_) {
        if (device->is_enabled()) device->acquire();
    }
}

void InputHub::update()
{
    for (const auto& device : devices_) {
        if (!device->is_acquired() && !(mouse_released_ && device->is_a(Mouse_IDev::type_id))) device->acquire();
        device->read();
    }
    std::int64_t now = 0;
    win32::QueryPerformanceCounter(&now);
    if (!started_) {
        started_ = true;
        start_count_ = now;
    }
    const auto t = static_cast<float>(static_cast<double>(now - start_count_) / static_cast<double>(counter_frequency()));
    for (const auto& binding : bindings_) binding->apply();
    for (const auto& control : controls_) control->update(t);
}

}  // namespace qrn
