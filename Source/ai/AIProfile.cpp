#include "Source/ai/AIProfile.h"

#include <algorithm>
#include <utility>

#include "Source/Shell/script_database.h"

AIProfile::AIProfile(const ScriptDatabase& settings, std::string profile_name) : name(std::move(profile_name))
{
    // Read in this order, one value per key of the driver's block.
    struct Key {
        const char* key;
        float AIProfile::*field;
    };
    static constexpr Key kKeys[] = {
        {"driving_skill", &AIProfile::driving_skill},
        {"trigger_reaction_skill", &AIProfile::trigger_reaction_skill},
        {"agression", &AIProfile::agression},
        {"trigger_ignore_ammo", &AIProfile::trigger_ignore_ammo},
        {"ignore_enemy_weapons", &AIProfile::ignore_enemy_weapons},
        {"daredevil", &AIProfile::daredevil},
        {"combat_radius", &AIProfile::combat_radius},
        {"avoid_radius", &AIProfile::avoid_radius},
        {"waypoint_radius", &AIProfile::waypoint_radius},
        {"respect_for_black_distance", &AIProfile::respect_for_black_distance},
        {"respect_for_black_speedmul", &AIProfile::respect_for_black_speedmul},
    };
    for (const Key& k : kKeys) this->*k.field = settings.get_float(name, k.key);
    daredevil = 1.0f - std::clamp(daredevil, 0.0f, 1.0f);
}
