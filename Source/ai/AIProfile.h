#pragma once

#include <string>

class ScriptDatabase;

// The skill values of one computer driver, read once from the block of its
// name in the settings store. The steering and the strategy read the fields.
class AIProfile {
public:
    std::string name;
    float driving_skill = 0.0f;           // steering rate and throttle cap
    float trigger_reaction_skill = 0.0f;  // 1 fires without delay
    float agression = 0.0f;               // aim tolerance and firing threshold
    float trigger_ignore_ammo = 0.0f;
    float ignore_enemy_weapons = 0.0f;  // 1 ignores the threat of enemy guns
    float daredevil = 0.0f;             // stored as 1 - the value clamped to 0..1
    float combat_radius = 0.0f;         // in units of 10000 world units
    float avoid_radius = 0.0f;          // in units of 10000 world units
    float waypoint_radius = 0.0f;       // in units of 10000 world units; 0 uses the car's size
    float respect_for_black_distance = 0.0f;  // in obstacle cells
    float respect_for_black_speedmul = 0.0f;

    // Reads the eleven values of block `name` from settings (a missing block or
    // value reads as 0). Throws nothing; the store is not kept.
    AIProfile(const ScriptDatabase& settings, std::string name);
};
