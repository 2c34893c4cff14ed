#include "Source/Physics/Collision/collision_cylinder.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "Source/Physics/Collision/collision_box.h"
#include "Source/Physics/Collision/collision_math.h"
#include "Source/Physics/Collision/vector_precision.h"
#include "Source/Physics/disc_plane_contact.h"

using collision_math::plane_side;
using collision_math::unit_or_zero;

namespace {

// The first axis of the canonical frame of a cylinder along the unit u: up x u,
// or, for an upright cylinder where that vanishes, x x u. Any unit
// perpendicular serves, because only distances from the axis are measured.
qrn::Vector3 canonical_x(const qrn::Vector3& u)
{
    const qrn::Vector3 e = unit_or_zero(cross({0.0f, 1.0f, 0.0f}, u));
    if (e != qrn::Vector3{}) return e;
    return unit_or_zero(cross({1.0f, 0.0f, 0.0f}, u));
}

}  // namespace

CollisionCylinder::CollisionCylinder(const qrn::Vector3& base, const qrn::Vector3& axis, float length, float radius,
                                     float friction)
    : CollisionObject(ShapeKind::cylinder, friction)
{
    set(base, axis, length, radius);
}

void CollisionCylinder::set(const qrn::Vector3& base, const qrn::Vector3& axis, float length, float radius)
{
    base_ = base;
    axis_ = axis;
    length_ = length;
    radius_ = radius;
    radius_squared_ = radius * radius;

    const qrn::Vector3 u = unit_or_zero(axis);
    const qrn::Vector3 x = canonical_x(u);
    qrn::Matrix frame;
    frame.set_row(0, x);
    frame.set_row(1, cross(u, x));
    frame.set_row(2, u);
    frame.set_translation(base);
    inverse_canonical_frame_ = frame;
    inverse_canonical_frame_.invert_rigid();

    compute_bounds();
    update_world();
}

qrn::Vector3 CollisionCylinder::perpendicular() const { return canonical_x(unit_or_zero(axis_)); }

void CollisionCylinder::compute_bounds()
{
    middle_ = base_ + axis_ * (length_ / 2.0f);
    middle_radius_squared_ = (middle_ - (base_ + perpendicular() * radius_)).length_squared();
    middle_radius_ = std::sqrt(middle_radius_squared_);
}

float CollisionCylinder::bounding_radius() const
{
    float farthest = 0.0f;
    for (const qrn::Vector3& cap : {base_, base_ + axis_ * length_}) {
        // The rim point farthest from the origin lies away from the cap plane's
        // point nearest the origin.
        const qrn::Vector3 foot = axis_ * dot(axis_, cap);
        const qrn::Vector3 direction = foot == cap ? perpendicular() : unit_or_zero(cap - foot);
        farthest = std::max(farthest, (cap + direction * radius_).length());
    }
    return 2.0f * farthest;
}

void CollisionCylinder::set_transform(const qrn::Matrix& matrix)
{
    transform_changed_ = true;
    transform_ = matrix;
}

void CollisionCylinder::update_world()
{
    world_base_ = transform_.transform_point(base_);
    world_axis_ = transform_.transform_direction(axis_);
    world_top_ = world_base_ + world_axis_ * length_;
    base_cap_plane_ = {-world_axis_, -dot(world_axis_, world_base_)};
    top_cap_plane_ = {world_axis_, dot(world_axis_, world_top_)};
    qrn::Matrix inverse = transform_;
    inverse.invert_rigid();
    world_to_canonical_ = inverse * inverse_canonical_frame_;
    canonical_to_world_ = world_to_canonical_;
    canonical_to_world_.invert_rigid();
    world_middle_ = transform_.transform_point(middle_);
}

bool CollisionCylinder::collide_box(const CollisionBox& box, ContactList& list) const
{
    const CollisionBox::Corners& corners = box.world_corners();
    const CollisionBox::Planes& planes = box.world_planes();

    // The faces that the reference point lies in front of tell which feature
    // of the box the wheel meets.
    const qrn::Vector3 reference = reference_matrix_.translation();
    std::array<int, 6> faces{};
    int face_count = 0;
    for (int f = 0; f < 6; ++f) {
        if (plane_side(planes[static_cast<std::size_t>(f)], reference) > 0.0f) faces[face_count++] = f;
    }

    const qrn::Vector3 centre = transform_.translation();
    qrn::Plane plane;
    if (face_count == 1) {
        plane = planes[static_cast<std::size_t>(faces[0])];
    } else if (face_count == 2) {
        int p = 0;
        int q = 0;
        if (!CollisionBox::common_edge(faces[0], faces[1], p, q)) return false;
        const qrn::Vector3& edge_start = corners[static_cast<std::size_t>(p)];
        const qrn::Vector3 edge = corners[static_cast<std::size_t>(q)] - edge_start;
        const qrn::Vector3 offset = centre - edge_start;
        const float edge_squared = edge.length_squared();
        const qrn::Vector3 across = edge_squared > 0.0f ? offset - edge * (dot(offset, edge) / edge_squared) : offset;
        plane = collision_math::plane_through(unit_or_zero(across), edge_start);
    } else if (face_count == 3) {
        const qrn::Vector3* nearest = &corners[0];
        for (const qrn::Vector3& corner : corners) {
            if ((corner - centre).length_squared() < (*nearest - centre).length_squared()) nearest = &corner;
        }
        plane = collision_math::plane_through(unit_or_zero(centre - *nearest), *nearest);
    } else {
        return false;
    }
    // A plane without a direction (a degenerate box) touches nothing.
    if (plane.n == qrn::Vector3{}) return false;

    const Disc disc{to_double(transform_.row(1)), to_double(centre), radius_};
    const std::optional<DiscPlaneContact> contact = disc_plane_contact(disc, {to_double(plane.n), plane.d});
    if (!contact || !(contact->depth > 0.0)) return false;

    ContactRecord record;
    record.point = to_float(contact->point);
    record.normal = plane.n;
    record.depth = static_cast<float>(contact->depth);
    record.friction = box.friction();
    list.append(record);
    return true;
}

bool CollisionCylinder::collide_cylinder(const CollisionCylinder& other, ContactList& list) const
{
    if (std::fabs(dot(world_axis_, other.world_axis())) < 0.5f) return false;

    // The other axis, clipped to the slab between this cylinder's caps.
    qrn::Vector3 start = other.world_base();
    qrn::Vector3 end = other.world_top();
    for (const qrn::Plane* cap : {&base_cap_plane_, &top_cap_plane_}) {
        const bool start_out = plane_side(*cap, start) >= 0.0f;
        const bool end_out = plane_side(*cap, end) >= 0.0f;
        if (start_out && end_out) return false;
        qrn::Vector3 crossing;
        if (start_out && cap->intersect_segment(end, start, crossing) != -1.0f) start = crossing;
        if (end_out && cap->intersect_segment(start, end, crossing) != -1.0f) end = crossing;
    }

    const qrn::Vector3 s = world_to_canonical_.transform_point(start);
    const qrn::Vector3 e = world_to_canonical_.transform_point(end);
    const collision_math::SegmentNearest near = collision_math::nearest_to_origin(s.x, s.y, e.x, e.y);
    const float distance = std::sqrt(near.distance_squared);
    if (radius_ + other.radius() < distance) return false;

    // The point of this axis level with the nearest point of the other.
    const qrn::Vector3 nearest = start + (end - start) * near.param;
    const float fraction = length_ != 0.0f ? std::fabs(plane_side(base_cap_plane_, nearest)) / length_ : 0.0f;
    const qrn::Vector3 on_axis = world_base_ + (world_top_ - world_base_) * fraction;

    const float planar = std::sqrt(near.x * near.x + near.y * near.y);
    qrn::Vector3 outward;
    if (planar != 0.0f) {
        outward = canonical_to_world_.row(0) * (near.x / planar) + canonical_to_world_.row(1) * (near.y / planar);
    }

    ContactRecord record;
    record.normal = -outward;
    record.depth = radius_ + other.radius() - distance;
    record.point = on_axis + outward * record.depth;
    record.friction = other.friction();
    list.append(record);
    return true;
}

float CollisionCylinder::ray_cast(const Ray&, RayHit&) const { return -1.0f; }

bool CollisionCylinder::collide_landscape(const TerrainQuery&, ContactList&) const { return false; }

bool CollisionCylinder::write(std::FILE* stream) const
{
    const std::array<float, 8> values{base_.x, base_.y, base_.z, axis_.x, axis_.y, axis_.z, length_, radius_};
    return CollisionObject::write(stream) && write_floats(stream, values);
}

bool CollisionCylinder::read(std::FILE* stream)
{
    float friction = 0.0f;
    std::array<float, 8> values{};
    if (!read_header(stream, friction) || !read_floats(stream, values)) return false;
    friction_ = friction;
    set({values[0], values[1], values[2]}, {values[3], values[4], values[5]}, values[6], values[7]);
    return true;
}
