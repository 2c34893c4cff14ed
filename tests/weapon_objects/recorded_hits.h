#pragma once

#include <vector>

#include "Source/InGame/Core/Messages.h"
#include "tests/fakes/InGame/FakeMessageRouter.h"
#include "tests/weapon_objects/weapon_field.h"

namespace weapon_test {

// The handles of the shooter and of the object it hits.
inline constexpr ObjectHandle kShooter = 7;
inline constexpr ObjectHandle kVictim = 9;

// The hit messages the recording router was sent so far, in order.
inline std::vector<const RangedHitMessage*> hits(Field& field)
{
    std::vector<const RangedHitMessage*> out;
    for (const auto& message : fake(field.router).sent)
        if (const auto* hit = dynamic_cast<const RangedHitMessage*>(message.get())) out.push_back(hit);
    return out;
}

}  // namespace weapon_test
