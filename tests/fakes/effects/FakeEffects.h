#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Source/InGame/Core/EffectTransform.h"
#include "Source/InGame/Object/effects/EffectManager.h"
#include "tests/fakes/effects/FakeChockWave.h"
#include "tests/fakes/effects/FakeTextureManager.h"
#include "tests/fakes/support/CallLog.h"
#include "tests/fakes/support/TestAccess.h"

// The effect manager answers find_effect from a name table (the fixed ids 0
// to 5 and whatever a test adds) and records every spawn_effect; an id not in
// the table starts nothing.
struct EffectManager::State {
    CallLog log;
    std::map<std::string, int> ids{{"effect0", 0}, {"effect1", 1}, {"effect2", 2},
                                   {"effect3", 3}, {"effect4", 4}, {"effect5", 5}};
    struct Spawn {
        int id;
        EffectTransform transform;
        float age;
    };
    std::vector<Spawn> spawns;
};

namespace fake_effects {

inline EffectManager::State& state(EffectManager& m) { return TestAccess::state(m); }
// How many fake effect managers exist now.
inline int live_effect_managers = 0;

}  // namespace fake_effects
