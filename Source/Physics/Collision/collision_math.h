#pragma once

#include "engine/math/matrix.h"
#include "engine/math/plane.h"
#include "engine/math/vector3.h"

// Small float helpers shared by the collision shapes.
namespace collision_math {

// Directions shorter than this count as degenerate and become zero.
inline constexpr float kDegenerateLength = 0.0001f;

// The largest float, the start of every "nearest so far" search.
inline constexpr float kFarAway = 3.4028235e38f;

inline qrn::Vector3 unit_or_zero(const qrn::Vector3& v)
{
    const float length = v.length();
    if (length < kDegenerateLength) return {};
    return v * (1.0f / length);
}

// n . p - d: positive when p lies in front of (outside) the plane.
inline float plane_side(const qrn::Plane& plane, const qrn::Vector3& p) { return dot(plane.n, p) - plane.d; }

// The plane with normal n through the point p.
inline qrn::Plane plane_through(const qrn::Vector3& n, const qrn::Vector3& p) { return {n, dot(n, p)}; }

// The point of the 2D segment s -> e nearest the origin, as a parameter 0..1
// along the segment, with its squared distance from the origin.
struct SegmentNearest {
    float param = 0.0f;
    float x = 0.0f;
    float y = 0.0f;
    float distance_squared = 0.0f;
};

inline SegmentNearest nearest_to_origin(float sx, float sy, float ex, float ey)
{
    const float dx = ex - sx;
    const float dy = ey - sy;
    const float length_squared = dx * dx + dy * dy;
    const float f = -(sx * dx + sy * dy);
    float param = 0.0f;
    // A segment of zero length is its start.
    if (f < 0.0f || length_squared == 0.0f) {
        param = 0.0f;
    } else if (f > length_squared) {
        param = 1.0f;
    } else {
        param = f / length_squared;
    }
    const float x = sx + param * dx;
    const float y = sy + param * dy;
    return {param, x, y, x * x + y * y};
}

}  // namespace collision_math
