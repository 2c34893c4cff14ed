#include "engine/input/force_effect.h"

#include <string>

#include "platform/win32/debug_output.h"

namespace qrn {

using namespace dinput8;

std::unique_ptr<InputDevice::EffectInfo> InputDevice::EffectInfo::from(const DIEFFECTINFOA& info)
{
    std::int32_t code = -1;
    std::int32_t kind = -1;
    switch (DIEFT_GETTYPE(info.dwEffType)) {
    case DIEFT_CONSTANTFORCE:
        code = 0, kind = Effect::kConstant;
        break;
    case DIEFT_RAMPFORCE:
        code = 1, kind = Effect::kRamp;
        break;
    case DIEFT_PERIODIC: {
        const GUID periodic[] = {GUID_Square, GUID_Sine, GUID_Triangle, GUID_SawtoothUp, GUID_SawtoothDown};
        for (std::int32_t i = 0; i < 5; ++i) {
            if (periodic[i] == info.guid) code = 2 + i, kind = Effect::kPeriodic;
        }
        break;
    }
    case DIEFT_CONDITION: {
        const GUID condition[] = {GUID_Spring, GUID_Damper, GUID_Inertia, GUID_Friction};
        for (std::int32_t i = 0; i < 4; ++i) {
            if (condition[i] == info.guid) code = 7 + i, kind = Effect::kCondition;
        }
        break;
    }
    case DIEFT_CUSTOMFORCE:
        code = 11, kind = Effect::kCustom;
        break;
    case DIEFT_HARDWARE:
        code = 12, kind = Effect::kHardware;
        break;
    default:
        break;
    }
    if (code < 0) return nullptr;
    auto result = std::make_unique<EffectInfo>();
    result->type_code = code;
    result->parameter_kind = kind;
    result->info = info;
    return result;
}

InputDevice::Effect::Effect(const EffectInfo& info, InputDevice* device, DeviceObject* object)
    : device_(device),
      object_(object),
      parameter_kind_(info.parameter_kind),
      type_code_(info.type_code),
      info_(info),
      axis_(object->type())
{
    if (!object->actuator() || !device->di_device()) return;
    description_.dwSize = DIEFFECT_SIZE;
    description_.dwFlags = DIEFF_CARTESIAN | DIEFF_OBJECTIDS;
    description_.dwDuration = INFINITE;
    description_.dwSamplePeriod = 0;
    description_.dwGain = DI_FFNOMINALMAX;
    description_.dwTriggerButton = DIEB_NOTRIGGER;
    description_.dwTriggerRepeatInterval = INFINITE;
    description_.cAxes = 1;
    description_.rgdwAxes = &axis_;
    description_.rglDirection = &direction_;
    description_.lpEnvelope = nullptr;
    description_.dwStartDelay = 0;
    switch (parameter_kind_) {
    case kConstant:
        description_.cbTypeSpecificParams = sizeof constant_;
        description_.lpvTypeSpecificParams = &constant_;
        break;
    case kRamp:
        description_.cbTypeSpecificParams = sizeof ramp_;
        description_.lpvTypeSpecificParams = &ramp_;
        break;
    case kPeriodic:
        description_.cbTypeSpecificParams = sizeof periodic_;
        description_.lpvTypeSpecificParams = &periodic_;
        break;
    case kCondition:
        description_.cbTypeSpecificParams = sizeof condition_;
        description_.lpvTypeSpecificParams = &condition_;
        break;
    case kCustom:
        description_.cbTypeSpecificParams = sizeof custom_;
        description_.lpvTypeSpecificParams = &custom_;
        break;
    default:
        break;
    }
    if (!check(device->di_device()->CreateEffect(info.info.guid, &description_, &effect_, nullptr), false,
               "FORCEFEEDBACKEFFECT")) {
        effect_ = nullptr;
    }
}

InputDevice::Effect::~Effect()
{
    if (effect_) effect_->Release();
}

bool InputDevice::Effect::check(HRESULT result, bool only_ok, const char* step)
{
    if (only_ok ? result == DI_OK : SUCCEEDED(result)) return true;
    char code[16];
    std::snprintf(code, sizeof code, "0x%08X", static_cast<unsigned>(result));
    win32::OutputDebugStringA(std::string("Force feedback: ") + step + " failed (" + code + ")\n");
    return false;
}

void InputDevice::Effect::start(std::uint32_t iterations, std::uint32_t flags)
{
    if (effect_) check(effect_->Start(iterations, flags), false, "START");
}

void InputDevice::Effect::stop()
{
    if (effect_) effect_->Stop();
}

void InputDevice::Effect::download()
{
    if (effect_) check(effect_->Download(), false, "DOWNLOAD");
}

void InputDevice::Effect::set_duration(std::uint32_t microseconds)
{
    if (!effect_) return;
    description_.dwDuration = microseconds;
    check(effect_->SetParameters(&description_, DIEP_DURATION), true, "SET_GEN_DURATION");
}

void InputDevice::Effect::set_trigger(const DeviceObject& trigger)
{
    if (!effect_ || !trigger.effect_trigger() || trigger.device() != device_) return;
    description_.dwTriggerButton = trigger.type();
    check(effect_->SetParameters(&description_, DIEP_TRIGGERBUTTON), true, "SET_GEN_TRIGGER");
}

void InputDevice::Effect::upload_type_params()
{
    if (effect_) check(effect_->SetParameters(&description_, DIEP_TYPESPECIFICPARAMS), true, "UPLOAD_TYPESPEC_PARAMS");
}

void InputDevice::Effect::set_ramp(std::int32_t start, std::int32_t end)
{
    if (!effect_ || parameter_kind_ != kRamp) return;
    ramp_.lStart = start;
    ramp_.lEnd = end;
    upload_type_params();
}

void InputDevice::Effect::set_coefficients(std::int32_t positive, std::int32_t negative)
{
    if (!effect_ || parameter_kind_ != kCondition) return;
    condition_.lPositiveCoefficient = positive;
    condition_.lNegativeCoefficient = negative;
    upload_type_params();
}

void ForceEffect::start(std::uint32_t iterations, bool solo)
{
    if (effect_) effect_->start(iterations, solo ? DIES_SOLO : 0);
}

void ForceEffect::stop()
{
    if (effect_) effect_->stop();
}

void ForceEffect::download()
{
    if (effect_) effect_->download();
}

void ForceEffect::set_duration(std::uint32_t microseconds)
{
    if (effect_) effect_->set_duration(microseconds);
}

void ForceEffect::set_params_kind1(std::int32_t start, std::int32_t end)
{
    if (effect_) effect_->set_ramp(start, end);
}

void ForceEffect::set_params_kind3(std::int32_t positive, std::int32_t negative)
{
    if (effect_) effect_->set_coefficients(positive, negative);
}

}  // namespace qrn
