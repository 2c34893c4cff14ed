#include "tests/guns/gun_field.h"

#include "tests/fakes/weapons/FakeProjectiles.h"

namespace gun_test {

void allow_shells(ProjectileManager& projectiles) { fake_arms::state(projectiles).types = {"shell"}; }

}  // namespace gun_test
