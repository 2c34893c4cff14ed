#include "platform/dinput8/fake/fake_direct_input.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "platform/d3d8/ref_counted.h"

namespace dinput8::fake {

void FakeDevice::set_bytes(std::size_t offset, const void* bytes, std::size_t count)
{
    if (state.size() < offset + count) state.resize(offset + count);
    std::memcpy(state.data() + offset, bytes, count);
}

DIDEVICEOBJECTINSTANCEA& FakeDevice::add_object(const GUID& type, DWORD offset, DWORD flags, const char* name)
{
    DWORD instance = 0;
    for (const auto& object : objects) {
        if (object.guidType == type) ++instance;
    }
    DIDEVICEOBJECTINSTANCEA& object = objects.emplace_back();
    object.guidType = type;
    object.dwOfs = offset;
    DWORD kind = DIDFT_ABSAXIS;
    if (type == GUID_Button || type == GUID_Key) kind = DIDFT_PSHBUTTON;
    if (type == GUID_POV) kind = DIDFT_POV;
    object.dwType = kind | DIDFT_MAKEINSTANCE(instance);
    if (flags & DIDOI_FFACTUATOR) object.dwType |= DIDFT_FFACTUATOR;
    if (flags & DIDOI_FFEFFECTTRIGGER) object.dwType |= DIDFT_FFEFFECTTRIGGER;
    object.dwFlags = flags;
    std::strncpy(object.tszName, name, sizeof object.tszName - 1);
    return object;
}

namespace {

DIDEVICEINSTANCEA make_instance(DWORD dev_type, const char* product, std::uint32_t id)
{
    DIDEVICEINSTANCEA instance;
    instance.dwDevType = dev_type;
    instance.guidInstance.Data1 = id;
    instance.guidProduct.Data1 = id;
    std::strncpy(instance.tszProductName, product, sizeof instance.tszProductName - 1);
    std::strncpy(instance.tszInstanceName, product, sizeof instance.tszInstanceName - 1);
    return instance;
}

}  // namespace

FakeDevice keyboard(const char* product, std::uint32_t id, const std::vector<BYTE>& key_codes)
{
    FakeDevice device;
    device.instance = make_instance(DI8DEVTYPE_KEYBOARD, product, id);
    for (BYTE code : key_codes) device.add_object(GUID_Key, code, 0, "key");
    device.state.assign(256, 0);
    return device;
}

FakeDevice mouse(const char* product, std::uint32_t id, int buttons, bool wheel)
{
    FakeDevice device;
    device.instance = make_instance(DI8DEVTYPE_MOUSE, product, id);
    device.add_object(GUID_XAxis, 0, 0, "X");
    device.add_object(GUID_YAxis, 4, 0, "Y");
    if (wheel) device.add_object(GUID_ZAxis, 8, 0, "Wheel");
    for (int b = 0; b < buttons; ++b) device.add_object(GUID_Button, 12 + DWORD(b), 0, "Button");
    device.state.assign(sizeof(DIMOUSESTATE2), 0);
    return device;
}

FakeDevice joystick(DWORD dev_type, const char* product, std::uint32_t id, int sliders, int povs, int buttons)
{
    FakeDevice device;
    device.instance = make_instance(dev_type, product, id);
    device.add_object(GUID_XAxis, 0, 0, "X");
    device.add_object(GUID_YAxis, 4, 0, "Y");
    for (int s = 0; s < sliders; ++s) device.add_object(GUID_Slider, 24 + 4 * DWORD(s), 0, "Slider");
    for (int p = 0; p < povs; ++p) device.add_object(GUID_POV, 32 + 4 * DWORD(p), 0, "Hat");
    for (int b = 0; b < buttons; ++b) device.add_object(GUID_Button, 48 + DWORD(b), 0, "Button");
    device.state.assign(sizeof(DIJOYSTATE2), 0);
    for (int p = 0; p < 4; ++p) device.set_dword(32 + 4 * std::size_t(p), 0xFFFFFFFFu);
    return device;
}

std::vector<std::string> FakeBackEnd::call_texts(const std::string& target) const
{
    std::vector<std::string> texts;
    for (const auto& call : calls) {
        if (target.empty() || call.target == target) texts.push_back(call.text());
    }
    return texts;
}

FakeDevice& FakeBackEnd::device(const std::string& product)
{
    for (auto& device : devices) {
        if (product == device.instance.tszProductName) return device;
    }
    throw std::out_of_range("no fake device " + product);
}

void FakeBackEnd::record(const std::string& target, const std::string& name, const std::string& args)
{
    if (recording) calls.push_back({target, name, args});
}

namespace {

using d3d8::RefCounted;

std::string hex(std::uint32_t value)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%X", value);
    return text;
}

class Effect final : public RefCounted<IDirectInputEffect> {
public:
    Effect(FakeBackEnd& back_end, int number)
        : back_end_(back_end), target_("effect " + std::to_string(number)), number_(number)
    {
        ++back_end_.live_effects;
    }
    ~Effect() override { --back_end_.live_effects; }

    HRESULT SetParameters(const DIEFFECT* effect, DWORD flags) override
    {
        back_end_.record(target_, "SetParameters", hex(flags));
        const HRESULT result = answer("SetParameters");
        if (result == DI_OK && effect) {
            DIEFFECT& kept = back_end_.effect_parameters[number_];
            if (flags & DIEP_DURATION) kept.dwDuration = effect->dwDuration;
            if (flags & DIEP_TRIGGERBUTTON) kept.dwTriggerButton = effect->dwTriggerButton;
            if (flags & DIEP_TYPESPECIFICPARAMS) {
                kept.cbTypeSpecificParams = effect->cbTypeSpecificParams;
                kept.lpvTypeSpecificParams = effect->lpvTypeSpecificParams;
            }
        }
        return result;
    }
    HRESULT Start(DWORD iterations, DWORD flags) override
    {
        back_end_.record(target_, "Start", hex(iterations) + ", " + hex(flags));
        return answer("Start");
    }
    HRESULT Stop() override
    {
        back_end_.record(target_, "Stop");
        return answer("Stop");
    }
    HRESULT Download() override
    {
        back_end_.record(target_, "Download");
        return answer("Download");
    }
private:
    HRESULT answer(const std::string& name) const
    {
        const auto found = back_end_.effect_results.find(name);
        return found == back_end_.effect_results.end() ? DI_OK : found->second;
    }

    FakeBackEnd& back_end_;
    std::string target_;
    int number_;
};

class Device final : public RefCounted<IDirectInputDevice8A> {
public:
    Device(FakeBackEnd& back_end, std::size_t index) : back_end_(back_end), index_(index) {}
    ~Device() override { device().acquired = false; }

    HRESULT EnumObjects(LPDIENUMDEVICEOBJECTSCALLBACKA callback, void* context, DWORD flags) override
    {
        record("EnumObjects", hex(flags));
        const auto objects = device().objects;  // the callback may touch the back end
        for (const auto& object : objects) {
            if (callback(&object, context) == DIENUM_STOP) break;
        }
        return DI_OK;
    }
    HRESULT SetProperty(DWORD property, const DIPROPHEADER* header) override
    {
        std::string args = property == DIPROP_RANGE ? "RANGE" : property == DIPROP_AXISMODE ? "AXISMODE" : hex(property);
        if (header) {
            args += ", " + std::to_string(header->dwHeaderSize) + ", " + std::to_string(header->dwObj) + ", " +
                    std::to_string(header->dwHow);
            if (property == DIPROP_RANGE) {
                const auto* range = reinterpret_cast<const DIPROPRANGE*>(header);
                args += ", " + std::to_string(range->lMin) + ".." + std::to_string(range->lMax);
            } else {
                args += ", " + std::to_string(reinterpret_cast<const DIPROPDWORD*>(header)->dwData);
            }
        }
        record("SetProperty", args);
        return header ? DI_OK : DIERR_INVALIDPARAM;
    }
    HRESULT Acquire() override
    {
        record("Acquire");
        FakeDevice& fake = device();
        if (fake.unplugged) return DIERR_UNPLUGGED;
        if (fake.acquire_refused) return DIERR_OTHERAPPHASPRIO;
        if (fake.acquired) return S_FALSE;
        fake.acquired = true;
        return DI_OK;
    }
    HRESULT Unacquire() override
    {
        record("Unacquire");
        FakeDevice& fake = device();
        if (!fake.acquired) return DI_NOEFFECT;
        fake.acquired = false;
        return DI_OK;
    }
    HRESULT GetDeviceState(DWORD size, void* data) override
    {
        record("GetDeviceState", std::to_string(size));
        FakeDevice& fake = device();
        if (!data) return DIERR_INVALIDPARAM;
        std::memset(data, 0, size);
        if (!fake.acquired) return DIERR_NOTACQUIRED;
        std::memcpy(data, fake.state.data(), std::min<std::size_t>(size, fake.state.size()));
        return DI_OK;
    }
    HRESULT SetDataFormat(const DIDATAFORMAT* format) override
    {
        record("SetDataFormat", format ? std::to_string(format->dwDataSize) : "null");
        return format ? DI_OK : DIERR_INVALIDPARAM;
    }
    HRESULT SetCooperativeLevel(HWND, DWORD flags) override
    {
        record("SetCooperativeLevel", std::to_string(flags));
        return DI_OK;
    }
    HRESULT CreateEffect(const GUID& effect, const DIEFFECT* parameters, IDirectInputEffect** out,
                         IUnknown*) override
    {
        record("CreateEffect", hex(effect.Data1));
        if (!out || !parameters) return DIERR_INVALIDPARAM;
        *out = nullptr;
        const auto found = back_end_.effect_results.find("CreateEffect");
        if (found != back_end_.effect_results.end() && FAILED(found->second)) return found->second;
        const int number = ++back_end_.effects_made;
        back_end_.effect_parameters[number] = *parameters;
        *out = new Effect(back_end_, number);
        return DI_OK;
    }
    HRESULT EnumEffects(LPDIENUMEFFECTSCALLBACKA callback, void* context, DWORD type) override
    {
        record("EnumEffects", hex(type));
        const auto effects = device().effects;
        for (const auto& effect : effects) {
            if (type != DIEFT_ALL && DIEFT_GETTYPE(effect.dwEffType) != type) continue;
            if (callback(&effect, context) == DIENUM_STOP) break;
        }
        return DI_OK;
    }
    HRESULT Poll() override
    {
        record("Poll");
        FakeDevice& fake = device();
        const int call = ++fake.poll_calls;
        if (fake.unplugged || fake.failing_polls.contains(call)) {
            fake.acquired = false;
            return DIERR_INPUTLOST;
        }
        return fake.acquired ? DI_NOEFFECT : DIERR_NOTACQUIRED;
    }

private:
    FakeDevice& device() { return back_end_.devices.at(index_); }
    void record(const char* name, const std::string& args = {})
    {
        if (back_end_.recording) back_end_.record(device().instance.tszProductName, name, args);
    }

    FakeBackEnd& back_end_;
    std::size_t index_;
};

class DirectInput final : public RefCounted<IDirectInput8A> {
public:
    explicit DirectInput(FakeBackEnd& back_end) : back_end_(back_end) {}

    HRESULT CreateDevice(const GUID& instance, IDirectInputDevice8A** out, IUnknown*) override
    {
        back_end_.record("DirectInput", "CreateDevice", hex(instance.Data1));
        if (!out) return DIERR_INVALIDPARAM;
        *out = nullptr;
        for (std::size_t i = 0; i < back_end_.devices.size(); ++i) {
            const FakeDevice& device = back_end_.devices[i];
            if (!(device.instance.guidInstance == instance)) continue;
            if (device.create_fails) return E_FAIL;
            *out = new Device(back_end_, i);
            return DI_OK;
        }
        return DIERR_DEVICENOTREG;
    }
    HRESULT EnumDevices(DWORD device_class, LPDIENUMDEVICESCALLBACKA callback, void* context, DWORD flags) override
    {
        back_end_.record("DirectInput", "EnumDevices", std::to_string(device_class) + ", " + std::to_string(flags));
        const std::size_t count = back_end_.devices.size();
        for (std::size_t i = 0; i < count; ++i) {
            const DIDEVICEINSTANCEA instance = back_end_.devices[i].instance;
            if (callback(&instance, context) == DIENUM_STOP) break;
        }
        return DI_OK;
    }

private:
    FakeBackEnd& back_end_;
};

}  // namespace

std::function<HRESULT(HINSTANCE, DWORD, const GUID&, void**, IUnknown*)> FakeBackEnd::factory()
{
    return [this](HINSTANCE, DWORD version, const GUID& interface_id, void** out, IUnknown*) -> HRESULT {
        record("DirectInput", "DirectInput8Create", hex(version));
        if (!out) return DIERR_INVALIDPARAM;
        *out = nullptr;
        if (create_fails) return E_FAIL;
        if (version != DIRECTINPUT_VERSION) return DIERR_OLDDIRECTINPUTVERSION;
        if (!(interface_id == IID_IDirectInput8A)) return DIERR_INVALIDPARAM;
        *out = static_cast<IDirectInput8A*>(new DirectInput(*this));
        return DI_OK;
    };
}

}  // namespace dinput8::fake
