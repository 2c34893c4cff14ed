#pragma once

#include <array>

#include "engine/math/plane.h"
#include "engine/math/vector3.h"

// A convex polygon of at most kMaxVertices vertices, walked in order with the
// last vertex wrapping to the first.
struct ClipPolygon {
    static constexpr int kMaxVertices = 32;

    int count = 0;
    std::array<qrn::Vector3, kMaxVertices> vertices{};

    // Appends a vertex while there is room; answers whether it did.
    bool add(const qrn::Vector3& v)
    {
        if (count >= kMaxVertices) return false;
        vertices[static_cast<std::size_t>(count++)] = v;
        return true;
    }
};

// Replaces the polygon by its part behind the plane (n . p <= d), inserting
// the crossing point where an edge crosses it; true when vertices remain.
bool clip_polygon(ClipPolygon& polygon, const qrn::Plane& plane);
