#pragma once

#include <array>

#include "engine/math/matrix.h"
#include "engine/math/vector3.h"

namespace qrn {

// The six planes of a view volume: 0 near, 1 far, 2 right (+x side), 3 left,
// 4 top (+y side), 5 bottom. Each plane is a point on it and its normal,
// pointing into the volume; a point p is inside a plane where
// (p - point) . normal >= 0. All zero until built.
class Frustum {
public:
    struct Plane {
        Vector3 point;
        Vector3 normal;
    };

    // The planes of a camera looking along -Z in its own space: near and far
    // distances, and the half width h and half height v of the view at distance 1.
    void build(float near_distance, float far_distance, float h, float v);
    // Carries every plane through transform: points as points, normals as
    // directions (not renormalised).
    void transform(const Matrix& transform);

    // Inside every plane (a point on a plane is inside).
    bool contains_point(const Vector3& p) const;
    // No plane has the centre further outside than radius.
    bool contains_sphere(const Vector3& centre, float radius) const;
    // An axis-aligned box: no plane has all eight corners outside, and none has
    // the centre further outside than the half extents' sum.
    bool contains_box(const Vector3& min, const Vector3& max) const;
    // A sphere around the volume: centred between the near and far points,
    // reaching the near corner of planes 0, 2, 4 and the far corner of planes 1, 3, 5.
    void bounding_sphere(Vector3& centre, float& radius) const;

    const std::array<Plane, 6>& planes() const noexcept { return planes_; }

private:
    std::array<Plane, 6> planes_{};
};

}  // namespace qrn
