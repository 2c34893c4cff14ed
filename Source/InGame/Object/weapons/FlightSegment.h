#pragma once

#include <cstdint>

#include "Source/InGame/Core/ObjectHandle.h"
#include "engine/math/vector3.h"

class GameWorld;

namespace qrn {
class Object3D;
}

// What a projectile met on the piece of path it flew in one frame.
struct FlightHit {
    enum What : std::uint8_t { Nothing, Object, Terrain };
    What what = Nothing;
    qrn::Vector3 point;
    qrn::Vector3 normal;
    // The length of the step left behind the hit point.
    float remaining = 0.0f;
    qrn::Object3D* object = nullptr;  // the object hit; null otherwise
    std::int32_t kind = -1;           // its hit kind (1 fort part, 2 car chassis, 4 wheel ...)
    ObjectHandle owner = kNoObject;   // its owner's handle
};

// Tests the segment from `from` along the unit `direction` over `step` against
// the world objects and the terrain of world's map. Each hit is rated by its
// squared distance from `from` over the squared step; one rated above 1 is no
// hit, nor is an object that `shooter` owns (when
// there is a shooter). On equal ratings the object wins.
// A step that is not positive (no movement this frame) tests nothing: the
// rating would divide by zero.
FlightHit test_flight_segment(GameWorld& world, const qrn::Vector3& from, const qrn::Vector3& direction, float step,
                              ObjectHandle shooter);

// direction mirrored on the plane of the unit normal.
inline qrn::Vector3 reflect(const qrn::Vector3& direction, const qrn::Vector3& normal)
{
    return direction - normal * (2.0f * qrn::dot(direction, normal));
}
