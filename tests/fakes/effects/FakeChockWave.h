#pragma once

#include "Source/InGame/Object/effects/ChockWave.h"
#include "tests/fakes/support/CallLog.h"
#include "tests/fakes/support/TestAccess.h"

// The shock-wave rings record every call.
struct ChockWave::State {
    CallLog log;
};

namespace fake_effects {

inline ChockWave::State& state(ChockWave& rings) { return TestAccess::state(rings); }

}  // namespace fake_effects
