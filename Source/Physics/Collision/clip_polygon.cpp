#include "Source/Physics/Collision/clip_polygon.h"

#include <algorithm>

bool clip_polygon(ClipPolygon& polygon, const qrn::Plane& plane)
{
    ClipPolygon kept;
    for (int i = 0; i < polygon.count; ++i) {
        const qrn::Vector3& p0 = polygon.vertices[static_cast<std::size_t>(i)];
        const qrn::Vector3& p1 = polygon.vertices[static_cast<std::size_t>((i + 1) % polygon.count)];
        const float s0 = dot(plane.n, p0);
        const float s1 = dot(plane.n, p1);
        const bool keep0 = s0 <= plane.d;
        const bool keep1 = s1 <= plane.d;
        if (keep0) kept.add(p0);
        if (keep0 != keep1) kept.add(p0 + (p1 - p0) * ((plane.d - s0) / (s1 - s0)));
    }
    std::copy_n(kept.vertices.begin(), kept.count, polygon.vertices.begin());
    polygon.count = kept.count;
    return polygon.count > 0;
}
