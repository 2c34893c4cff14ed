#pragma once

#include "engine/math/vector3.h"

namespace qrn {
class Object3D;
}

// A volume the AI steers around (a box or a cylinder), built from an "avoid"
// node. Faked by subclassing.
class AvoidDummy {
public:
    virtual ~AvoidDummy() = default;
    // The volume of node (from the level file or from an object's model), or
    // null when the node describes none.
    static AvoidDummy* create(qrn::Object3D* node, bool from_level);
    // Whether point lies inside, grown by radius.
    virtual bool contains(const qrn::Vector3& point, float radius) const = 0;
};
