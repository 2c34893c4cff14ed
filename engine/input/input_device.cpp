#include "engine/input/input_device.h"

#include <cstring>

#include "engine/input/force_effect.h"

namespace qrn {

using namespace dinput8;

std::string key_name(std::uint32_t key_code)
{
    const char* name = key_code_name(key_code);
    return name ? name : " ";
}

InputDevice::DeviceObject::DeviceObject(InputDevice* device, const DIDEVICEOBJECTINSTANCEA& instance)
    : device_(device),
      name_(instance.tszName, strnlen(instance.tszName, sizeof instance.tszName)),
      offset_(instance.dwOfs),
      instance_number_(static_cast<std::int32_t>(DIDFT_GETINSTANCE(instance.dwType))),
      type_byte_(static_cast<std::int32_t>(instance.dwType & 0xFF)),
      type_(instance.dwType),
      enumerated_offset_(instance.dwOfs),
      actuator_((instance.dwFlags & DIDOI_FFACTUATOR) != 0),
      effect_trigger_((instance.dwFlags & DIDOI_FFEFFECTTRIGGER) != 0)
{
}

InputDevice::InputDevice(HWND window, IDirectInput8A* direct_input, const DIDEVICEINSTANCEA& instance)
    : window_(window),
      direct_input_(direct_input),
      instance_(instance),
      product_name_(instance.tszProductName, strnlen(instance.tszProductName, sizeof instance.tszProductName))
{
    direct_input_->AddRef();
}

InputDevice::~InputDevice()
{
    if (acquired_ && di_device_) di_device_->Unacquire();
    if (di_device_) di_device_->Release();
    direct_input_->Release();
}

void InputDevice::open(std::int32_t kind, DWORD cooperative_flags, const DIDATAFORMAT& format, bool absolute_first,
                       void* state, std::size_t state_size)
{
    device_kind_ = kind;
    state_ = state;
    state_size_ = state_size;
    if (FAILED(direct_input_->CreateDevice(instance_.guidInstance, &di_device_, nullptr))) di_device_ = nullptr;
    if (!di_device_) return;
    di_device_->SetCooperativeLevel(window_, cooperative_flags);
    di_device_->SetDataFormat(&format);
    if (absolute_first) set_axis_mode(DIPROPAXISMODE_ABS);
    std::memset(state_, 0, state_size_);
    di_device_->EnumObjects(on_object_found, this, DIDFT_ALL);
}

void InputDevice::set_axis_mode(DWORD mode)
{
    if (!di_device_) return;
    DIPROPDWORD property;
    property.diph.dwObj = 0;
    property.diph.dwHow = DIPH_DEVICE;
    property.dwData = mode;
    di_device_->SetProperty(DIPROP_AXISMODE, &property.diph);
}

void InputDevice::list_effects()
{
    if (di_device_) di_device_->EnumEffects(on_effect_found, this, DIEFT_ALL);
}

BOOL InputDevice::on_object_found(const DIDEVICEOBJECTINSTANCEA* instance, void* context)
{
    auto* device = static_cast<InputDevice*>(context);
    const GUID& type = instance->guidType;
    if (type == GUID_Unknown) return DIENUM_CONTINUE;
    auto object = std::make_unique<DeviceObject>(device, *instance);
    struct AxisKind {
        const GUID* guid;
        std::int32_t kind;
        std::string (InputDevice::*name)(const char*);
    };
    static const AxisKind kinds[] = {
        {&GUID_XAxis, kXAxis, &InputDevice::name_x_axis},     {&GUID_YAxis, kYAxis, &InputDevice::name_y_axis},
        {&GUID_ZAxis, kZAxis, &InputDevice::name_z_axis},     {&GUID_RxAxis, kXRotation, &InputDevice::name_rx_axis},
        {&GUID_RyAxis, kYRotation, &InputDevice::name_ry_axis}, {&GUID_RzAxis, kZRotation, &InputDevice::name_rz_axis},
        {&GUID_Slider, kSlider, &InputDevice::name_slider},   {&GUID_Button, kButton, &InputDevice::name_button},
        {&GUID_Key, kKey, &InputDevice::name_key},            {&GUID_POV, kPov, &InputDevice::name_pov},
    };
    for (const AxisKind& entry : kinds) {
        if (!(*entry.guid == type)) continue;
        object->kind_ = entry.kind;
        if (entry.kind <= kSlider && device->device_kind_ != kMouse) {
            DIPROPRANGE range;
            range.diph.dwObj = 0;
            range.diph.dwHow = DIPH_DEVICE;
            range.lMin = -10000;
            range.lMax = 10000;
            device->di_device_->SetProperty(DIPROP_RANGE, &range.diph);
        }
        object->name_ = (device->*entry.name)(instance->tszName);
        break;
    }
    if (device->device_kind_ == kKeyboard) object->name_ = key_name(object->offset_);
    device->objects_.push_back(std::move(object));
    return DIENUM_CONTINUE;
}

BOOL InputDevice::on_effect_found(const DIEFFECTINFOA* info, void* context)
{
    auto* device = static_cast<InputDevice*>(context);
    if (auto effect_info = EffectInfo::from(*info)) device->effect_infos_.push_back(std::move(effect_info));
    return DIENUM_CONTINUE;
}

void InputDevice::read()
{
    if (di_device_ && acquired_) {
        HRESULT result = di_device_->Poll();
        if (result != DI_OK && result != DI_NOEFFECT) {
            acquire();
            result = acquired_ ? di_device_->Poll() : result;
            if (result != DI_OK && result != DI_NOEFFECT) acquired_ = false;
        }
    }
    if (di_device_ && acquired_) {
        di_device_->GetDeviceState(static_cast<DWORD>(state_size_), state_);
    } else if (state_) {
        std::memset(state_, 0, state_size_);
    }
    refresh_objects();
}

void InputDevice::acquire()
{
    if (!di_device_) return;
    const HRESULT result = di_device_->Acquire();
    acquired_ = result == DI_OK || result == S_FALSE;
}

void InputDevice::unacquire()
{
    if (!di_device_) return;
    di_device_->Unacquire();
    acquired_ = false;
}

InputDevice::DeviceObject* InputDevice::object(std::uint32_t index) const
{
    return index < objects_.size() ? objects_[index].get() : nullptr;
}

bool InputDevice::matches(const DeviceObject&, std::int32_t) const { return false; }

std::string InputDevice::count_name(const char* prefix, std::int32_t& counter)
{
    return prefix + std::to_string(++counter);
}

std::string InputDevice::name_x_axis(const char*) { return count_name("X Axis ", x_axes_); }
std::string InputDevice::name_y_axis(const char*) { return count_name("Y Axis ", y_axes_); }
std::string InputDevice::name_z_axis(const char*) { return count_name("Z Axis ", z_axes_); }
std::string InputDevice::name_rx_axis(const char*) { return count_name("R X Axis ", x_rotations_); }
std::string InputDevice::name_ry_axis(const char*) { return count_name("R Y Axis ", y_rotations_); }
std::string InputDevice::name_rz_axis(const char*) { return count_name("R Z Axis ", z_rotations_); }
std::string InputDevice::name_slider(const char*) { return count_name("Slider ", sliders_); }
std::string InputDevice::name_button(const char*) { return count_name("Button ", buttons_); }
std::string InputDevice::name_key(const char*) { return count_name("Key ", keys_); }
std::string InputDevice::name_pov(const char*) { return count_name("Pov ", povs_); }

}  // namespace qrn
