#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "Source/InGame/Object/Car/Car.h"
#include "tests/fakes/support/CallLog.h"
#include "tests/fakes/support/TestAccess.h"

// The fake car keeps the real dynamics base but loads no profile: position,
// transform, speed and the offsets are what a test sets; steps, post-updates
// and renders are counted; moves, placements, pre_load and the weapon, slot,
// nitro and engine-sound calls are recorded; the nitro, the ammunition box,
// the threat vector and the steering limit are scripted.
struct Car::State {
    CallLog log;
    qrn::Vector3 position;
    qrn::Matrix transform;
    float speed = 0.0f;
    float rpm = 0.0f;
    float radius = 0.0f;
    qrn::Vector3 threat;  // what threat_vector answers
    qrn::Vector3 aim_offset;
    qrn::Vector3 vis_offset;
    int steps = 0;
    int post_updates = 0;
    int renders = 0;
    bool nitro_ready = false;
    bool sound_enabled = false;
    float max_steering_angle = 0.5f;
    qrn::Texture* map_icon = nullptr;
    bool front_airborne = false;  // what front_wheels_airborne answers
    AmmoBox* ammo_box = nullptr;  // not owned
    std::vector<WeaponRack*> racks;
    std::array<std::vector<WeaponRack*>, 5> slots;
    // What weapon_name answers per slot (weapon_count answers the slot's rack count).
    std::array<std::string, 5> slot_weapon_names;
    std::array<double, 22> state{};
    // Runs inside every step with its arguments, when a test sets it.
    std::function<void(float dt, float remaining)> on_step;
};

namespace fake_car {

inline Car::State& state(Car& car) { return TestAccess::state(car); }
// Every Car::pre_load call.
CallLog& pre_loads();

}  // namespace fake_car
