#pragma once

// DirectInput 8 shaped interfaces: the object that lists and makes input devices,
// the device with its objects, states and force-feedback effects, and the effect.
// Two back ends implement them: SDL2 (DirectInput8Create, below) and a recording
// fake for engine tests (fake/fake_direct_input.h).
//
// Conventions kept at this interface, whatever the back end:
// - every call answers a result code; nothing throws or aborts;
// - objects are reference counted: a Create call hands out one reference, Release
//   gives it back, the last Release deletes the object;
// - devices are listed once, in a stable order, and never appear later; a device
//   that goes away stays and fails to acquire until it comes back.

#include <cstdint>

#include "platform/dinput8/keys.h"

namespace dinput8 {

using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using LONG = std::int32_t;
using BOOL = std::int32_t;
using HRESULT = std::int32_t;
using HWND = void*;       // the SDL window of platform/win32
using HINSTANCE = void*;  // the program module; not used

struct GUID {
    std::uint32_t Data1 = 0;
    std::uint16_t Data2 = 0;
    std::uint16_t Data3 = 0;
    std::uint8_t Data4[8] = {};

    friend bool operator==(const GUID&, const GUID&) = default;
};

inline constexpr bool SUCCEEDED(HRESULT hr) { return hr >= 0; }
inline constexpr bool FAILED(HRESULT hr) { return hr < 0; }
inline constexpr HRESULT hresult(std::uint32_t code) { return static_cast<HRESULT>(code); }

// Results.
inline constexpr HRESULT DI_OK = 0;
inline constexpr HRESULT S_FALSE = 1;
inline constexpr HRESULT DI_NOEFFECT = 1;  // also: already acquired, nothing to poll
inline constexpr HRESULT DI_DOWNLOADSKIPPED = 3;
inline constexpr HRESULT E_FAIL = hresult(0x80004005);
inline constexpr HRESULT DIERR_GENERIC = E_FAIL;
inline constexpr HRESULT DIERR_UNSUPPORTED = hresult(0x80004001);
inline constexpr HRESULT DIERR_INVALIDPARAM = hresult(0x80070057);
inline constexpr HRESULT DIERR_OTHERAPPHASPRIO = hresult(0x80070005);  // not in the foreground
inline constexpr HRESULT DIERR_NOTACQUIRED = hresult(0x8007000C);
inline constexpr HRESULT DIERR_INPUTLOST = hresult(0x8007001E);
inline constexpr HRESULT DIERR_DEVICENOTREG = hresult(0x80040154);
inline constexpr HRESULT DIERR_OLDDIRECTINPUTVERSION = hresult(0x8007047E);
inline constexpr HRESULT DIERR_UNPLUGGED = hresult(0x80040209);
inline constexpr HRESULT DIERR_NOTDOWNLOADED = hresult(0x80040203);

inline constexpr DWORD DIRECTINPUT_VERSION = 0x0800;
inline constexpr DWORD INFINITE = 0xFFFFFFFFu;

// Enumeration.
inline constexpr BOOL DIENUM_STOP = 0;
inline constexpr BOOL DIENUM_CONTINUE = 1;
inline constexpr DWORD DI8DEVCLASS_ALL = 0;
inline constexpr DWORD DIEDFL_ALLDEVICES = 0;

// Device types (low byte of dwDevType).
inline constexpr DWORD DI8DEVTYPE_DEVICE = 0x11;
inline constexpr DWORD DI8DEVTYPE_MOUSE = 0x12;
inline constexpr DWORD DI8DEVTYPE_KEYBOARD = 0x13;
inline constexpr DWORD DI8DEVTYPE_JOYSTICK = 0x14;
inline constexpr DWORD DI8DEVTYPE_GAMEPAD = 0x15;
inline constexpr DWORD DI8DEVTYPE_DRIVING = 0x16;
inline constexpr DWORD DI8DEVTYPE_FLIGHT = 0x17;
inline constexpr DWORD GET_DIDEVICE_TYPE(DWORD dev_type) { return dev_type & 0xFF; }

// Cooperative levels.
inline constexpr DWORD DISCL_EXCLUSIVE = 0x1;
inline constexpr DWORD DISCL_NONEXCLUSIVE = 0x2;
inline constexpr DWORD DISCL_FOREGROUND = 0x4;
inline constexpr DWORD DISCL_BACKGROUND = 0x8;

// Object types (dwType): kind bits, instance number in bits 8..23, force-feedback flags.
inline constexpr DWORD DIDFT_ALL = 0;
inline constexpr DWORD DIDFT_RELAXIS = 0x1;
inline constexpr DWORD DIDFT_ABSAXIS = 0x2;
inline constexpr DWORD DIDFT_PSHBUTTON = 0x4;
inline constexpr DWORD DIDFT_TGLBUTTON = 0x8;
inline constexpr DWORD DIDFT_POV = 0x10;
inline constexpr DWORD DIDFT_FFACTUATOR = 0x01000000;
inline constexpr DWORD DIDFT_FFEFFECTTRIGGER = 0x02000000;
inline constexpr DWORD DIDFT_MAKEINSTANCE(DWORD n) { return (n & 0xFFFF) << 8; }
inline constexpr DWORD DIDFT_GETINSTANCE(DWORD type) { return (type >> 8) & 0xFFFF; }

// Object flags (dwFlags).
inline constexpr DWORD DIDOI_FFACTUATOR = 0x1;
inline constexpr DWORD DIDOI_FFEFFECTTRIGGER = 0x2;

// Properties.
inline constexpr DWORD DIPROP_AXISMODE = 2;
inline constexpr DWORD DIPROP_RANGE = 4;
inline constexpr DWORD DIPH_DEVICE = 0;
inline constexpr DWORD DIPH_BYOFFSET = 1;
inline constexpr DWORD DIPROPAXISMODE_ABS = 0;
inline constexpr DWORD DIPROPAXISMODE_REL = 1;

// Effects.
inline constexpr DWORD DIEFT_ALL = 0;
inline constexpr DWORD DIEFT_CONSTANTFORCE = 0x01;
inline constexpr DWORD DIEFT_RAMPFORCE = 0x02;
inline constexpr DWORD DIEFT_PERIODIC = 0x03;
inline constexpr DWORD DIEFT_CONDITION = 0x04;
inline constexpr DWORD DIEFT_CUSTOMFORCE = 0x05;
inline constexpr DWORD DIEFT_HARDWARE = 0xFF;
inline constexpr DWORD DIEFT_GETTYPE(DWORD type) { return type & 0xFF; }
inline constexpr DWORD DIEFF_OBJECTIDS = 0x01;
inline constexpr DWORD DIEFF_OBJECTOFFSETS = 0x02;
inline constexpr DWORD DIEFF_CARTESIAN = 0x10;
inline constexpr DWORD DIEP_DURATION = 0x01;
inline constexpr DWORD DIEP_GAIN = 0x04;
inline constexpr DWORD DIEP_TRIGGERBUTTON = 0x08;
inline constexpr DWORD DIEP_TYPESPECIFICPARAMS = 0x100;
inline constexpr DWORD DIES_SOLO = 0x1;
inline constexpr DWORD DIEB_NOTRIGGER = 0xFFFFFFFFu;
inline constexpr LONG DI_FFNOMINALMAX = 10000;
// The size the engine puts in DIEFFECT::dwSize: the structure's size with 32-bit pointers.
inline constexpr DWORD DIEFFECT_SIZE = 56;

// Object type GUIDs.
inline constexpr GUID GUID_XAxis{0xA36D02E0, 0xC9F3, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
inline constexpr GUID GUID_YAxis{0xA36D02E1, 0xC9F3, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
inline constexpr GUID GUID_ZAxis{0xA36D02E2, 0xC9F3, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
inline constexpr GUID GUID_RxAxis{0xA36D02F4, 0xC9F3, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
inline constexpr GUID GUID_RyAxis{0xA36D02F5, 0xC9F3, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
inline constexpr GUID GUID_RzAxis{0xA36D02E3, 0xC9F3, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
inline constexpr GUID GUID_Slider{0xA36D02E4, 0xC9F3, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
inline constexpr GUID GUID_Button{0xA36D02F0, 0xC9F3, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
inline constexpr GUID GUID_Key{0x55728220, 0xD33C, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
inline constexpr GUID GUID_POV{0xA36D02F2, 0xC9F3, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
inline constexpr GUID GUID_Unknown{0xA36D02F3, 0xC9F3, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};

// Effect GUIDs.
inline constexpr GUID effect_guid(std::uint32_t n)
{
    return GUID{0x13541C20 + n, 0x8E33, 0x11D0, {0x9A, 0xD0, 0x00, 0xA0, 0xC9, 0xA0, 0x6E, 0x35}};
}
inline constexpr GUID GUID_ConstantForce = effect_guid(0);
inline constexpr GUID GUID_RampForce = effect_guid(1);
inline constexpr GUID GUID_Square = effect_guid(2);
inline constexpr GUID GUID_Sine = effect_guid(3);
inline constexpr GUID GUID_Triangle = effect_guid(4);
inline constexpr GUID GUID_SawtoothUp = effect_guid(5);
inline constexpr GUID GUID_SawtoothDown = effect_guid(6);
inline constexpr GUID GUID_Spring = effect_guid(7);
inline constexpr GUID GUID_Damper = effect_guid(8);
inline constexpr GUID GUID_Inertia = effect_guid(9);
inline constexpr GUID GUID_Friction = effect_guid(10);
inline constexpr GUID GUID_CustomForce = effect_guid(11);

// The interface asked for by DirectInput8Create.
inline constexpr GUID IID_IDirectInput8A{0xBF798030, 0x483A, 0x4DA2, {0xAA, 0x99, 0x5D, 0x64, 0xED, 0x36, 0x97, 0x00}};

struct DIDEVICEINSTANCEA {
    DWORD dwSize = sizeof(DIDEVICEINSTANCEA);
    GUID guidInstance;
    GUID guidProduct;
    DWORD dwDevType = 0;
    char tszInstanceName[260] = {};
    char tszProductName[260] = {};
    GUID guidFFDriver;
    WORD wUsagePage = 0;
    WORD wUsage = 0;
};
static_assert(sizeof(DIDEVICEINSTANCEA) == 580);

struct DIDEVICEOBJECTINSTANCEA {
    DWORD dwSize = sizeof(DIDEVICEOBJECTINSTANCEA);
    GUID guidType;
    DWORD dwOfs = 0;
    DWORD dwType = 0;
    DWORD dwFlags = 0;
    char tszName[260] = {};
    DWORD dwFFMaxForce = 0;
    DWORD dwFFForceResolution = 0;
};

struct DIEFFECTINFOA {
    DWORD dwSize = sizeof(DIEFFECTINFOA);
    GUID guid;
    DWORD dwEffType = 0;
    DWORD dwStaticParams = 0;
    DWORD dwDynamicParams = 0;
    char tszName[260] = {};
};
static_assert(sizeof(DIEFFECTINFOA) == 292);

struct DIPROPHEADER {
    DWORD dwSize = 0;
    DWORD dwHeaderSize = sizeof(DIPROPHEADER);
    DWORD dwObj = 0;
    DWORD dwHow = DIPH_DEVICE;
};
struct DIPROPDWORD {
    DIPROPHEADER diph{sizeof(DIPROPDWORD)};
    DWORD dwData = 0;
};
struct DIPROPRANGE {
    DIPROPHEADER diph{sizeof(DIPROPRANGE)};
    LONG lMin = 0;
    LONG lMax = 0;
};

// A state layout; only its size and axis mode matter to the back ends.
struct DIDATAFORMAT {
    DWORD dwSize = sizeof(DIDATAFORMAT);
    DWORD dwObjSize = 0;
    DWORD dwFlags = 0;  // DIDF_ABSAXIS or DIDF_RELAXIS
    DWORD dwDataSize = 0;
    DWORD dwNumObjs = 0;
};
inline constexpr DWORD DIDF_ABSAXIS = 1;
inline constexpr DWORD DIDF_RELAXIS = 2;
// 256 key bytes; DIMOUSESTATE2; DIJOYSTATE2.
extern const DIDATAFORMAT c_dfDIKeyboard;
extern const DIDATAFORMAT c_dfDIMouse2;
extern const DIDATAFORMAT c_dfDIJoystick2;

struct DIMOUSESTATE2 {
    LONG lX = 0, lY = 0, lZ = 0;  // movement since the last read
    BYTE rgbButtons[8] = {};       // bit 7 set while down
};
static_assert(sizeof(DIMOUSESTATE2) == 20);

struct DIJOYSTATE2 {
    LONG lX = 0, lY = 0, lZ = 0, lRx = 0, lRy = 0, lRz = 0;
    LONG rglSlider[2] = {};
    DWORD rgdwPOV[4] = {};  // hundredths of a degree clockwise from north; 0xFFFFFFFF centred
    BYTE rgbButtons[128] = {};
    LONG lVX = 0, lVY = 0, lVZ = 0, lVRx = 0, lVRy = 0, lVRz = 0;
    LONG rglVSlider[2] = {};
    LONG lAX = 0, lAY = 0, lAZ = 0, lARx = 0, lARy = 0, lARz = 0;
    LONG rglASlider[2] = {};
    LONG lFX = 0, lFY = 0, lFZ = 0, lFRx = 0, lFRy = 0, lFRz = 0;
    LONG rglFSlider[2] = {};
};
static_assert(sizeof(DIJOYSTATE2) == 272);

// Type-specific effect parameters.
struct DICONSTANTFORCE {
    LONG lMagnitude = 0;
};
struct DIRAMPFORCE {
    LONG lStart = 0;
    LONG lEnd = 0;
};
struct DIPERIODIC {
    DWORD dwMagnitude = 0;
    LONG lOffset = 0;
    DWORD dwPhase = 0;
    DWORD dwPeriod = 0;
};
struct DICONDITION {
    LONG lOffset = 0;
    LONG lPositiveCoefficient = 0;
    LONG lNegativeCoefficient = 0;
    DWORD dwPositiveSaturation = 0;
    DWORD dwNegativeSaturation = 0;
    LONG lDeadBand = 0;
};
struct DICUSTOMFORCE {
    DWORD cChannels = 0;
    DWORD dwSamplePeriod = 0;
    DWORD cSamples = 0;
    LONG* rglForceData = nullptr;
};

struct DIEFFECT {
    DWORD dwSize = 0;
    DWORD dwFlags = 0;
    DWORD dwDuration = 0;  // microseconds; INFINITE runs until stopped
    DWORD dwSamplePeriod = 0;
    DWORD dwGain = 0;
    DWORD dwTriggerButton = 0;
    DWORD dwTriggerRepeatInterval = 0;
    DWORD cAxes = 0;
    DWORD* rgdwAxes = nullptr;
    LONG* rglDirection = nullptr;
    void* lpEnvelope = nullptr;
    DWORD cbTypeSpecificParams = 0;
    void* lpvTypeSpecificParams = nullptr;
    DWORD dwStartDelay = 0;
};

class IUnknown {
public:
    virtual std::uint32_t AddRef() = 0;
    // Drops one reference; returns the count left (0: the object is gone).
    virtual std::uint32_t Release() = 0;

protected:
    virtual ~IUnknown() = default;
};

using LPDIENUMDEVICESCALLBACKA = BOOL (*)(const DIDEVICEINSTANCEA* instance, void* context);
using LPDIENUMDEVICEOBJECTSCALLBACKA = BOOL (*)(const DIDEVICEOBJECTINSTANCEA* object, void* context);
using LPDIENUMEFFECTSCALLBACKA = BOOL (*)(const DIEFFECTINFOA* effect, void* context);

class IDirectInputEffect : public IUnknown {
public:
    // Changes the parameters that flags (DIEP_) name; DI_OK when applied.
    virtual HRESULT SetParameters(const DIEFFECT* effect, DWORD flags) = 0;
    // Downloads the effect when needed and plays it iterations times (INFINITE: until
    // stopped); DIES_SOLO stops the device's other effects first.
    virtual HRESULT Start(DWORD iterations, DWORD flags) = 0;
    virtual HRESULT Stop() = 0;
    // Puts the effect on the device (creates or updates it there).
    virtual HRESULT Download() = 0;
};

class IDirectInputDevice8A : public IUnknown {
public:
    virtual HRESULT EnumObjects(LPDIENUMDEVICEOBJECTSCALLBACKA callback, void* context, DWORD flags) = 0;
    virtual HRESULT SetProperty(DWORD property, const DIPROPHEADER* header) = 0;
    // DI_OK, or S_FALSE when already acquired; a failure code when the device is gone
    // or, at a foreground level, its window does not have the input focus.
    virtual HRESULT Acquire() = 0;
    virtual HRESULT Unacquire() = 0;
    // Copies the current state (layout of the data format) into data. A key or
    // mouse button pressed since the device's last read reads down, even when it
    // was released again in between, so a press shorter than a frame still counts.
    virtual HRESULT GetDeviceState(DWORD size, void* data) = 0;
    virtual HRESULT SetDataFormat(const DIDATAFORMAT* format) = 0;
    virtual HRESULT SetCooperativeLevel(HWND window, DWORD flags) = 0;
    virtual HRESULT CreateEffect(const GUID& effect, const DIEFFECT* parameters, IDirectInputEffect** out,
                                 IUnknown* outer) = 0;
    virtual HRESULT EnumEffects(LPDIENUMEFFECTSCALLBACKA callback, void* context, DWORD type) = 0;
    // DI_OK or DI_NOEFFECT while the device is there and acquired; DIERR_INPUTLOST or
    // DIERR_NOTACQUIRED otherwise.
    virtual HRESULT Poll() = 0;
};

class IDirectInput8A : public IUnknown {
public:
    virtual HRESULT CreateDevice(const GUID& instance, IDirectInputDevice8A** out, IUnknown* outer) = 0;
    virtual HRESULT EnumDevices(DWORD device_class, LPDIENUMDEVICESCALLBACKA callback, void* context,
                                DWORD flags) = 0;
};

// The SDL back end: the keyboard, the mouse and every SDL joystick at the time of
// the call. Starts SDL's joystick, game-controller and haptic systems (and the
// event system) when needed. Answers DIERR_OLDDIRECTINPUTVERSION for a version
// other than 0x0800, E_FAIL when SDL cannot start. With CORVANE_INPUT_PLAYBACK
// naming a file, its timed events are fed into the event pump (input_playback.h).
HRESULT DirectInput8Create(HINSTANCE module, DWORD version, const GUID& interface_id, void** out,
                           IUnknown* outer);

}  // namespace dinput8
