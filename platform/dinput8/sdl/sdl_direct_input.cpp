#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>

#include "platform/dinput8/input_playback.h"
#include "platform/dinput8/sdl/scancode_map.h"
#include "platform/dinput8/sdl/sdl_input.h"
#include "platform/win32/event_pump.h"

namespace dinput8::sdl {

// ---- the state kept from events ----

std::shared_ptr<InputState> InputState::get()
{
    static std::weak_ptr<InputState> current;
    std::shared_ptr<InputState> state = current.lock();
    if (!state) {
        state.reset(new InputState);
        current = state;
    }
    return state;
}

InputState::InputState()
{
    if (SDL_Window* focused = SDL_GetKeyboardFocus()) focused_window_ = SDL_GetWindowID(focused);
    listener_ = win32::add_event_listener([this](const SDL_Event& event) { on_event(event); });
}

InputState::~InputState() { win32::remove_event_listener(listener_); }

bool InputState::has_focus(HWND window) const
{
    if (!window) return true;
    const Uint32 id = SDL_GetWindowID(static_cast<SDL_Window*>(window));
    if (focused_window_ != 0) return id == focused_window_;
    const char* driver = SDL_GetCurrentVideoDriver();
    const bool without_focus = driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
    return without_focus && std::find(unfocused_windows_.begin(), unfocused_windows_.end(), id) == unfocused_windows_.end();
}

namespace {

int button_index(Uint8 button)
{
    switch (button) {
    case SDL_BUTTON_LEFT:
        return 0;
    case SDL_BUTTON_RIGHT:
        return 1;
    case SDL_BUTTON_MIDDLE:
        return 2;
    case SDL_BUTTON_X1:
        return 3;
    case SDL_BUTTON_X2:
        return 4;
    default:
        return -1;
    }
}

}  // namespace

void InputState::on_event(const SDL_Event& event)
{
    switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        if (const std::uint8_t code = key_code_of(event.key.keysym.scancode)) {
            const bool down = event.type == SDL_KEYDOWN;
            if (down && keys[code] == 0) ++key_presses[code];
            keys[code] = down ? 0x80 : 0;
        }
        break;
    case SDL_MOUSEMOTION:
        dx += event.motion.xrel;
        dy += event.motion.yrel;
        break;
    case SDL_MOUSEWHEEL: {
        // One notch is 120 counts, away from the player positive.
        const Sint32 notches = event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -event.wheel.y : event.wheel.y;
        wheel += notches * 120;
        break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        if (const int index = button_index(event.button.button); index >= 0) {
            const bool down = event.type == SDL_MOUSEBUTTONDOWN;
            if (down && buttons[index] == 0) ++button_presses[index];
            buttons[index] = down ? 0x80 : 0;
        }
        break;
    case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) {
            focused_window_ = event.window.windowID;
            std::erase(unfocused_windows_, event.window.windowID);
        } else if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
            if (focused_window_ == event.window.windowID) focused_window_ = 0;
            unfocused_windows_.push_back(event.window.windowID);
            // Keys and buttons let go while another window has the focus are never
            // reported here: nothing stays held.
            std::memset(keys, 0, sizeof keys);
            std::memset(buttons, 0, sizeof buttons);
        }
        break;
    case SDL_JOYDEVICEREMOVED: {
        const auto devices = joysticks_;
        for (JoystickDevice* device : devices) device->on_removed(event.jdevice.which);
        break;
    }
    case SDL_JOYDEVICEADDED: {
        const auto devices = joysticks_;
        for (JoystickDevice* device : devices) device->on_added(event.jdevice.which);
        break;
    }
    default:
        break;
    }
}

// ---- the common device ----

DIDEVICEOBJECTINSTANCEA& Device::add_object(const GUID& type, DWORD offset, DWORD kind, DWORD instance,
                                            const char* name, DWORD flags)
{
    DIDEVICEOBJECTINSTANCEA& object = objects_.emplace_back();
    object.guidType = type;
    object.dwOfs = offset;
    object.dwType = kind | DIDFT_MAKEINSTANCE(instance);
    if (flags & DIDOI_FFACTUATOR) object.dwType |= DIDFT_FFACTUATOR;
    if (flags & DIDOI_FFEFFECTTRIGGER) object.dwType |= DIDFT_FFEFFECTTRIGGER;
    object.dwFlags = flags;
    std::strncpy(object.tszName, name, sizeof object.tszName - 1);
    return object;
}

HRESULT Device::EnumObjects(LPDIENUMDEVICEOBJECTSCALLBACKA callback, void* context, DWORD)
{
    if (!callback) return DIERR_INVALIDPARAM;
    for (const auto& object : objects_) {
        if (callback(&object, context) == DIENUM_STOP) break;
    }
    return DI_OK;
}

HRESULT Device::SetProperty(DWORD property, const DIPROPHEADER* header)
{
    if (!header) return DIERR_INVALIDPARAM;
    if (property == DIPROP_RANGE) {
        const auto* range = reinterpret_cast<const DIPROPRANGE*>(header);
        if (range->lMin >= range->lMax) return DIERR_INVALIDPARAM;
        range_min_ = range->lMin;
        range_max_ = range->lMax;
        return DI_OK;
    }
    if (property == DIPROP_AXISMODE) return DI_OK;  // each kind has one mode
    return DIERR_UNSUPPORTED;
}

bool Device::lost()
{
    const bool foreground = (cooperative_flags_ & DISCL_FOREGROUND) != 0;
    return !present() || (foreground && !state_->has_focus(window_));
}

HRESULT Device::Acquire()
{
    if (!present()) return DIERR_UNPLUGGED;
    if (lost()) return DIERR_OTHERAPPHASPRIO;
    if (acquired_) return S_FALSE;
    acquired_ = true;
    on_acquire();
    return DI_OK;
}

HRESULT Device::Unacquire()
{
    if (!acquired_) return DI_NOEFFECT;
    acquired_ = false;
    on_unacquire();
    return DI_OK;
}

HRESULT Device::Poll()
{
    if (!acquired_) return DIERR_NOTACQUIRED;
    if (lost()) {
        Unacquire();
        return DIERR_INPUTLOST;
    }
    return DI_NOEFFECT;
}

HRESULT Device::GetDeviceState(DWORD size, void* data)
{
    if (!data || size != data_size_) return DIERR_INVALIDPARAM;
    std::memset(data, 0, size);
    if (!acquired_) return DIERR_NOTACQUIRED;
    if (lost()) {
        Unacquire();
        return DIERR_INPUTLOST;
    }
    fill_state(data, size);
    return DI_OK;
}

HRESULT Device::SetDataFormat(const DIDATAFORMAT* format)
{
    if (!format || acquired_) return DIERR_INVALIDPARAM;
    data_size_ = format->dwDataSize;
    return DI_OK;
}

HRESULT Device::SetCooperativeLevel(HWND window, DWORD flags)
{
    const bool one_access = ((flags & DISCL_EXCLUSIVE) != 0) != ((flags & DISCL_NONEXCLUSIVE) != 0);
    const bool one_place = ((flags & DISCL_FOREGROUND) != 0) != ((flags & DISCL_BACKGROUND) != 0);
    if (!one_access || !one_place) return DIERR_INVALIDPARAM;
    // Without a window there is no foreground to keep to: such devices read in the background.
    if (!window) return DIERR_INVALIDPARAM;
    window_ = window;
    cooperative_flags_ = flags;
    return DI_OK;
}

HRESULT Device::CreateEffect(const GUID&, const DIEFFECT*, IDirectInputEffect** out, IUnknown*)
{
    if (out) *out = nullptr;
    return DIERR_UNSUPPORTED;
}

HRESULT Device::EnumEffects(LPDIENUMEFFECTSCALLBACKA, void*, DWORD) { return DI_OK; }

namespace {

// ---- keyboard and mouse ----

class Keyboard final : public Device {
public:
    explicit Keyboard(std::shared_ptr<InputState> state) : Device(std::move(state))
    {
        // Only named keys are listed, so that no two objects share a name.
        for (int code = 1; code < 256; ++code) {
            if (const char* name = key_code_name(static_cast<DWORD>(code))) {
                add_object(GUID_Key, DWORD(code), DIDFT_PSHBUTTON, DWORD(code), name);
            }
        }
    }

private:
    void fill_state(void* data, DWORD size) override
    {
        BYTE keys[256];
        for (std::size_t code = 0; code < 256; ++code) {
            const bool pressed = state_->key_presses[code] != seen_presses_[code];
            keys[code] = pressed ? BYTE(0x80) : state_->keys[code];
            seen_presses_[code] = state_->key_presses[code];
        }
        std::memcpy(data, keys, std::min<DWORD>(size, 256));
    }
    void on_acquire() override
    {
        // Presses made while the device was not acquired are not its to report.
        std::copy(std::begin(state_->key_presses), std::end(state_->key_presses), seen_presses_);
        set_grab(true);
    }
    void on_unacquire() override { set_grab(false); }
    void set_grab(bool grab)
    {
        if (window_ && (cooperative_flags_ & DISCL_EXCLUSIVE)) {
            SDL_SetWindowKeyboardGrab(static_cast<SDL_Window*>(window_), grab ? SDL_TRUE : SDL_FALSE);
        }
    }

    std::uint32_t seen_presses_[256] = {};  // the press counts of the last read
};

class Mouse final : public Device {
public:
    explicit Mouse(std::shared_ptr<InputState> state) : Device(std::move(state))
    {
        add_object(GUID_XAxis, 0, DIDFT_RELAXIS, 0, "X-axis");
        add_object(GUID_YAxis, 4, DIDFT_RELAXIS, 1, "Y-axis");
        add_object(GUID_ZAxis, 8, DIDFT_RELAXIS, 2, "Wheel");
        const char* names[] = {"Left Button", "Right Button", "Middle Button", "Button 4", "Button 5"};
        for (DWORD b = 0; b < 5; ++b) add_object(GUID_Button, 12 + b, DIDFT_PSHBUTTON, 3 + b, names[b]);
    }

private:
    void fill_state(void* data, DWORD size) override
    {
        DIMOUSESTATE2 mouse;
        mouse.lX = state_->dx;
        mouse.lY = state_->dy;
        mouse.lZ = state_->wheel;
        for (std::size_t b = 0; b < 8; ++b) {
            const bool pressed = state_->button_presses[b] != seen_presses_[b];
            mouse.rgbButtons[b] = pressed ? BYTE(0x80) : state_->buttons[b];
            seen_presses_[b] = state_->button_presses[b];
        }
        std::memcpy(data, &mouse, std::min<DWORD>(size, sizeof mouse));
        forget_movement();
    }
    void forget_movement() { state_->dx = state_->dy = state_->wheel = 0; }
    void on_acquire() override
    {
        forget_movement();
        std::copy(std::begin(state_->button_presses), std::end(state_->button_presses), seen_presses_);
        if (window_ && (cooperative_flags_ & DISCL_EXCLUSIVE)) SDL_SetRelativeMouseMode(SDL_TRUE);
    }
    void on_unacquire() override
    {
        if (window_ && (cooperative_flags_ & DISCL_EXCLUSIVE)) SDL_SetRelativeMouseMode(SDL_FALSE);
    }

    std::uint32_t seen_presses_[8] = {};  // the press counts of the last read
};

}  // namespace

// ---- joysticks ----

JoystickDevice::JoystickDevice(std::shared_ptr<InputState> state, int device_index, DWORD dev_type)
    : Device(std::move(state))
{
    open(device_index);
    if (joystick_) {
        product_ = SDL_JoystickGetGUID(joystick_);
        build_objects();
    }
    (void)dev_type;
    state_->add_joystick(this);
}

JoystickDevice::~JoystickDevice()
{
    state_->remove_joystick(this);
    close();
}

bool JoystickDevice::open(int device_index)
{
    if (SDL_IsGameController(device_index)) {
        controller_ = SDL_GameControllerOpen(device_index);
        joystick_ = controller_ ? SDL_GameControllerGetJoystick(controller_) : nullptr;
    } else {
        joystick_ = SDL_JoystickOpen(device_index);
    }
    if (joystick_ && SDL_WasInit(SDL_INIT_HAPTIC) && SDL_JoystickIsHaptic(joystick_) == SDL_TRUE) {
        haptic_ = SDL_HapticOpenFromJoystick(joystick_);
    }
    return joystick_ != nullptr;
}

void JoystickDevice::close()
{
    if (haptic_) SDL_HapticClose(haptic_);
    if (controller_) {
        SDL_GameControllerClose(controller_);
    } else if (joystick_) {
        SDL_JoystickClose(joystick_);
    }
    haptic_ = nullptr;
    controller_ = nullptr;
    joystick_ = nullptr;
}

void JoystickDevice::on_removed(SDL_JoystickID id)
{
    if (!joystick_ || SDL_JoystickInstanceID(joystick_) != id) return;
    close();
    if (acquired_) Unacquire();
}

void JoystickDevice::on_added(int device_index)
{
    if (joystick_) return;
    const SDL_JoystickGUID guid = SDL_JoystickGetDeviceGUID(device_index);
    if (std::memcmp(&guid, &product_, sizeof guid) != 0) return;
    open(device_index);
}

void JoystickDevice::build_objects()
{
    const int haptic_axes = haptic_ ? SDL_HapticNumAxes(haptic_) : 0;
    const DWORD trigger_flag = haptic_ ? DIDOI_FFEFFECTTRIGGER : 0;
    static const GUID* const axis_guids[] = {&GUID_XAxis, &GUID_YAxis, &GUID_ZAxis, &GUID_RxAxis, &GUID_RyAxis, &GUID_RzAxis};
    DWORD instance = 0;
    int axis_count = 0;
    auto add_axis = [&](int place, Source source, int index, const char* name) {
        const DWORD flags = axis_count < haptic_axes ? DIDOI_FFACTUATOR : 0;
        const GUID& guid = place < 6 ? *axis_guids[place] : GUID_Slider;
        const DWORD offset = place < 6 ? DWORD(place) * 4 : 24 + DWORD(place - 6) * 4;
        add_object(guid, offset, DIDFT_ABSAXIS, instance++, name, flags);
        inputs_.push_back({source, index, offset});
        ++axis_count;
    };
    if (controller_) {
        add_axis(0, Source::kControllerAxis, SDL_CONTROLLER_AXIS_LEFTX, "X Axis");
        add_axis(1, Source::kControllerAxis, SDL_CONTROLLER_AXIS_LEFTY, "Y Axis");
        add_axis(2, Source::kTrigger, SDL_CONTROLLER_AXIS_TRIGGERLEFT, "Left Trigger");
        add_axis(3, Source::kControllerAxis, SDL_CONTROLLER_AXIS_RIGHTX, "X Rotation");
        add_axis(4, Source::kControllerAxis, SDL_CONTROLLER_AXIS_RIGHTY, "Y Rotation");
        add_axis(5, Source::kTrigger, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, "Right Trigger");
        add_object(GUID_POV, 32, DIDFT_POV, instance++, "D-pad");
        inputs_.push_back({Source::kDpad, 0, 32});
        DWORD button = 0;
        for (int b = 0; b < SDL_CONTROLLER_BUTTON_MAX; ++b) {
            if (b >= SDL_CONTROLLER_BUTTON_DPAD_UP && b <= SDL_CONTROLLER_BUTTON_DPAD_RIGHT) continue;
            if (!SDL_GameControllerHasButton(controller_, SDL_GameControllerButton(b))) continue;
            const char* name = SDL_GameControllerGetStringForButton(SDL_GameControllerButton(b));
            add_object(GUID_Button, 48 + button, DIDFT_PSHBUTTON, instance++, name ? name : "Button", trigger_flag);
            inputs_.push_back({Source::kControllerButton, b, 48 + button});
            ++button;
        }
        return;
    }
    // At most six axes and two sliders, four hats and 128 buttons fit the state.
    const int axes = std::min(SDL_JoystickNumAxes(joystick_), 8);
    for (int a = 0; a < axes; ++a) add_axis(a, Source::kAxis, a, a < 6 ? "Axis" : "Slider");
    const int hats = std::min(SDL_JoystickNumHats(joystick_), 4);
    for (int h = 0; h < hats; ++h) {
        add_object(GUID_POV, 32 + DWORD(h) * 4, DIDFT_POV, instance++, "Hat");
        inputs_.push_back({Source::kHat, h, 32 + DWORD(h) * 4});
    }
    const int buttons = std::min(SDL_JoystickNumButtons(joystick_), 128);
    for (int b = 0; b < buttons; ++b) {
        add_object(GUID_Button, 48 + DWORD(b), DIDFT_PSHBUTTON, instance++, "Button", trigger_flag);
        inputs_.push_back({Source::kButton, b, 48 + DWORD(b)});
    }
}

LONG JoystickDevice::scale(int value) const
{
    // -32768..32767 onto the range set for the axes.
    const std::int64_t span = std::int64_t{range_max_} - range_min_;
    return static_cast<LONG>(range_min_ + (std::int64_t{value} + 32768) * span / 65535);
}

namespace {

// Hundredths of a degree clockwise from north; centred 0xFFFFFFFF.
DWORD pov_angle(bool up, bool right, bool down, bool left)
{
    const int x = (right ? 1 : 0) - (left ? 1 : 0);
    const int y = (up ? 1 : 0) - (down ? 1 : 0);
    static const DWORD angles[3][3] = {
        {22500, 18000, 13500},  // y = -1: x -1, 0, 1
        {27000, 0xFFFFFFFFu, 9000},
        {31500, 0, 4500},
    };
    return angles[y + 1][x + 1];
}

}  // namespace

void JoystickDevice::fill_state(void* data, DWORD size)
{
    DIJOYSTATE2 joy;
    for (DWORD& pov : joy.rgdwPOV) pov = 0xFFFFFFFFu;
    auto* bytes = reinterpret_cast<BYTE*>(&joy);
    for (const Input& input : inputs_) {
        LONG value = 0;
        switch (input.source) {
        case Source::kAxis:
            value = scale(SDL_JoystickGetAxis(joystick_, input.index));
            break;
        case Source::kControllerAxis:
            value = scale(SDL_GameControllerGetAxis(controller_, SDL_GameControllerAxis(input.index)));
            break;
        case Source::kTrigger: {
            // 0..32767 from rest to fully pulled: rest stays at the range's middle.
            const int pulled = SDL_GameControllerGetAxis(controller_, SDL_GameControllerAxis(input.index));
            value = static_cast<LONG>((std::int64_t{range_max_} - (range_min_ + range_max_) / 2) * std::max(pulled, 0) /
                                      32767 + (range_min_ + range_max_) / 2);
            break;
        }
        case Source::kButton:
            bytes[input.offset] = SDL_JoystickGetButton(joystick_, input.index) ? 0x80 : 0;
            continue;
        case Source::kControllerButton:
            bytes[input.offset] =
                SDL_GameControllerGetButton(controller_, SDL_GameControllerButton(input.index)) ? 0x80 : 0;
            continue;
        case Source::kHat: {
            const Uint8 hat = SDL_JoystickGetHat(joystick_, input.index);
            const DWORD angle = pov_angle(hat & SDL_HAT_UP, hat & SDL_HAT_RIGHT, hat & SDL_HAT_DOWN, hat & SDL_HAT_LEFT);
            std::memcpy(bytes + input.offset, &angle, sizeof angle);
            continue;
        }
        case Source::kDpad: {
            auto held = [&](SDL_GameControllerButton b) { return SDL_GameControllerGetButton(controller_, b) != 0; };
            const DWORD angle = pov_angle(held(SDL_CONTROLLER_BUTTON_DPAD_UP), held(SDL_CONTROLLER_BUTTON_DPAD_RIGHT),
                                          held(SDL_CONTROLLER_BUTTON_DPAD_DOWN), held(SDL_CONTROLLER_BUTTON_DPAD_LEFT));
            std::memcpy(bytes + input.offset, &angle, sizeof angle);
            continue;
        }
        }
        std::memcpy(bytes + input.offset, &value, sizeof value);
    }
    std::memcpy(data, &joy, std::min<DWORD>(size, sizeof joy));
}

HRESULT JoystickDevice::CreateEffect(const GUID& effect, const DIEFFECT* parameters, IDirectInputEffect** out,
                                     IUnknown*)
{
    if (!out || !parameters) return DIERR_INVALIDPARAM;
    *out = nullptr;
    if (!haptic_) return DIERR_UNSUPPORTED;
    HRESULT result = DI_OK;
    *out = make_haptic_effect(this, effect, *parameters, &result);
    return result;
}

HRESULT JoystickDevice::EnumEffects(LPDIENUMEFFECTSCALLBACKA callback, void* context, DWORD type)
{
    if (!callback) return DIERR_INVALIDPARAM;
    for (const DIEFFECTINFOA& info : haptic_effect_infos(haptic_)) {
        if (type != DIEFT_ALL && DIEFT_GETTYPE(info.dwEffType) != type) continue;
        if (callback(&info, context) == DIENUM_STOP) break;
    }
    return DI_OK;
}

// ---- the DirectInput object ----

namespace {

DWORD joystick_type(int device_index)
{
    if (SDL_IsGameController(device_index)) return DI8DEVTYPE_GAMEPAD;
    if (SDL_JoystickGetDeviceType(device_index) == SDL_JOYSTICK_TYPE_WHEEL) return DI8DEVTYPE_DRIVING;
    return DI8DEVTYPE_JOYSTICK;
}

GUID to_guid(std::uint32_t data1, const SDL_JoystickGUID& sdl)
{
    GUID guid;
    guid.Data1 = data1;
    std::memcpy(&guid.Data2, sdl.data, 2);
    std::memcpy(&guid.Data3, sdl.data + 2, 2);
    std::memcpy(guid.Data4, sdl.data + 8, 8);
    return guid;
}

class DirectInput final : public d3d8::RefCounted<IDirectInput8A> {
public:
    DirectInput() : state_(InputState::get())
    {
        DIDEVICEINSTANCEA keyboard = instance(DI8DEVTYPE_KEYBOARD, "Keyboard", GUID{0x6F1D2B61, 0xD5A0, 0x11CF});
        DIDEVICEINSTANCEA mouse = instance(DI8DEVTYPE_MOUSE, "Mouse", GUID{0x6F1D2B60, 0xD5A0, 0x11CF});
        devices_.push_back({keyboard, -1});
        devices_.push_back({mouse, -1});
        // The joysticks attached now, in SDL's order; those attached later are not listed.
        const int count = SDL_NumJoysticks();
        for (int i = 0; i < count; ++i) {
            const SDL_JoystickGUID product = SDL_JoystickGetDeviceGUID(i);
            const char* name = SDL_JoystickNameForIndex(i);
            // The instance number keeps two pads of one product apart.
            DIDEVICEINSTANCEA joystick = instance(joystick_type(i), name ? name : "Joystick",
                                                  to_guid(0x4A000000u + std::uint32_t(i), product));
            joystick.guidProduct = to_guid(0, product);
            devices_.push_back({joystick, i});
        }
    }

    HRESULT CreateDevice(const GUID& guid, IDirectInputDevice8A** out, IUnknown*) override
    {
        if (!out) return DIERR_INVALIDPARAM;
        *out = nullptr;
        for (const Listed& listed : devices_) {
            if (!(listed.instance.guidInstance == guid)) continue;
            switch (GET_DIDEVICE_TYPE(listed.instance.dwDevType)) {
            case DI8DEVTYPE_KEYBOARD:
                *out = new Keyboard(state_);
                return DI_OK;
            case DI8DEVTYPE_MOUSE:
                *out = new Mouse(state_);
                return DI_OK;
            default: {
                auto* joystick = new JoystickDevice(state_, listed.sdl_index, listed.instance.dwDevType);
                *out = joystick;
                return DI_OK;
            }
            }
        }
        return DIERR_DEVICENOTREG;
    }

    HRESULT EnumDevices(DWORD device_class, LPDIENUMDEVICESCALLBACKA callback, void* context, DWORD) override
    {
        if (!callback) return DIERR_INVALIDPARAM;
        if (device_class != DI8DEVCLASS_ALL) return DI_OK;
        for (const Listed& listed : devices_) {
            if (callback(&listed.instance, context) == DIENUM_STOP) break;
        }
        return DI_OK;
    }

private:
    struct Listed {
        DIDEVICEINSTANCEA instance;
        int sdl_index;
    };

    static DIDEVICEINSTANCEA instance(DWORD type, const char* name, const GUID& guid)
    {
        DIDEVICEINSTANCEA result;
        result.dwDevType = type;
        result.guidInstance = guid;
        result.guidProduct = guid;
        std::strncpy(result.tszProductName, name, sizeof result.tszProductName - 1);
        std::strncpy(result.tszInstanceName, name, sizeof result.tszInstanceName - 1);
        return result;
    }

    std::shared_ptr<InputState> state_;
    std::vector<Listed> devices_;
};

}  // namespace
}  // namespace dinput8::sdl

namespace dinput8 {

HRESULT DirectInput8Create(HINSTANCE, DWORD version, const GUID& interface_id, void** out, IUnknown*)
{
    if (!out) return DIERR_INVALIDPARAM;
    *out = nullptr;
    if (version != DIRECTINPUT_VERSION) return DIERR_OLDDIRECTINPUTVERSION;
    if (!(interface_id == IID_IDirectInput8A)) return DIERR_INVALIDPARAM;
    // SDL would drop joystick input while none of its windows has the keyboard focus;
    // the cooperative levels decide that here, as they do for the keyboard and mouse.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    if (SDL_InitSubSystem(SDL_INIT_EVENTS | SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER) != 0) return E_FAIL;
    // No haptic device is a normal state (it never is headless).
    SDL_InitSubSystem(SDL_INIT_HAPTIC);
    start_input_playback_from_environment();
    *out = static_cast<IDirectInput8A*>(new sdl::DirectInput);
    return DI_OK;
}

}  // namespace dinput8
