#pragma once

// The SDL back end's shared parts: the input state kept from the event pump, and
// the joystick device with its haptic effects.

#include <SDL.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/d3d8/ref_counted.h"
#include "platform/dinput8/dinput8.h"

namespace dinput8::sdl {

class JoystickDevice;

// What the pump's events say about the keyboard, the mouse, the focus and the
// joysticks. SDL's own keyboard state is not used: pushed events (the input
// playback, tests) do not update it. One per process while any back-end object
// lives; main thread only.
class InputState {
public:
    static std::shared_ptr<InputState> get();
    ~InputState();

    BYTE keys[256] = {};
    // Movement and wheel since the mouse was last read; buttons 0 left, 1 right,
    // 2 middle, 3 and 4 the side buttons; bit 7 set while down.
    LONG dx = 0, dy = 0, wheel = 0;
    BYTE buttons[8] = {};
    // How often each key and button went down (wrapping): a device that finds a
    // count changed since its last read reports the key down once, so a press
    // released again before that read is not lost.
    std::uint32_t key_presses[256] = {};
    std::uint32_t button_presses[8] = {};

    // Whether the window has the input focus; a null window always has it. Video
    // drivers without a window system (offscreen, dummy) never give the focus, so
    // there a window has it until it is reported lost.
    bool has_focus(HWND window) const;

    void add_joystick(JoystickDevice* device) { joysticks_.push_back(device); }
    void remove_joystick(JoystickDevice* device) { std::erase(joysticks_, device); }

private:
    InputState();
    void on_event(const SDL_Event& event);

    Uint32 focused_window_ = 0;
    std::vector<Uint32> unfocused_windows_;  // reported lost and not regained
    int listener_ = 0;
    std::vector<JoystickDevice*> joysticks_;
};

// The common part of every SDL device: acquisition under the cooperative level,
// properties, the data format and the object list.
class Device : public d3d8::RefCounted<IDirectInputDevice8A> {
public:
    HRESULT EnumObjects(LPDIENUMDEVICEOBJECTSCALLBACKA callback, void* context, DWORD flags) override;
    HRESULT SetProperty(DWORD property, const DIPROPHEADER* header) override;
    HRESULT Acquire() override;
    HRESULT Unacquire() override;
    HRESULT GetDeviceState(DWORD size, void* data) override;
    HRESULT SetDataFormat(const DIDATAFORMAT* format) override;
    HRESULT SetCooperativeLevel(HWND window, DWORD flags) override;
    HRESULT CreateEffect(const GUID& effect, const DIEFFECT* parameters, IDirectInputEffect** out,
                         IUnknown* outer) override;
    HRESULT EnumEffects(LPDIENUMEFFECTSCALLBACKA callback, void* context, DWORD type) override;
    HRESULT Poll() override;

protected:
    explicit Device(std::shared_ptr<InputState> state) : state_(std::move(state)) {}
    ~Device() override = default;

    // Whether the device is there (a joystick may have been unplugged).
    virtual bool present() const { return true; }
    virtual void on_acquire() {}
    virtual void on_unacquire() {}
    // Writes the state in the layout of the data format into data (size bytes, zeroed).
    virtual void fill_state(void* data, DWORD size) = 0;

    DIDEVICEOBJECTINSTANCEA& add_object(const GUID& type, DWORD offset, DWORD kind, DWORD instance,
                                        const char* name, DWORD flags = 0);
    // Fails the acquisition when the device went away or, at a foreground level, its
    // window lost the focus.
    bool lost();

    std::shared_ptr<InputState> state_;
    std::vector<DIDEVICEOBJECTINSTANCEA> objects_;
    HWND window_ = nullptr;
    DWORD cooperative_flags_ = DISCL_NONEXCLUSIVE | DISCL_BACKGROUND;
    DWORD data_size_ = 0;
    LONG range_min_ = 0, range_max_ = 65535;
    bool acquired_ = false;
};

// One SDL joystick: a game controller (gamepad), a wheel or any other joystick.
class JoystickDevice final : public Device {
public:
    JoystickDevice(std::shared_ptr<InputState> state, int device_index, DWORD dev_type);

    HRESULT CreateEffect(const GUID& effect, const DIEFFECT* parameters, IDirectInputEffect** out,
                         IUnknown* outer) override;
    HRESULT EnumEffects(LPDIENUMEFFECTSCALLBACKA callback, void* context, DWORD type) override;

    // The pump's joystick events: the device closes when SDL removes its joystick and
    // opens again when a joystick of the same product comes back.
    void on_removed(SDL_JoystickID id);
    void on_added(int device_index);

    SDL_Haptic* haptic() const noexcept { return haptic_; }

private:
    ~JoystickDevice() override;

    enum class Source { kAxis, kTrigger, kControllerAxis, kButton, kControllerButton, kHat, kDpad };
    struct Input {
        Source source;
        int index;
        DWORD offset;
    };

    bool present() const override { return joystick_ != nullptr; }
    void fill_state(void* data, DWORD size) override;
    bool open(int device_index);
    void close();
    void build_objects();
    LONG scale(int value) const;

    SDL_Joystick* joystick_ = nullptr;
    SDL_GameController* controller_ = nullptr;
    SDL_Haptic* haptic_ = nullptr;
    SDL_JoystickGUID product_{};
    std::vector<Input> inputs_;
};

// A force-feedback effect on an SDL haptic device.
IDirectInputEffect* make_haptic_effect(JoystickDevice* device, const GUID& type, const DIEFFECT& parameters,
                                       HRESULT* result);

// The effect types an SDL haptic device supports, as DirectInput lists them.
std::vector<DIEFFECTINFOA> haptic_effect_infos(SDL_Haptic* haptic);

}  // namespace dinput8::sdl
