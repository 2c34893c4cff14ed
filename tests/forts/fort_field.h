#pragma once

// The fort world over the fake projectile manager, whose recording producers
// serve the types "shell" (the turrets' guns) and "boom" (deaths).

#include <string>
#include <vector>

#include "Source/InGame/Core/ProjectileShot.h"
#include "tests/forts/fort_world.h"

namespace fort_test {

// The fake projectile manager makes recording producers for these types.
void allow_producers(ProjectileManager& projectiles, const std::vector<std::string>& types);
// The type of a producer the fake made; empty for null.
std::string producer_type(const ProjectileProducer* producer);
// The shots a recording producer took.
std::vector<ProjectileShot> shots_of(const ProjectileProducer* producer);
// The shots of every live producer firing for owner.
std::size_t shots_by(ProjectileManager& projectiles, ObjectHandle owner);
// Forgets (deletes) every producer the fake made, so that releasing one is refused.
void forget_producers(ProjectileManager& projectiles);
// How many releases the fake manager refused.
std::size_t refused_releases(ProjectileManager& projectiles);

struct FortField : FortWorld {
    FortField();
};

}  // namespace fort_test
