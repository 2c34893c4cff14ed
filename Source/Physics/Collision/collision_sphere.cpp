#include "Source/Physics/Collision/collision_sphere.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "Source/Physics/Collision/collision_box.h"
#include "Source/Physics/Collision/collision_cylinder.h"
#include "Source/Physics/Collision/collision_math.h"

using collision_math::plane_side;
using collision_math::unit_or_zero;

namespace {

// The point of the segment a -> b nearest p.
qrn::Vector3 nearest_on_segment(const qrn::Vector3& p, const qrn::Vector3& a, const qrn::Vector3& b)
{
    const qrn::Vector3 edge = b - a;
    const float edge_squared = edge.length_squared();
    if (edge_squared == 0.0f) return a;
    const float t = std::clamp(dot(p - a, edge) / edge_squared, 0.0f, 1.0f);
    return a + edge * t;
}

// Whether p lies over the triangle seen from above (x and z only), edges included.
bool over_triangle(const qrn::Vector3& p, const qrn::Vector3& a, const qrn::Vector3& b, const qrn::Vector3& c)
{
    const auto side = [&](const qrn::Vector3& from, const qrn::Vector3& to) {
        return (to.x - from.x) * (p.z - from.z) - (to.z - from.z) * (p.x - from.x);
    };
    const float ab = side(a, b);
    const float bc = side(b, c);
    const float ca = side(c, a);
    return (ab >= 0.0f && bc >= 0.0f && ca >= 0.0f) || (ab <= 0.0f && bc <= 0.0f && ca <= 0.0f);
}

}  // namespace

CollisionSphere::CollisionSphere(const qrn::Vector3& centre, float radius, float friction)
    : CollisionObject(ShapeKind::sphere, friction)
{
    set(centre, radius);
}

void CollisionSphere::set(const qrn::Vector3& centre, float radius)
{
    centre_ = centre;
    radius_ = radius;
    radius_squared_ = radius * radius;
    update_world();
}

void CollisionSphere::update_world() { world_centre_ = transform_.transform_point(centre_); }

float CollisionSphere::bounding_radius() const { return centre_.length() + radius_; }

bool CollisionSphere::overlaps(const CollisionSphere& other) const
{
    return overlaps(other.world_centre_, other.radius_);
}

bool CollisionSphere::overlaps(const qrn::Vector3& other_world_centre, float other_radius) const
{
    const float reach = radius_ + other_radius;
    return reach * reach >= (world_centre_ - other_world_centre).length_squared();
}

bool CollisionSphere::ray_touches(const Ray& ray) const
{
    const float s = dot(world_centre_ - ray.origin, ray.direction);
    qrn::Vector3 closest = ray.origin;
    if (s > 0.0f) closest = ray.origin + ray.direction * std::min(s, ray.length);
    return (closest - world_centre_).length_squared() <= radius_squared_;
}

bool CollisionSphere::touches_landscape(const TerrainQuery& terrain) const
{
    const float bottom = world_centre_.y - radius_;
    const float x = world_centre_.x;
    const float z = world_centre_.z;
    const float probes[5][2] = {{x, z}, {x + radius_, z}, {x - radius_, z}, {x, z + radius_}, {x, z - radius_}};
    for (const auto& probe : probes) {
        if (terrain.height_at(probe[0], probe[1]) >= bottom) return true;
    }
    return false;
}

float CollisionSphere::ray_cast(const Ray& ray, RayHit& hit) const
{
    const qrn::Vector3 to_centre = world_centre_ - ray.origin;
    const float s = dot(to_centre, ray.direction);
    const float distance_squared = to_centre.length_squared();
    const bool outside = distance_squared > radius_squared_;
    if (s < 0.0f && outside) return -1.0f;
    const float miss_squared = distance_squared - s * s;
    if (miss_squared > radius_squared_) return -1.0f;
    const float q = std::sqrt(radius_squared_ - miss_squared);
    const float t = outside ? s - q : s + q;
    if (t < 0.0f || t > ray.length) return -1.0f;

    hit.point = ray.origin + ray.direction * t;
    hit.normal = unit_or_zero(hit.point - world_centre_);
    hit.remaining = (ray.origin + ray.direction * ray.length - hit.point).length();
    hit.friction = friction_;
    return ray.length > 0.0f ? t / ray.length : 0.0f;
}

bool CollisionSphere::collide_sphere(const CollisionSphere& other, ContactList& list) const
{
    const qrn::Vector3 apart = world_centre_ - other.world_centre_;
    const float reach = radius_ + other.radius_;
    if (!(reach * reach > apart.length_squared())) return false;
    const float distance = apart.length();
    ContactRecord record;
    record.normal = distance > 0.0f ? apart * (1.0f / distance) : qrn::Vector3{};
    record.point = world_centre_ - record.normal * radius_;
    record.depth = reach - distance;
    record.friction = other.friction();
    list.append(record);
    return true;
}

bool CollisionSphere::collide_box(const CollisionBox& box, ContactList& list) const
{
    const CollisionBox::Planes& planes = box.world_planes();
    const CollisionBox::Corners& corners = box.world_corners();
    float best = 1.3043817e19f;  // squared distance of the nearest face found so far
    int best_face = -1;
    for (int f = 0; f < 6; ++f) {
        const qrn::Plane& plane = planes[static_cast<std::size_t>(f)];
        const float s = plane_side(plane, world_centre_);
        if (!(s > 0.0f) || !(s * s < best)) continue;
        const qrn::Vector3 projected = world_centre_ - plane.n * s;
        bool inside = true;
        for (const int border : CollisionBox::kBorderingFaces[f]) {
            if (!(plane_side(planes[static_cast<std::size_t>(border)], projected) < 0.0f)) inside = false;
        }
        if (inside) {
            best = s * s;
            best_face = f;
            continue;
        }
        for (int k = 0; k < 4; ++k) {
            const qrn::Vector3& a = corners[static_cast<std::size_t>(CollisionBox::kFaceCorners[f][k])];
            const qrn::Vector3& b = corners[static_cast<std::size_t>(CollisionBox::kFaceCorners[f][(k + 1) % 4])];
            const float distance_squared = (nearest_on_segment(world_centre_, a, b) - world_centre_).length_squared();
            if (distance_squared < best) {
                best = distance_squared;
                best_face = f;
            }
        }
    }
    if (best_face < 0 || !(best < radius_squared_)) return false;

    ContactRecord record;
    record.depth = radius_ - std::sqrt(best);
    record.normal = planes[static_cast<std::size_t>(best_face)].n;
    record.point = world_centre_ - record.normal * radius_;
    record.friction = box.friction();
    list.append(record);
    return true;
}

bool CollisionSphere::collide_cylinder(const CollisionCylinder& cylinder, ContactList& list) const
{
    const qrn::Vector3& start = cylinder.world_base();
    const qrn::Vector3& end = cylinder.world_top();
    const float along = dot(world_centre_ - start, end - start);
    const float cylinder_radius = cylinder.radius();
    const float reach = cylinder_radius + radius_;
    const float length_squared = cylinder.length() * cylinder.length();

    ContactRecord record;
    record.friction = cylinder.friction();

    // Beyond a cap: the sphere against the cap's disc.
    const auto cap_contact = [&](const qrn::Plane& cap, const qrn::Vector3& cap_centre) {
        const qrn::Vector3 on_cap = world_centre_ - cap.n * plane_side(cap, world_centre_);
        const float gap_squared = (on_cap - world_centre_).length_squared();
        if (!((on_cap - cap_centre).length_squared() < cylinder_radius * cylinder_radius) ||
            !(gap_squared < reach * reach)) {
            return false;
        }
        record.depth = reach - std::sqrt(gap_squared);
        record.normal = cap.n;
        record.point = on_cap - record.normal * record.depth;
        return true;
    };
    bool found = false;
    if (along <= 0.0f) {
        found = cap_contact(cylinder.base_cap_plane(), start);
    } else if (along >= length_squared) {
        found = cap_contact(cylinder.top_cap_plane(), end);
    }

    // Otherwise against the side, from the nearest point of the axis.
    if (!found) {
        const float level =
            length_squared > 0.0f ? std::clamp(along, 0.0f, length_squared) / length_squared * cylinder.length() : 0.0f;
        const qrn::Vector3 on_axis = start + cylinder.world_axis() * level;
        const float distance = (on_axis - world_centre_).length();
        if (!(distance < reach)) return false;
        const qrn::Vector3 inward = distance > 0.0f ? (on_axis - world_centre_) * (1.0f / distance) : qrn::Vector3{};
        record.depth = reach - distance;
        record.normal = -inward;
        record.point = world_centre_ + inward * radius_;
    }
    list.append(record);
    return true;
}

bool CollisionSphere::collide_landscape(const TerrainQuery& terrain, ContactList& list) const
{
    std::array<qrn::Vector3, 3 * kMaxTriangles> vertices;
    std::array<qrn::Vector3, 3 * kMaxTriangles> vertex_normals;
    std::array<qrn::Vector3, kMaxTriangles> face_normals;
    TerrainTriangleList triangles{kMaxTriangles, 0, vertices.data(), vertex_normals.data(), face_normals.data()};
    terrain.collect_triangles(world_centre_.x, world_centre_.y, world_centre_.z, 2.0f * radius_, 2.0f * radius_,
                              triangles);
    const int count = std::clamp(triangles.count, 0, kMaxTriangles);
    if (count == 0) return collide_cell_planes(terrain, list);

    bool found = false;
    for (int i = 0; i < count; ++i) {
        const qrn::Vector3& a = vertices[static_cast<std::size_t>(3 * i)];
        const qrn::Vector3& b = vertices[static_cast<std::size_t>(3 * i + 1)];
        const qrn::Vector3& c = vertices[static_cast<std::size_t>(3 * i + 2)];
        const qrn::Vector3& n = face_normals[static_cast<std::size_t>(i)];
        const float s = dot(n, world_centre_) - dot(n, a);
        if (!(s < radius_)) continue;

        ContactRecord record;
        record.friction = kTerrainFriction;
        if (over_triangle(world_centre_, a, b, c)) {
            record.point = world_centre_ - n * s;
            record.normal = n;
            record.depth = radius_ - s;
        } else {
            // The nearest point of the triangle's rim; a rim farther than the
            // radius does not touch the sphere.
            qrn::Vector3 nearest = nearest_on_segment(world_centre_, a, b);
            for (const qrn::Vector3& candidate :
                 {nearest_on_segment(world_centre_, b, c), nearest_on_segment(world_centre_, c, a)}) {
                if ((candidate - world_centre_).length_squared() < (nearest - world_centre_).length_squared()) {
                    nearest = candidate;
                }
            }
            const float distance = (world_centre_ - nearest).length();
            if (!(distance < radius_)) continue;
            record.point = nearest;
            record.normal = unit_or_zero(world_centre_ - nearest);
            record.depth = radius_ - distance;
        }
        list.append(record);
        found = true;
    }
    return found;
}

bool CollisionSphere::collide_cell_planes(const TerrainQuery& terrain, ContactList& list) const
{
    std::array<TerrainCellPlane, kMaxCellPlanes> cells;
    const int count =
        std::clamp(terrain.collide_sphere(world_centre_.x, world_centre_.z, radius_, cells), 0, kMaxCellPlanes);
    for (int i = 0; i < count; ++i) {
        const TerrainCellPlane& cell = cells[static_cast<std::size_t>(i)];
        const qrn::Vector3 lowest = world_centre_ - cell.normal * radius_;
        if (lowest.x < cell.x_min || lowest.x > cell.x_max || lowest.z < cell.z_far || lowest.z > cell.z_near) {
            continue;
        }
        if (!(dot(cell.normal, lowest) <= cell.d)) continue;
        ContactRecord record;
        record.point = lowest;
        record.normal = {0.0f, 1.0f, 0.0f};
        record.depth = cell.d - dot(cell.normal, lowest);
        record.friction = kTerrainFriction;
        list.append(record);
        return true;
    }
    return false;
}

bool CollisionSphere::write(std::FILE* stream) const
{
    const std::array<float, 4> values{centre_.x, centre_.y, centre_.z, radius_};
    return CollisionObject::write(stream) && write_floats(stream, values);
}

bool CollisionSphere::read(std::FILE* stream)
{
    float friction = 0.0f;
    std::array<float, 4> values{};
    if (!read_header(stream, friction) || !read_floats(stream, values)) return false;
    friction_ = friction;
    set({values[0], values[1], values[2]}, values[3]);
    return true;
}
