#pragma once

// The real fort's state for tests (not in a unit that includes the fake arms).

#include <gtest/gtest.h>

#include <cstdint>

#include "Source/InGame/Core/ClassIds.h"
#include "Source/InGame/Object/weapons/FortState.h"
#include "tests/fakes/support/TestAccess.h"

namespace fort_test {

inline Fort::State& parts(Fort& fort) { return TestAccess::state(fort); }
inline FortCannon::State& state(FortCannon& cannon) { return TestAccess::state(cannon); }
inline FortHitBox::State& state(FortHitBox& box) { return TestAccess::state(box); }

// Checks the class ids a fort and its parts answer: the fort only its own,
// the parts their own and their bases', never a driver's.
inline void expect_class_ids(const Fort& fort, const Target& cannon, const Target& box)
{
    struct IdCase {
        std::uint32_t id;
        bool fort, cannon, box;
    };
    for (const IdCase& c : {IdCase{class_id::Fort, true, false, false}, IdCase{class_id::FortCannon, false, true, false},
                            IdCase{class_id::FortHitBox, false, false, true}, IdCase{class_id::Target, false, true, true},
                            IdCase{class_id::Damageble, false, true, true},
                            IdCase{class_id::CarController, false, false, false}}) {
        EXPECT_EQ(fort.is_a(c.id), c.fort) << std::hex << c.id;
        EXPECT_EQ(cannon.is_a(c.id), c.cannon) << std::hex << c.id;
        EXPECT_EQ(box.is_a(c.id), c.box) << std::hex << c.id;
    }
}

}  // namespace fort_test
