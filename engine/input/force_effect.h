#pragma once

#include <cstdint>

#include "engine/input/input_device.h"

namespace qrn {

class I_VirtualDevice;

// A force-feedback effect type a device supports: the engine's type code (0
// constant force, 1 ramp, 2..6 periodic, 7..10 condition, 11 custom, 12 hardware),
// the kind of its parameters and DirectInput's description of it.
class InputDevice::EffectInfo {
public:
    // Null when the effect is of no type the engine knows.
    static std::unique_ptr<EffectInfo> from(const dinput8::DIEFFECTINFOA& info);

    std::int32_t type_code = 0;
    std::int32_t parameter_kind = 0;
    dinput8::DIEFFECTINFOA info;
};

// One effect made on a device for an actuator object. Every step does nothing when
// the effect has no DirectInput effect; a step DirectInput refuses writes its name
// to the debug output and changes nothing else. Not copyable: the description
// points into the object.
class InputDevice::Effect {
public:
    enum ParameterKind : std::int32_t { kConstant = 0, kRamp = 1, kPeriodic = 2, kCondition = 3, kCustom = 4, kHardware = 5 };

    // Creates the DirectInput effect when object is an actuator.
    Effect(const EffectInfo& info, InputDevice* device, DeviceObject* object);
    ~Effect();
    Effect(const Effect&) = delete;
    Effect& operator=(const Effect&) = delete;

    void start(std::uint32_t iterations, std::uint32_t flags);
    void stop();
    void download();
    // Microseconds; 0xFFFFFFFF plays until stopped.
    void set_duration(std::uint32_t microseconds);
    // Only an effect trigger of the same device becomes the trigger button.
    void set_trigger(const DeviceObject& trigger);
    void upload_type_params();
    // The ramp's start and end (ramp effects only), then uploads.
    void set_ramp(std::int32_t start, std::int32_t end);
    // The condition's coefficients (condition effects only), then uploads.
    void set_coefficients(std::int32_t positive, std::int32_t negative);

    std::int32_t parameter_kind() const noexcept { return parameter_kind_; }
    std::int32_t type_code() const noexcept { return type_code_; }
    const EffectInfo& info() const noexcept { return info_; }
    InputDevice* device() const noexcept { return device_; }
    DeviceObject* object() const noexcept { return object_; }
    dinput8::IDirectInputEffect* effect() const noexcept { return effect_; }
    const dinput8::DIEFFECT& description() const noexcept { return description_; }

private:
    // Writes the step's name to the debug output when result is a failure.
    static bool check(dinput8::HRESULT result, bool only_ok, const char* step);

    InputDevice* device_;
    DeviceObject* object_;
    std::int32_t parameter_kind_;
    std::int32_t type_code_;
    const EffectInfo& info_;
    std::int32_t direction_ = -1;
    dinput8::DWORD axis_ = 0;
    dinput8::IDirectInputEffect* effect_ = nullptr;
    dinput8::DIEFFECT description_;
    dinput8::DICONSTANTFORCE constant_;
    dinput8::DIRAMPFORCE ramp_;
    dinput8::DIPERIODIC periodic_;
    dinput8::DICONDITION condition_;
    dinput8::DICUSTOMFORCE custom_;
};

// The caller's handle of an effect a control made. Every operation does nothing
// when the control found no effect to make; callers never test for that. Owned by
// the control, which must outlive its users.
class ForceEffect {
public:
    ForceEffect(I_VirtualDevice* control, InputDevice::Effect* effect) : control_(control), effect_(effect) {}

    // solo: stop the device's other effects first.
    void start(std::uint32_t iterations, bool solo);
    void stop();
    void download();
    void set_duration(std::uint32_t microseconds);
    // A ramp's start and end force; nothing for other effects.
    void set_params_kind1(std::int32_t start, std::int32_t end);
    // A condition's positive and negative coefficients; nothing for other effects.
    void set_params_kind3(std::int32_t positive, std::int32_t negative);

    I_VirtualDevice* control() const noexcept { return control_; }
    InputDevice::Effect* effect() const noexcept { return effect_; }
    void set_effect(InputDevice::Effect* effect) noexcept { effect_ = effect; }

private:
    I_VirtualDevice* control_;
    InputDevice::Effect* effect_;
};

}  // namespace qrn
