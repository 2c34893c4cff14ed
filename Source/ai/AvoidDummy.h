#pragma once

#include "engine/math/vector3.h"

namespace qrn {
class Object3D;
class Matrix;
}  // namespace qrn

// A volume the AI steers around (a box or a cylinder), built from an "avoid"
// node. Faked by subclassing.
class AvoidDummy {
public:
    virtual ~AvoidDummy() = default;
    // The volume of node (from the level file, authored z-up, or from an object's
    // model), owned by the caller; null for a null node, and null after a message box
    // naming the node when its name begins with neither "avoid_cylinder" nor "avoid_box".
    static AvoidDummy* create(qrn::Object3D* node, bool from_level);
    // Whether point lies inside, grown by radius (the volume unmoved).
    virtual bool contains(const qrn::Vector3& point, float radius) const = 0;
    // A steering vector (normally 4000 units or longer) that leads a mover of radius
    // around the volume placed by matrix; the box answers velocity x fallback_scale
    // when it finds no way around.
    virtual qrn::Vector3 avoid_vector(const qrn::Vector3& position, const qrn::Vector3& velocity, float fallback_scale,
                                      float radius, const qrn::Matrix& matrix) const = 0;
    // One straight ground-plane step of length along the unit direction against the
    // volume placed by matrix: 0 when the mover starts inside, -1 when the step does
    // not reach it, else the fraction of length at which it first touches.
    virtual float ray_fraction(const qrn::Vector3& position, const qrn::Vector3& direction, float length, float radius,
                               const qrn::Matrix& matrix) const = 0;
};
