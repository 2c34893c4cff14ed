#pragma once

#include <string>

#include "engine/math/matrix.h"
#include "engine/math/vector3.h"
#include "engine/scene/time_ramp.h"

namespace qrn {
class Object3D;
}
struct ModelEntry;

// The special places a map file defines, as the object manager keeps them.
// Plain values owned by the manager's lists; readers must not keep pointers
// to them past the map.

// A dummy or "special" node: spawn positions are found among these by name.
struct NamedNode {
    std::string name;
    qrn::Vector3 position;
    qrn::Matrix orientation;  // axis rows orthonormal, translation row zero
};

// Where the pickup manager places a pickup; text is the node's "<pickup>" fragment.
struct PickupPlace {
    qrn::Vector3 position;
    std::string name;
    std::string text;
};

// Where the game world builds a fort: file names the fort, clan is lower case.
struct FortPlace {
    std::string file;
    std::string clan;
    qrn::Matrix placement;
    float reserved = 0.0f;
};

// A projectile emitter of the map: the type of its projectile and where and
// which way it fires.
struct ProjectilePlace {
    std::string name;
    std::string projectile;
    qrn::Vector3 position;
    qrn::Vector3 direction;
};

// An "areabox" (flag false) or "gibbox" (flag true) of the map.
struct AreaBox {
    std::string name;
    qrn::Vector3 min;
    qrn::Vector3 max;
    qrn::Matrix inverse;  // world point * inverse = point in the box's frame
    qrn::Vector3 position;
    bool flag = false;
};

// An animated map object (object is null for a fort node); scripts start,
// stop and rewind it through its ramp.
struct AnimatedObject {
    qrn::Object3D* object = nullptr;
    qrn::Object3D* node = nullptr;
    qrn::TimeRamp ramp;
    float length = 0.0f;
    bool active = true;
};

// One placed static environment object; the caller of add_collision_object
// fills position, orientation and bounding_radius, then calls extend_bounds.
struct CollisionInstance {
    qrn::Vector3 position;
    qrn::Matrix orientation;
    float bounding_radius = 0.0f;
    ModelEntry* model = nullptr;
};
