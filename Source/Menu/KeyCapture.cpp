#include "Source/Menu/KeyCapture.h"

#include <array>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "Source/Shell/context.h"
#include "Source/Shell/key_actions.h"
#include "Source/Shell/script_list_box.h"
#include "engine/input/input_hub.h"
#include "engine/input/virtual_device.h"
#include "platform/win32/event_pump.h"
#include "platform/win32/performance_counter.h"

namespace {

using qrn::InputDevice;
using Control = qrn::InputHub::VirtualDevice;
using Controls = std::array<Control*, KeyCapture::kActionCount>;

constexpr double kSettleSeconds = 0.25;

bool is_axis(std::int32_t kind) { return kind >= InputDevice::kXAxis && kind <= InputDevice::kZRotation; }

// Sliders and hats never count: they rest anywhere, so they cannot be told from a
// deliberate movement. Keys read -1 while up.
bool counts_as_pressed(const InputDevice::DeviceObject& object)
{
    const std::int32_t kind = object.kind();
    const float value = object.value();
    if (is_axis(kind)) return value > 0.5f || value < -0.5f;
    if (kind == InputDevice::kButton) return value > 0.0f;
    if (kind == InputDevice::kKey) return value > -1.0f;
    return false;
}

struct Input {
    InputDevice* device = nullptr;
    InputDevice::DeviceObject* object = nullptr;
};

// The first pressed object of `device`, other than `skipped`.
Input first_pressed(InputDevice& device, const InputDevice::DeviceObject* skipped)
{
    for (std::uint32_t i = 0; i < device.object_count(); ++i) {
        InputDevice::DeviceObject* object = device.object(i);
        if (object != nullptr && object != skipped && counts_as_pressed(*object)) return {&device, object};
    }
    return {};
}

Input first_pressed(const qrn::InputHub& hub)
{
    for (const auto& device : hub.devices()) {
        const Input found = first_pressed(*device, nullptr);
        if (found.object != nullptr) return found;
    }
    return {};
}

// Exclusive keyboards keep the system's shortcuts from taking the key the player
// means to bind.
void set_keyboards_exclusive(qrn::InputHub& hub, bool exclusive)
{
    hub.unacquire_all();
    for (const auto& device : hub.devices()) {
        if (device->device_kind() == InputDevice::kKeyboard) device->set_exclusive(exclusive);
    }
    if (exclusive)
        hub.reacquire();
    else
        hub.acquire_all();
}

std::string binding_text(const qrn::InputHub::Binding& binding)
{
    return binding.device()->short_name() + " - " + binding.object()->name();
}

// Removes the first binding of `control` to the new input; one at most.
void take_input_from(Control& control, const Input& first, const Input& second)
{
    const auto& bindings = control.binding_list();
    for (std::size_t i = 0; i < bindings.size(); ++i) {
        const qrn::InputHub::Binding& binding = *bindings[i];
        const bool same_first = binding.device() == first.device && binding.object() == first.object;
        const bool same_second = second.object != nullptr && binding.object() == second.object;
        if (same_first || same_second) {
            control.remove_binding(static_cast<std::int32_t>(i));
            return;
        }
    }
}

double seconds_since(std::int64_t start)
{
    std::int64_t now = 0;
    std::int64_t frequency = 1;
    win32::QueryPerformanceCounter(&now);
    win32::QueryPerformanceFrequency(&frequency);
    return static_cast<double>(now - start) / static_cast<double>(frequency);
}

}  // namespace

KeyCapture::Hooks KeyCapture::default_hooks()
{
    return {[] { win32::pump_input_events(); },
            [] {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                // A held frame clock moves on only per pass: the settle wait and
                // played-back input go on while a key is captured.
                win32::next_frame();
            }};
}

void KeyCapture::fill(ScriptListBox& list, Context& context)
{
    const auto columns = static_cast<std::size_t>(std::max(list.columnCount(), 0));
    for (std::int32_t action = 0; action < kActionCount; ++action) {
        const Control& control = *context.controll(action);
        std::vector<std::string> texts(columns);
        if (columns > 0) texts[0] = control.control_name();
        const auto& bindings = control.binding_list();
        for (std::size_t j = 0; j < 2 && j < bindings.size() && 1 + j < columns; ++j)
            texts[1 + j] = binding_text(*bindings[j]);
        list.addLine(texts, static_cast<std::uint32_t>(action), 0);
    }
}

void KeyCapture::run(ScriptListBox& list, Context& context, qrn::InputHub& hub, const Hooks& hooks)
{
    const std::int32_t action = list.selectedLine();
    if (action < 0) return;
    list.unselectAll();
    // The list is script-visible: a line a script added beyond the actions binds nothing.
    if (action >= kActionCount) return;

    // Every control first, so that a context without key actions throws before
    // anything has changed.
    Controls controls{};
    for (std::int32_t a = 0; a < kActionCount; ++a) controls[std::size_t(a)] = context.controll(a);

    const auto update = [&] {
        if (hooks.pump) hooks.pump();
        hub.update();
    };
    const auto pause = [&] {
        if (hooks.pause) hooks.pause();
    };

    update();
    Control& control = *controls[std::size_t(action)];
    control.clear_bindings();
    set_keyboards_exclusive(hub, true);

    Input first;
    for (;;) {
        update();
        first = first_pressed(hub);
        if (first.object != nullptr) break;
        pause();
    }

    // Steering by keys or buttons takes two: left (negative) then right.
    Input second;
    const std::int32_t first_kind = first.object->kind();
    if (action == 0 && (first_kind == InputDevice::kButton || first_kind == InputDevice::kKey)) {
        for (;;) {
            update();
            second = first_pressed(*first.device, first.object);
            if (second.object != nullptr) break;
            pause();
        }
        if (is_axis(second.object->kind())) {
            first = second;
            second = {};
        }
    }

    // The pedals may share one axis; everything else is bound to one action only.
    const bool pedal_pair = is_axis(first.object->kind()) && (action == 1 || action == 2);
    for (std::int32_t b = 0; b < kActionCount; ++b) {
        if (pedal_pair && (b == 1 || b == 2)) continue;
        take_input_from(*controls[std::size_t(b)], first, second);
    }

    hub.attach_object(&control, first.object, first.device, second.object != nullptr);
    if (second.object != nullptr) hub.attach_object(&control, second.object, first.device, false);

    if (action == 1 || action == 2) {
        Control& accelerate = *controls[1];
        Control& brake = *controls[2];
        if (accelerate.shares_object_with(&brake))
            split_shared_pedal_axis(accelerate, brake);
        else
            tune_separate_pedals(accelerate, brake);
    }

    const std::int32_t top = list.topLine();
    list.clear();
    fill(list, context);
    list.setTopLine(top);

    set_keyboards_exclusive(hub, false);

    // The input that was bound is still held: let it settle so that the menu does
    // not read it as a click or a key of its own.
    std::int64_t start = 0;
    win32::QueryPerformanceCounter(&start);
    while (seconds_since(start) < kSettleSeconds) {
        update();
        pause();
    }
}
