#pragma once

#include <array>
#include <cstdint>

// The game's key actions: every action the game reads is one named control of
// the input hub, made at start-up from this fixed table. The row index is the
// action's number, which the rest of the program passes to Context::controll.
struct KeyAction {
    const char* name;              // the control's name in the hub and in "bindings.xml"
    std::uint32_t type;            // 0 axis, 1 button
    std::uint32_t tag;             // kept by the control; 36 fixed default key, 37 fixed mouse object
    std::int32_t default_object;   // key code or mouse-state offset; -1 none. The new control's user number.
};

inline constexpr std::size_t kKeyActionCount = 40;

// Key action numbers that other parts of the program read by number.
namespace key_action {
inline constexpr std::int32_t turn = 0;
inline constexpr std::int32_t accelerate = 1;
inline constexpr std::int32_t brake = 2;
inline constexpr std::int32_t screenshot = 25;
inline constexpr std::int32_t pause = 26;
inline constexpr std::int32_t ingame_menu = 28;
inline constexpr std::int32_t look_horizontal = 29;
inline constexpr std::int32_t look_vertical = 30;
inline constexpr std::int32_t issue_command = 31;
inline constexpr std::int32_t select_command = 32;
inline constexpr std::int32_t first_mouse = 33;  // 33 to 39: the mouse controls, bound afresh at every start
}  // namespace key_action

extern const std::array<KeyAction, kKeyActionCount> KeyActionTable;

namespace qrn {
class I_VirtualDevice;
}

// The pedal tunings of "Accelerate" and "Brake/Reverse". Separate pedals: each
// input remapped to 0..1 with a small dead zone and a rate limit.
void tune_separate_pedals(qrn::I_VirtualDevice& accelerate, qrn::I_VirtualDevice& brake);
// One axis bound to both: accelerate reads its negative half (inverted), brake
// its positive half, neither remapped.
void split_shared_pedal_axis(qrn::I_VirtualDevice& accelerate, qrn::I_VirtualDevice& brake);
