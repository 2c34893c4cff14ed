// One input-hub pass as the main loop runs it: three devices (a keyboard, a
// three-button mouse with a wheel, a gamepad) on the fake back end without call
// recording, 40 controls and 60 bindings (keys, mouse axes and buttons, pad axes,
// buttons and the hat; some inverted, some muted), with changing device states.
// Reported as microseconds per pass and heap allocations per pass (there must be
// none).
#include <benchmark/benchmark.h>

#include "bench/allocation_counter.h"
#include "engine/input/input_hub.h"
#include "engine/input/virtual_device.h"
#include "platform/dinput8/fake/fake_direct_input.h"

namespace {

using namespace dinput8;

void BM_InputHubUpdate(benchmark::State& state)
{
    fake::FakeBackEnd back_end;
    std::vector<BYTE> keys;
    for (BYTE code = DIK_Q; code <= DIK_M; ++code) keys.push_back(code);  // 29 keys
    back_end.devices.push_back(fake::keyboard("Keys", 1, keys));
    back_end.devices.push_back(fake::mouse("Mouse", 2, 3, true));
    back_end.devices.push_back(fake::joystick(DI8DEVTYPE_GAMEPAD, "Pad", 3, 0, 1, 12));
    qrn::InputHub hub(GUID{}, "bench", nullptr, back_end.factory());
    back_end.recording = false;

    using qrn::InputDevice;
    int bindings = 0;
    for (int c = 0; c < 40; ++c) {
        const std::int32_t type = c % 4 == 0 ? qrn::I_VirtualDevice::kAxis : qrn::I_VirtualDevice::kButton;
        auto* control = hub.virtual_device(hub.create_virtual_device("Control " + std::to_string(c), type, c));
        control->set_rate_limited(c % 3 == 0);
        control->set_dead_zone(-0.1f, 0.1f);
        control->add_binding(InputDevice::kKeyboard, InputDevice::kKey, keys[std::size_t(c) % keys.size()], c % 4 == 0);
        ++bindings;
        if (c < 20) {
            static const std::int32_t second[][3] = {
                {InputDevice::kMouse, InputDevice::kXAxis, -1},  {InputDevice::kMouse, InputDevice::kButton, 12},
                {InputDevice::kGamepad, InputDevice::kXAxis, -1}, {InputDevice::kGamepad, InputDevice::kButton, -1},
                {InputDevice::kMouse, InputDevice::kButton, 20}};
            const auto& s = second[c % 5];
            control->add_binding(s[0], s[1], s[2], false);
            ++bindings;
        }
    }
    hub.bindings()[5]->set_muted(true);
    if (bindings != 60 || hub.bindings().size() != 60) {
        state.SkipWithError("the set-up did not make 60 bindings");
        return;
    }

    hub.update();  // the controls' input lists reach their size once
    long pass = 0;
    long pass_allocations = 0;
    for (auto _ : state) {
        fake::FakeDevice& keyboard = back_end.devices[0];
        keyboard.state[keys[std::size_t(pass) % keys.size()]] ^= 0x80;
        back_end.devices[1].set_long(0, static_cast<LONG>(pass % 7) - 3);
        back_end.devices[2].set_long(0, static_cast<LONG>((pass * 37) % 20001) - 10000);
        const long before = corvane_bench::allocations.load(std::memory_order_relaxed);
        hub.update();
        pass_allocations += corvane_bench::allocations.load(std::memory_order_relaxed) - before;
        benchmark::DoNotOptimize(hub.virtual_device(0)->axis_state());
        ++pass;
    }
    state.counters["allocations_per_pass"] =
        static_cast<double>(pass_allocations) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_InputHubUpdate)->Unit(benchmark::kMicrosecond);

}  // namespace
