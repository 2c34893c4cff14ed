#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "Source/InGame/Object/effects/TextureManager.h"
#include "tests/fakes/support/CallLog.h"
#include "tests/fakes/support/TestAccess.h"

// The texture manager hands out one shared dummy texture per name with a use
// count; a name not in `available` calls the fatal-error hook (throws by default).
struct TextureManager::State {
    CallLog log;
    std::vector<std::string> available;
    std::map<std::string, int> uses;
    std::function<void(const std::string&)> fatal_error;
};

namespace fake_effects {

inline TextureManager::State& state(TextureManager& m) { return TestAccess::state(m); }

}  // namespace fake_effects
