#pragma once

#include "Source/InGame/Core/ObjectHandle.h"
#include "engine/math/vector3.h"

// One shot, passed by address to a producer and never kept beyond the call.
struct ProjectileShot {
    qrn::Vector3 position;            // where the projectile starts (world)
    qrn::Vector3 direction;           // direction of fire (world)
    qrn::Vector3 velocity;            // velocity to inherit
    ObjectHandle target = kNoObject;  // the shooter's current target
};
