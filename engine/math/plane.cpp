#include "engine/math/plane.h"

namespace qrn {

float Plane::intersect_segment(const Vector3& p0, const Vector3& p1, Vector3& point) const
{
    const Vector3 direction = p1 - p0;
    const float denominator = dot(n, direction);
    if (denominator == 0.0f) return -1.0f;
    const float t = dot(n, n * d - p0) / denominator;
    if (t > 0.0f && t <= 1.0f) {
        point = p0 + direction * t;
        return t;
    }
    return -1.0f;
}

}  // namespace qrn
