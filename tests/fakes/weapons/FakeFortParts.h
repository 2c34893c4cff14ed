#pragma once

#include <string>

#include "Source/InGame/Object/weapons/FortParts.h"
#include "engine/math/matrix.h"
#include "engine/math/vector3.h"
#include "tests/fakes/support/CallLog.h"
#include "tests/fakes/support/TestAccess.h"

// Fort parts without models: the name and clan come from the constructor,
// the Target answers from this state, which a test sets; die is recorded.
// Hostility compares clans as the real parts do (a missing clan is an enemy).
struct FortPartState {
    CallLog log;
    std::string name;
    Clan* clan = nullptr;
    qrn::Vector3 position;
    qrn::Matrix transform;
    qrn::Vector3 velocity;
    float radius = 1.0f;
};

struct FortCannon::State : FortPartState {};
struct FortHitBox::State : FortPartState {};

namespace fake_fort {

inline FortCannon::State& state(FortCannon& cannon) { return TestAccess::state(cannon); }
inline FortHitBox::State& state(FortHitBox& box) { return TestAccess::state(box); }

}  // namespace fake_fort
