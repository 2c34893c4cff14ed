#include "Source/Physics/Collision/collision_box.h"

#include <algorithm>
#include <cmath>

#include "Source/Physics/Collision/box_box_contact.h"
#include "Source/Physics/Collision/clip_polygon.h"
#include "Source/Physics/Collision/collision_cylinder.h"
#include "Source/Physics/Collision/collision_math.h"
#include "Source/Physics/Collision/vector_precision.h"

using collision_math::plane_side;
using collision_math::unit_or_zero;

bool CollisionBox::common_edge(int face_a, int face_b, int& corner_p, int& corner_q)
{
    // Faces (lower first) and the corners of their common edge.
    static constexpr int kEdges[12][4] = {{0, 1, 2, 3}, {0, 3, 0, 1}, {0, 4, 0, 3}, {0, 5, 2, 1},
                                          {1, 2, 6, 7}, {1, 4, 7, 3}, {1, 5, 2, 6}, {2, 3, 5, 4},
                                          {2, 4, 4, 7}, {2, 5, 5, 6}, {3, 4, 0, 4}, {3, 5, 5, 1}};
    const int low = std::min(face_a, face_b);
    const int high = std::max(face_a, face_b);
    for (const auto& edge : kEdges) {
        if (edge[0] == low && edge[1] == high) {
            corner_p = edge[2];
            corner_q = edge[3];
            return true;
        }
    }
    return false;
}

CollisionBox::CollisionBox(const Corners& corners, float friction) : CollisionObject(ShapeKind::box, friction)
{
    set_corners(corners);
}

void CollisionBox::set_corners(const Corners& corners)
{
    local_corners_ = corners;
    compute_planes();
    compute_bounds();
    update_world();
}

void CollisionBox::compute_planes()
{
    for (int f = 0; f < 6; ++f) {
        const qrn::Vector3& c0 = local_corners_[static_cast<std::size_t>(kFaceCorners[f][0])];
        const qrn::Vector3& c1 = local_corners_[static_cast<std::size_t>(kFaceCorners[f][1])];
        const qrn::Vector3& c2 = local_corners_[static_cast<std::size_t>(kFaceCorners[f][2])];
        const qrn::Vector3 n = unit_or_zero(cross(c1 - c2, c0 - c2));
        local_planes_[static_cast<std::size_t>(f)] = {n, dot(n, c0)};
    }
}

void CollisionBox::compute_bounds()
{
    qrn::Vector3 minimum = local_corners_[0];
    qrn::Vector3 maximum = local_corners_[0];
    for (const qrn::Vector3& c : local_corners_) {
        minimum = {std::min(minimum.x, c.x), std::min(minimum.y, c.y), std::min(minimum.z, c.z)};
        maximum = {std::max(maximum.x, c.x), std::max(maximum.y, c.y), std::max(maximum.z, c.z)};
    }
    local_centre_ = (minimum + maximum) * 0.5f;
    centre_radius_squared_ = 0.0f;
    for (const qrn::Vector3& c : local_corners_) {
        centre_radius_squared_ = std::max(centre_radius_squared_, (c - local_centre_).length_squared());
    }
    centre_radius_ = std::sqrt(centre_radius_squared_);
}

void CollisionBox::update_world()
{
    const qrn::Vector3 t = transform_.translation();
    for (std::size_t i = 0; i < 8; ++i) world_corners_[i] = transform_.transform_point(local_corners_[i]);
    for (std::size_t f = 0; f < 6; ++f) {
        const qrn::Vector3 n = transform_.transform_direction(local_planes_[f].n);
        world_planes_[f] = {n, local_planes_[f].d + dot(n, t)};
    }
    world_centre_ = transform_.transform_point(local_centre_);
    inverse_transform_ = transform_;
    inverse_transform_.invert_rigid();
}

float CollisionBox::bounding_radius() const
{
    float largest = 0.0f;
    for (const qrn::Vector3& c : local_corners_) largest = std::max(largest, c.length_squared());
    return std::sqrt(largest);
}

float CollisionBox::ray_cast(const Ray& ray, RayHit& hit) const
{
    const qrn::Vector3 end = ray.origin + ray.direction * ray.length;
    float best = collision_math::kFarAway;
    for (int f = 0; f < 6; ++f) {
        const qrn::Plane& plane = world_planes_[static_cast<std::size_t>(f)];
        const float origin_side = plane_side(plane, ray.origin);
        if (!(origin_side > 0.0f)) continue;
        const float denominator = dot(plane.n, end - ray.origin);
        if (denominator == 0.0f) continue;
        const float t = (plane.d - dot(plane.n, ray.origin)) / denominator;
        if (t < 0.0f || t > 1.0f || !(t < best)) continue;
        const qrn::Vector3 point = ray.origin + ray.direction * (t * ray.length);
        bool inside = true;
        for (int other = 0; other < 6 && inside; ++other) {
            if (other != f && plane_side(world_planes_[static_cast<std::size_t>(other)], point) > 0.0f) inside = false;
        }
        if (!inside) continue;
        best = t;
        hit.point = point;
        hit.normal = plane.n;
        hit.remaining = (1.0f - t) * ray.length;
        hit.friction = friction_;
        hit.plane_offset = plane.d;
    }
    return best == collision_math::kFarAway ? -1.0f : best;
}

bool CollisionBox::collide_landscape(const TerrainQuery& terrain, ContactList& list) const
{
    bool appended = false;
    for (const qrn::Vector3& corner : world_corners_) {
        const float height = terrain.height_at(corner.x, corner.z);
        if (!(height > corner.y)) continue;
        if (list.count + 1 >= list.capacity) return true;
        ContactRecord record;
        record.point = corner;
        record.normal = terrain.normal_at(corner.x, corner.z);
        record.depth = (height - corner.y) * record.normal.y;
        record.friction = terrain.surface_at(corner.x, corner.z);
        list.append_keeping_one_free(record);
        appended = true;
    }
    return appended;
}

bool CollisionBox::collide_box(const CollisionBox& box, ContactList& list) const
{
    const std::optional<BoxBoxContact> contact = box_box_contact(OrientedBox::from(*this), OrientedBox::from(box));
    if (!contact) return false;
    ContactRecord record;
    record.point = to_float(contact->point);
    record.normal = to_float(contact->normal);
    record.depth = static_cast<float>(contact->depth);
    record.friction = (friction_ + box.friction()) / 2.0f;
    list.append_keeping_one_free(record);
    return true;
}

bool CollisionBox::collide_cylinder(const CollisionCylinder& cylinder, ContactList& list) const
{
    const float radius_squared = cylinder.radius() * cylinder.radius();
    const qrn::Matrix& to_canonical = cylinder.world_to_canonical();

    // The box edge nearest the cylinder's axis, over the faces cut down to the
    // slab between the caps; the previous nearest point is kept as companion.
    float best = 1.3043817e19f;
    int best_face = -1;
    qrn::Vector3 nearest;
    qrn::Vector3 companion;
    for (int f = 0; f < 6; ++f) {
        ClipPolygon polygon;
        for (const int corner : kFaceCorners[f]) polygon.add(world_corners_[static_cast<std::size_t>(corner)]);
        if (!clip_polygon(polygon, cylinder.top_cap_plane()) || !clip_polygon(polygon, cylinder.base_cap_plane())) {
            continue;
        }
        for (int k = 0; k < polygon.count; ++k) {
            const qrn::Vector3& p0 = polygon.vertices[static_cast<std::size_t>(k)];
            const qrn::Vector3& p1 = polygon.vertices[static_cast<std::size_t>((k + 1) % polygon.count)];
            const qrn::Vector3 s = to_canonical.transform_point(p0);
            const qrn::Vector3 e = to_canonical.transform_point(p1);
            const collision_math::SegmentNearest near = collision_math::nearest_to_origin(s.x, s.y, e.x, e.y);
            if (!(near.distance_squared < best)) continue;
            const qrn::Vector3 point = p0 + (p1 - p0) * near.param;
            companion = best_face < 0 ? point : nearest;
            nearest = point;
            best = near.distance_squared;
            best_face = f;
        }
    }

    const qrn::Vector3 cap_normal = cylinder.base_cap_plane().n;
    // The direction in the cap plane against the face normal n.
    const auto against_face = [&](const qrn::Vector3& n) {
        return unit_or_zero(cross(cross(n, cap_normal), cap_normal));
    };

    qrn::Plane face;
    qrn::Vector3 rim_direction;
    qrn::Vector3 deepest;
    if (best > radius_squared || best_face < 0) {
        // No edge reaches into the side: the first face that the axis cuts
        // inside its borders holds a cap.
        int cut_face = -1;
        for (int f = 0; f < 6 && cut_face < 0; ++f) {
            qrn::Vector3 crossing;
            if (world_planes_[static_cast<std::size_t>(f)].intersect_segment(cylinder.world_base(),
                                                                             cylinder.world_top(), crossing) == -1.0f) {
                continue;
            }
            bool inside = true;
            for (const int border : kBorderingFaces[f]) {
                if (!(plane_side(world_planes_[static_cast<std::size_t>(border)], crossing) < 0.0f)) inside = false;
            }
            if (inside) cut_face = f;
        }
        if (cut_face < 0) return false;
        face = world_planes_[static_cast<std::size_t>(cut_face)];
        rim_direction = against_face(face.n);
        const qrn::Vector3& cap =
            plane_side(face, cylinder.world_base()) >= 0.0f ? cylinder.world_top() : cylinder.world_base();
        deepest = cap + rim_direction * cylinder.radius();
    } else {
        // An edge reaches into the side: the rim point level with it, against its face.
        face = world_planes_[static_cast<std::size_t>(best_face)];
        rim_direction = against_face(face.n);
        const float height = 0.5f * (dot(cylinder.world_axis(), nearest - cylinder.world_base()) +
                                     dot(cylinder.world_axis(), companion - cylinder.world_base()));
        deepest = cylinder.world_base() + cylinder.world_axis() * height + rim_direction * cylinder.radius();
    }

    // A face square to the axis has no direction in the cap plane; the box is
    // then pushed straight off along the face normal.
    const qrn::Vector3 normal = rim_direction == qrn::Vector3{} ? -face.n : rim_direction;
    ContactRecord record;
    record.depth = face.d - dot(face.n, deepest);
    record.normal = normal;
    record.point = deepest - normal * record.depth;
    record.friction = cylinder.friction();
    list.append(record);
    return true;
}

bool CollisionBox::write(std::FILE* stream) const
{
    std::array<float, 24> values{};
    for (std::size_t i = 0; i < 8; ++i) {
        values[3 * i] = local_corners_[i].x;
        values[3 * i + 1] = local_corners_[i].y;
        values[3 * i + 2] = local_corners_[i].z;
    }
    return CollisionObject::write(stream) && write_floats(stream, values);
}

bool CollisionBox::read(std::FILE* stream)
{
    float friction = 0.0f;
    std::array<float, 24> values{};
    if (!read_header(stream, friction) || !read_floats(stream, values)) return false;
    Corners corners{};
    for (std::size_t i = 0; i < 8; ++i) corners[i] = {values[3 * i], values[3 * i + 1], values[3 * i + 2]};
    friction_ = friction;
    set_corners(corners);
    return true;
}
