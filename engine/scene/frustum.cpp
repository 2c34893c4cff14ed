#include "engine/scene/frustum.h"

#include <algorithm>

namespace qrn {

namespace {

float distance(const Frustum::Plane& plane, const Vector3& p) { return dot(p - plane.point, plane.normal); }

// The point common to three planes: solves n_i . x = n_i . point_i.
Vector3 corner(const Frustum::Plane& a, const Frustum::Plane& b, const Frustum::Plane& c)
{
    // Row vectors: x * M = d with the normals as the columns of M.
    Matrix m;
    const Frustum::Plane* planes[3] = {&a, &b, &c};
    for (int column = 0; column < 3; ++column) {
        m.m[0][column] = planes[column]->normal.x;
        m.m[1][column] = planes[column]->normal.y;
        m.m[2][column] = planes[column]->normal.z;
    }
    m.invert();
    const Vector3 d(dot(a.normal, a.point), dot(b.normal, b.point), dot(c.normal, c.point));
    return m.transform_direction(d);
}

}  // namespace

void Frustum::build(float near_distance, float far_distance, float h, float v)
{
    const Vector3 right = normalized_or_zero({-1, 0, -h});
    const Vector3 top = normalized_or_zero({0, -1, -v});
    planes_[0] = {{0, 0, -near_distance}, {0, 0, -1}};
    planes_[1] = {{0, 0, -far_distance}, {0, 0, 1}};
    planes_[2] = {{}, right};
    planes_[3] = {{}, {-right.x, right.y, right.z}};
    planes_[4] = {{}, top};
    planes_[5] = {{}, {top.x, -top.y, top.z}};
}

void Frustum::transform(const Matrix& transform)
{
    for (Plane& plane : planes_) {
        plane.point = transform.transform_point(plane.point);
        plane.normal = transform.transform_direction(plane.normal);
    }
}

bool Frustum::contains_point(const Vector3& p) const
{
    return std::all_of(planes_.begin(), planes_.end(), [&](const Plane& plane) { return distance(plane, p) >= 0; });
}

bool Frustum::contains_sphere(const Vector3& centre, float radius) const
{
    return std::all_of(planes_.begin(), planes_.end(),
                       [&](const Plane& plane) { return distance(plane, centre) >= -radius; });
}

bool Frustum::contains_box(const Vector3& min, const Vector3& max) const
{
    const Vector3 corners[8] = {{min.x, min.y, min.z}, {min.x, min.y, max.z}, {min.x, max.y, min.z},
                                {min.x, max.y, max.z}, {max.x, min.y, min.z}, {max.x, min.y, max.z},
                                {max.x, max.y, min.z}, {max.x, max.y, max.z}};
    for (const Plane& plane : planes_) {
        const bool any_inside = std::any_of(std::begin(corners), std::end(corners),
                                            [&](const Vector3& c) { return distance(plane, c) >= 0; });
        if (!any_inside) return false;
    }
    const Vector3 half = (max - min) * 0.5f;
    const Vector3 centre = min + half;
    const float reach = half.x + half.y + half.z;
    return std::all_of(planes_.begin(), planes_.end(),
                       [&](const Plane& plane) { return distance(plane, centre) >= -reach; });
}

void Frustum::bounding_sphere(Vector3& centre, float& radius) const
{
    centre = (planes_[0].point + planes_[1].point) * 0.5f;
    const Vector3 near_corner = corner(planes_[0], planes_[2], planes_[4]);
    const Vector3 far_corner = corner(planes_[1], planes_[3], planes_[5]);
    radius = std::max((near_corner - centre).length(), (far_corner - centre).length());
}

}  // namespace qrn
