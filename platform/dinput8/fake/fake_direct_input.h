#pragma once

// A DirectInput 8 back end without devices of its own, for tests of the code above
// it: it lists the devices a test describes, answers each read with the state the
// test set, records every call that reaches it in order, and fails the calls a test
// chooses.

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/dinput8/dinput8.h"

namespace dinput8::fake {

// One device as a test describes it.
struct FakeDevice {
    DIDEVICEINSTANCEA instance;
    std::vector<DIDEVICEOBJECTINSTANCEA> objects;  // in EnumObjects order
    std::vector<DIEFFECTINFOA> effects;            // in EnumEffects order
    // What GetDeviceState copies (cut or padded with zeros to the size asked for).
    std::vector<BYTE> state;

    bool create_fails = false;    // CreateDevice answers E_FAIL
    bool acquire_refused = false; // Acquire answers DIERR_OTHERAPPHASPRIO
    bool unplugged = false;       // Acquire answers DIERR_UNPLUGGED, Poll DIERR_INPUTLOST
    std::set<int> failing_polls;  // these Poll calls (1 = the first) answer DIERR_INPUTLOST

    // Filled by the fake.
    bool acquired = false;
    int poll_calls = 0;

    // Sets the state bytes at offset to the value (the state grows as needed).
    void set_bytes(std::size_t offset, const void* bytes, std::size_t count);
    void set_long(std::size_t offset, LONG value) { set_bytes(offset, &value, sizeof value); }
    void set_dword(std::size_t offset, DWORD value) { set_bytes(offset, &value, sizeof value); }
    void set_byte(std::size_t offset, BYTE value) { set_bytes(offset, &value, 1); }

    // Appends an object; instance numbers count per type GUID unless given.
    DIDEVICEOBJECTINSTANCEA& add_object(const GUID& type, DWORD offset, DWORD flags = 0, const char* name = "");
};

// Devices of the usual kinds. The instance GUID's Data1 is the given id.
FakeDevice keyboard(const char* product, std::uint32_t id, const std::vector<BYTE>& key_codes);
FakeDevice mouse(const char* product, std::uint32_t id, int buttons, bool wheel);
// X and Y axes, then sliders, POVs and buttons, with their DirectInput offsets.
FakeDevice joystick(DWORD dev_type, const char* product, std::uint32_t id, int sliders, int povs, int buttons);

struct FakeCall {
    std::string target;  // the device's product name, "DirectInput" or "effect N"
    std::string name;    // the method, e.g. "SetCooperativeLevel"
    std::string args;    // its arguments as text, e.g. "5"
    std::string text() const { return target + "." + name + "(" + args + ")"; }
};

// What a test holds: the devices, the record of calls and the knobs.
class FakeBackEnd {
public:
    std::vector<FakeDevice> devices;  // in EnumDevices order
    std::vector<FakeCall> calls;
    bool recording = true;      // while false, calls are answered but not recorded
    bool create_fails = false;  // DirectInput8Create answers E_FAIL
    // Results of the effect calls by method name ("CreateEffect", "Start", "Stop",
    // "Download", "SetParameters"); DI_OK for a name not listed.
    std::map<std::string, HRESULT> effect_results;
    // The last parameters each effect (by number, from 1) was created or set with.
    std::map<int, DIEFFECT> effect_parameters;
    int effects_made = 0;
    int live_effects = 0;  // effects made and not yet released

    // A function shaped like DirectInput8Create that makes this back end's
    // interface; the back end must outlive everything it makes.
    std::function<HRESULT(HINSTANCE, DWORD, const GUID&, void**, IUnknown*)> factory();

    // The calls recorded as text, optionally only those to one target.
    std::vector<std::string> call_texts(const std::string& target = "") const;

    FakeDevice& device(const std::string& product);

    void record(const std::string& target, const std::string& name, const std::string& args = "");
};

}  // namespace dinput8::fake
