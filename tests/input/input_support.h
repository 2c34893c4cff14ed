#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/input/input_hub.h"
#include "engine/input/virtual_device.h"
#include "platform/dinput8/fake/fake_direct_input.h"
#include "platform/win32/performance_counter.h"

namespace qrn::testing {

using dinput8::fake::FakeBackEnd;
using dinput8::fake::FakeDevice;

// A hub over a fake back end whose devices the test describes first, with the
// performance counter held so that passes are exactly timed.
class FakeHubFixture {
public:
    FakeBackEnd back_end;
    win32::testing::HeldPerformanceCounter counter{0};
    std::unique_ptr<InputHub> hub;

    // A keyboard "Keys" with the given key codes.
    FakeDevice& add_keyboard(const std::vector<dinput8::BYTE>& codes = {dinput8::DIK_A, dinput8::DIK_D,
                                                                         dinput8::DIK_SPACE})
    {
        return back_end.devices.emplace_back(dinput8::fake::keyboard("Keys", next_id(), codes));
    }

    InputHub& make_hub()
    {
        hub = std::make_unique<InputHub>(dinput8::GUID{}, "test", nullptr, back_end.factory());
        return *hub;
    }

    // Sets a key of the named fake device down or up.
    void set_key(const std::string& product, dinput8::BYTE code, bool down)
    {
        back_end.device(product).set_byte(code, down ? 0x80 : 0);
    }

    // One pass a given number of seconds after the last.
    void pass(double seconds = 0.01)
    {
        std::int64_t frequency = 1;
        win32::QueryPerformanceFrequency(&frequency);
        counter.advance(static_cast<std::int64_t>(seconds * static_cast<double>(frequency)));
        hub->update();
    }

    InputDevice& device(const std::string& short_name)
    {
        for (const auto& device : hub->devices()) {
            if (device->short_name() == short_name) return *device;
        }
        throw std::out_of_range("no device " + short_name);
    }

    InputDevice::DeviceObject& object(const std::string& short_name, const std::string& object_name)
    {
        InputDevice& d = device(short_name);
        for (std::uint32_t i = 0; i < d.object_count(); ++i) {
            if (d.object(i)->name() == object_name) return *d.object(i);
        }
        throw std::out_of_range("no object " + object_name + " on " + short_name);
    }

    InputHub::VirtualDevice& control(const std::string& name, std::int32_t type)
    {
        return *hub->virtual_device(hub->create_virtual_device(name, type, 0));
    }

    std::uint32_t next_id() { return ++ids_; }

private:
    std::uint32_t ids_ = 0x100;
};

}  // namespace qrn::testing
