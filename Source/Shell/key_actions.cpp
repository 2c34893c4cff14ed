#include "Source/Shell/key_actions.h"

#include "engine/input/virtual_device.h"

// Tag 36 marks an action with a fixed default key, 37 one on a fixed mouse
// object; the user number of a new control is its default object.
const std::array<KeyAction, kKeyActionCount> KeyActionTable = {{
    {"Turn Left/Right", 0, 0, -1},
    {"Accelerate", 0, 1, -1},
    {"Brake/Reverse", 0, 2, -1},
    {"Handbrake", 1, 3, -1},
    {"Primary Fire", 1, 16, -1},
    {"Secondary Fire", 1, 17, -1},
    {"Secondary Weapon 1", 1, 36, 2},
    {"Secondary Weapon 2", 1, 36, 3},
    {"Secondary Weapon 3", 1, 36, 4},
    {"Secondary Weapon 4", 1, 36, 5},
    {"Secondary Weapon 5", 1, 36, 6},
    {"Next Secondary Weapon", 1, 36, 210},
    {"Prev Secondary Weapon", 1, 36, 211},
    {"Nitro", 1, 6, -1},
    {"Turret Spin View", 1, 36, 54},
    {"Toggle Turret Spin View", 1, 36, 15},
    {"Zoom In", 1, 36, 201},
    {"Zoom Out", 1, 36, 209},
    {"Music Volume Up", 1, 36, 68},
    {"Music Volume Down", 1, 36, 67},
    {"Next Music Track", 1, 36, 88},
    {"Prev Music Track", 1, 36, 87},
    {"Music Mode", 1, 36, 66},
    {"Change Music Channel", 1, 36, 65},
    {"Chat Message", 1, 36, 20},
    {"Screenshot", 1, 36, 183},
    {"Pause Game", 1, 36, 25},
    {"Show Scores", 1, 36, 41},
    {"Ingame Menu", 1, 36, 1},
    {"Look Horisontal", 0, 10, -1},
    {"Look Vertical", 0, 11, -1},
    {"Issue Command", 1, 36, 78},
    {"Select Command", 1, 36, 74},
    {"MOUSE_X", 0, 37, 0},
    {"MOUSE_Y", 0, 37, 4},
    {"MOUSE_WHEEL_UP", 1, 37, 8},
    {"MOUSE_WHEEL_DOWN", 1, 37, 8},
    {"MOUSE_B1", 1, 37, 12},
    {"MOUSE_B2", 1, 37, 13},
    {"MOUSE_B3", 1, 37, 14},
}};

void tune_separate_pedals(qrn::I_VirtualDevice& accelerate, qrn::I_VirtualDevice& brake)
{
    for (qrn::I_VirtualDevice* pedal : {&accelerate, &brake}) {
        pedal->set_inverted(false);
        pedal->set_remapped(true);
        pedal->set_output_range(0.0f, 1.0f);
        pedal->set_dead_zone(-0.1f, 0.1f);
        pedal->set_rate_limited(true);
        pedal->set_rate_limits(10.0f, 10.0f);
    }
}

void split_shared_pedal_axis(qrn::I_VirtualDevice& accelerate, qrn::I_VirtualDevice& brake)
{
    accelerate.set_inverted(true);
    accelerate.set_remapped(false);
    accelerate.set_range(-1.0f, 0.0f);
    brake.set_inverted(false);
    brake.set_remapped(false);
    brake.set_range(0.0f, 1.0f);
}
