#include <algorithm>
#include <cstring>

#include "platform/dinput8/sdl/sdl_input.h"

namespace dinput8::sdl {
namespace {

struct EffectType {
    const GUID* guid;
    DWORD directinput_type;
    unsigned sdl_type;
    const char* name;
};

const EffectType kTypes[] = {
    {&GUID_ConstantForce, DIEFT_CONSTANTFORCE, SDL_HAPTIC_CONSTANT, "Constant Force"},
    {&GUID_RampForce, DIEFT_RAMPFORCE, SDL_HAPTIC_RAMP, "Ramp Force"},
    {&GUID_Sine, DIEFT_PERIODIC, SDL_HAPTIC_SINE, "Sine"},
    {&GUID_Triangle, DIEFT_PERIODIC, SDL_HAPTIC_TRIANGLE, "Triangle"},
    {&GUID_SawtoothUp, DIEFT_PERIODIC, SDL_HAPTIC_SAWTOOTHUP, "Sawtooth Up"},
    {&GUID_SawtoothDown, DIEFT_PERIODIC, SDL_HAPTIC_SAWTOOTHDOWN, "Sawtooth Down"},
    {&GUID_Spring, DIEFT_CONDITION, SDL_HAPTIC_SPRING, "Spring"},
    {&GUID_Damper, DIEFT_CONDITION, SDL_HAPTIC_DAMPER, "Damper"},
    {&GUID_Inertia, DIEFT_CONDITION, SDL_HAPTIC_INERTIA, "Inertia"},
    {&GUID_Friction, DIEFT_CONDITION, SDL_HAPTIC_FRICTION, "Friction"},
};

const EffectType* find_type(const GUID& guid)
{
    for (const EffectType& type : kTypes) {
        if (*type.guid == guid) return &type;
    }
    return nullptr;
}

// Microseconds to SDL's milliseconds; INFINITE stays infinite.
Uint32 milliseconds(DWORD microseconds)
{
    return microseconds == INFINITE ? SDL_HAPTIC_INFINITY : microseconds / 1000;
}

// A force of -10000..10000 onto SDL's -32767..32767.
Sint16 force(LONG value)
{
    return static_cast<Sint16>(std::clamp<std::int64_t>(std::int64_t{value} * 32767 / DI_FFNOMINALMAX, -32767, 32767));
}

// A saturation of 0..10000 onto 0..65535; 0 is taken as no limit.
Uint16 saturation(DWORD value)
{
    if (value == 0) return 0xFFFF;
    return static_cast<Uint16>(std::min<std::uint64_t>(std::uint64_t{value} * 0xFFFF / DI_FFNOMINALMAX, 0xFFFF));
}

class HapticEffect final : public d3d8::RefCounted<IDirectInputEffect> {
public:
    HapticEffect(JoystickDevice* device, const EffectType& type, const DIEFFECT& parameters)
        : device_(device), type_(type)
    {
        device_->AddRef();
        take(parameters, DIEP_DURATION | DIEP_GAIN | DIEP_TRIGGERBUTTON | DIEP_TYPESPECIFICPARAMS);
        direction_ = parameters.rglDirection && parameters.cAxes > 0 ? parameters.rglDirection[0] : 0;
    }

    HRESULT SetParameters(const DIEFFECT* parameters, DWORD flags) override
    {
        if (!parameters) return DIERR_INVALIDPARAM;
        take(*parameters, flags);
        return id_ >= 0 ? Download() : DI_OK;
    }

    HRESULT Start(DWORD iterations, DWORD flags) override
    {
        SDL_Haptic* haptic = device_->haptic();
        if (!haptic) return DIERR_INPUTLOST;
        if (id_ < 0 && FAILED(Download())) return DIERR_NOTDOWNLOADED;
        if (flags & DIES_SOLO) SDL_HapticStopAll(haptic);
        const Uint32 count = iterations == INFINITE ? SDL_HAPTIC_INFINITY : iterations;
        return SDL_HapticRunEffect(haptic, id_, count) == 0 ? DI_OK : DIERR_GENERIC;
    }

    HRESULT Stop() override
    {
        SDL_Haptic* haptic = device_->haptic();
        if (!haptic || id_ < 0) return DI_OK;
        return SDL_HapticStopEffect(haptic, id_) == 0 ? DI_OK : DIERR_GENERIC;
    }

    HRESULT Download() override
    {
        SDL_Haptic* haptic = device_->haptic();
        if (!haptic) return DIERR_INPUTLOST;
        SDL_HapticEffect effect = describe();
        if (id_ >= 0) return SDL_HapticUpdateEffect(haptic, id_, &effect) == 0 ? DI_OK : DIERR_GENERIC;
        id_ = SDL_HapticNewEffect(haptic, &effect);
        return id_ >= 0 ? DI_OK : DIERR_GENERIC;
    }

private:
    ~HapticEffect() override
    {
        if (id_ >= 0 && device_->haptic()) SDL_HapticDestroyEffect(device_->haptic(), id_);
        device_->Release();
    }

    void take(const DIEFFECT& parameters, DWORD flags)
    {
        if (flags & DIEP_DURATION) duration_ = parameters.dwDuration;
        if (flags & DIEP_TRIGGERBUTTON) trigger_ = parameters.dwTriggerButton;
        if ((flags & DIEP_TYPESPECIFICPARAMS) && parameters.lpvTypeSpecificParams) {
            const std::size_t size = std::min<std::size_t>(parameters.cbTypeSpecificParams, sizeof specific_);
            std::memset(specific_, 0, sizeof specific_);
            std::memcpy(specific_, parameters.lpvTypeSpecificParams, size);
        }
    }

    SDL_HapticEffect describe() const
    {
        SDL_HapticEffect effect;
        std::memset(&effect, 0, sizeof effect);
        SDL_HapticDirection direction{};
        direction.type = SDL_HAPTIC_CARTESIAN;
        direction.dir[0] = direction_ < 0 ? -1 : 1;
        // The trigger is a button object; SDL counts buttons from 1 (0: none).
        const Uint16 button = trigger_ == DIEB_NOTRIGGER ? 0 : static_cast<Uint16>(DIDFT_GETINSTANCE(trigger_) + 1);
        switch (type_.directinput_type) {
        case DIEFT_CONSTANTFORCE: {
            DICONSTANTFORCE constant;
            std::memcpy(&constant, specific_, sizeof constant);
            effect.constant.type = SDL_HAPTIC_CONSTANT;
            effect.constant.direction = direction;
            effect.constant.length = milliseconds(duration_);
            effect.constant.button = button;
            effect.constant.level = force(constant.lMagnitude);
            break;
        }
        case DIEFT_RAMPFORCE: {
            DIRAMPFORCE ramp;
            std::memcpy(&ramp, specific_, sizeof ramp);
            effect.ramp.type = SDL_HAPTIC_RAMP;
            effect.ramp.direction = direction;
            effect.ramp.length = milliseconds(duration_);
            effect.ramp.button = button;
            effect.ramp.start = force(ramp.lStart);
            effect.ramp.end = force(ramp.lEnd);
            break;
        }
        case DIEFT_PERIODIC: {
            DIPERIODIC periodic;
            std::memcpy(&periodic, specific_, sizeof periodic);
            effect.periodic.type = static_cast<Uint16>(type_.sdl_type);
            effect.periodic.direction = direction;
            effect.periodic.length = milliseconds(duration_);
            effect.periodic.button = button;
            effect.periodic.period = static_cast<Uint16>(std::min<DWORD>(periodic.dwPeriod / 1000, 0xFFFF));
            effect.periodic.magnitude = force(static_cast<LONG>(std::min<DWORD>(periodic.dwMagnitude, 10000)));
            effect.periodic.offset = force(periodic.lOffset);
            effect.periodic.phase = static_cast<Uint16>(periodic.dwPhase % 36000);
            break;
        }
        case DIEFT_CONDITION: {
            DICONDITION condition;
            std::memcpy(&condition, specific_, sizeof condition);
            effect.condition.type = static_cast<Uint16>(type_.sdl_type);
            effect.condition.direction = direction;
            effect.condition.length = milliseconds(duration_);
            effect.condition.button = button;
            effect.condition.right_sat[0] = saturation(condition.dwPositiveSaturation);
            effect.condition.left_sat[0] = saturation(condition.dwNegativeSaturation);
            effect.condition.right_coeff[0] = force(condition.lPositiveCoefficient);
            effect.condition.left_coeff[0] = force(condition.lNegativeCoefficient);
            effect.condition.deadband[0] = static_cast<Uint16>(std::clamp<LONG>(condition.lDeadBand, 0, 10000) * 0xFFFF / 10000);
            effect.condition.center[0] = force(condition.lOffset);
            break;
        }
        default:
            break;
        }
        return effect;
    }

    JoystickDevice* device_;
    const EffectType& type_;
    DWORD duration_ = INFINITE;
    DWORD trigger_ = DIEB_NOTRIGGER;
    LONG direction_ = 0;
    unsigned char specific_[sizeof(DICONDITION)] = {};
    int id_ = -1;
};

}  // namespace

IDirectInputEffect* make_haptic_effect(JoystickDevice* device, const GUID& type, const DIEFFECT& parameters,
                                       HRESULT* result)
{
    const EffectType* found = find_type(type);
    if (!found || !device->haptic() || !(SDL_HapticQuery(device->haptic()) & found->sdl_type)) {
        *result = DIERR_UNSUPPORTED;
        return nullptr;
    }
    *result = DI_OK;
    return new HapticEffect(device, *found, parameters);
}

std::vector<DIEFFECTINFOA> haptic_effect_infos(SDL_Haptic* haptic)
{
    std::vector<DIEFFECTINFOA> infos;
    if (!haptic) return infos;
    const unsigned supported = SDL_HapticQuery(haptic);
    for (const EffectType& type : kTypes) {
        if (!(supported & type.sdl_type)) continue;
        DIEFFECTINFOA& info = infos.emplace_back();
        info.guid = *type.guid;
        info.dwEffType = type.directinput_type;
        info.dwStaticParams = info.dwDynamicParams = DIEP_DURATION | DIEP_TRIGGERBUTTON | DIEP_TYPESPECIFICPARAMS;
        std::strncpy(info.tszName, type.name, sizeof info.tszName - 1);
    }
    return infos;
}

}  // namespace dinput8::sdl
