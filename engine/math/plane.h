#pragma once

#include "engine/math/vector3.h"

namespace qrn {

// The points p with n . p = d * (n . n); for a unit normal, d is the signed
// distance of the plane from the origin along n.
struct Plane {
    Vector3 n;
    float d = 0.0f;

    // Where the segment p0 -> p1 crosses the plane: t in (0, 1] with the point
    // p0 + t * (p1 - p0) written to point. A parallel segment, or one that does
    // not reach the plane, answers -1 and leaves point alone; so does a segment
    // that only starts on it.
    float intersect_segment(const Vector3& p0, const Vector3& p1, Vector3& point) const;
};

}  // namespace qrn
