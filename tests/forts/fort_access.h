#pragma once

// The real fort's state for tests (not in a unit that includes the fake arms).

#include "Source/InGame/Object/weapons/FortState.h"
#include "tests/fakes/support/TestAccess.h"

namespace fort_test {

inline Fort::State& parts(Fort& fort) { return TestAccess::state(fort); }
inline FortCannon::State& state(FortCannon& cannon) { return TestAccess::state(cannon); }
inline FortHitBox::State& state(FortHitBox& box) { return TestAccess::state(box); }

}  // namespace fort_test
