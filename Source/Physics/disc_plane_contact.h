#pragma once

#include <optional>

#include "Source/Physics/vector3d.h"

// A wheel as a flat disc.
struct Disc {
    Vector3d axle;  // unit
    Vector3d centre;
    double radius = 0.0;
};

// The plane of points p with dot(normal, p) == distance; normal is unit.
struct Plane {
    Vector3d normal;
    double distance = 0.0;
};

struct DiscPlaneContact {
    double depth = 0.0;  // how far the point lies below the plane; negative above it
    Vector3d point;      // the rim point furthest along -normal
};

// The rim point of the disc deepest under the plane and its depth. None when
// the axle is (nearly) parallel to the normal: a disc lying flat has no such point.
inline std::optional<DiscPlaneContact> disc_plane_contact(const Disc& disc, const Plane& plane)
{
    const double c = dot(disc.axle, plane.normal);
    if (c > 0.9999999 || c < -0.9999999) return std::nullopt;
    // The normal's part in the wheel's plane points from the rim point to the centre.
    const Vector3d u = plane.normal - c * disc.axle;
    const Vector3d point = disc.centre - (disc.radius / length(u)) * u;
    return DiscPlaneContact{plane.distance - dot(point, plane.normal), point};
}
