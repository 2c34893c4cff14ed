#include "Source/Physics/Collision/collision_group.h"

#include <algorithm>

#include "Source/Physics/Collision/collision_cylinder.h"
#include "Source/Physics/Collision/collision_math.h"

namespace {

qrn::Matrix rigid_inverse(qrn::Matrix m)
{
    m.invert_rigid();
    return m;
}

// Every shape of list in order, then the shapes of a second list.
template <typename Visit>
void for_each_shape(std::span<const std::unique_ptr<CollisionObject>> first,
                    std::span<const std::unique_ptr<CollisionObject>> second, Visit&& visit)
{
    for (const auto& shape : first) visit(*shape);
    for (const auto& shape : second) visit(*shape);
}

}  // namespace

CollisionGroup::CollisionGroup() : bounding_sphere_({}, 0.0f, kSphereFriction) {}

void CollisionGroup::clear()
{
    ShapeList().swap(body_shapes_);
    ShapeList().swap(wheel_shapes_);
    bounding_sphere_.set({}, 0.0f);
}

void CollisionGroup::enable_contact_log(bool on)
{
    if (on && !log_storage_) {
        log_storage_ = std::make_unique<std::array<ContactRecord, kLogCapacity>>();
        contact_log_ = ContactList(*log_storage_);
    } else if (!on && log_storage_) {
        log_storage_.reset();
        contact_log_ = ContactList();
    }
}

void CollisionGroup::set_orientation(const qrn::Matrix& rows)
{
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 4; ++c) group_transform_.m[r][c] = rows.m[r][c];
    }
    body_dirty_ = true;
    wheel_dirty_ = true;
    motion_stale_ = true;
}

void CollisionGroup::set_position(const qrn::Vector3& position)
{
    group_transform_.set_translation(position);
    group_transform_.m[3][3] = 1.0f;
    bounding_sphere_.set_transform(group_transform_);
    bounding_sphere_.update_world();
    body_dirty_ = true;
    wheel_dirty_ = true;
    motion_stale_ = true;
}

void CollisionGroup::recompute_motion()
{
    motion_ = placed_inverse_ * group_transform_;
    motion_inverse_ = rigid_inverse(motion_);
    motion_stale_ = false;
}

void CollisionGroup::add_box(const CollisionBox::Corners& corners, float friction, float hx, float hy, float hz)
{
    auto box = std::make_unique<CollisionBox>(corners, friction);
    box->set_half_size({hx, hy, hz});
    add_shape(body_shapes_, std::move(box));
}

void CollisionGroup::add_wheel_box(const CollisionBox::Corners& corners, float friction, float hx, float hy, float hz)
{
    auto box = std::make_unique<CollisionBox>(corners, friction);
    box->set_half_size({hx, hy, hz});
    add_shape(wheel_shapes_, std::move(box));
}

void CollisionGroup::add_cylinder(const qrn::Vector3& base, const qrn::Vector3& axis, float length, float radius,
                                  float friction)
{
    add_shape(body_shapes_, std::make_unique<CollisionCylinder>(base, axis, length, radius, friction));
}

void CollisionGroup::add_shape(ShapeList& shapes, std::unique_ptr<CollisionObject> shape)
{
    // Stale shapes are placed with it, so that all shapes keep standing at one
    // placement (which the ray cast relies on) even when the group moved first.
    if (body_dirty_) update_body_shapes();
    // Placed twice, so that the new shape has no movement.
    shape->set_transform(group_transform_);
    shape->set_transform(group_transform_);
    shape->update_world();
    shapes.push_back(std::move(shape));
    recompute_bounds();
}

void CollisionGroup::recompute_bounds()
{
    float radius = 0.0f;
    for_each_shape(body_shapes_, wheel_shapes_,
                   [&](const CollisionObject& shape) { radius = std::max(radius, shape.bounding_radius()); });
    bounding_sphere_.set({}, radius);
}

void CollisionGroup::update_wheel_shapes()
{
    if (!wheel_dirty_) return;
    for (const auto& shape : wheel_shapes_) {
        shape->set_transform(group_transform_);
        shape->update_world();
    }
    wheel_dirty_ = false;
    if (!wheel_shapes_.empty()) wheels_with_body_ = false;
}

void CollisionGroup::update_body_shapes()
{
    update_wheel_shapes();
    if (!body_dirty_) return;
    for (const auto& shape : body_shapes_) {
        shape->set_transform(group_transform_);
        shape->update_world();
    }
    placed_inverse_ = rigid_inverse(group_transform_);
    body_dirty_ = false;
    wheels_with_body_ = true;
    motion_stale_ = true;
}

void CollisionGroup::set_shape_matrices(const qrn::Matrix& matrix)
{
    for (const auto& shape : body_shapes_) shape->set_reference_matrix(matrix);
    for (const auto& shape : wheel_shapes_) shape->set_reference_matrix(matrix);
}

void CollisionGroup::log_records(const ContactList& list, int first)
{
    for (int i = first; i < list.count; ++i) contact_log_.append(list.records[i]);
}

bool CollisionGroup::collide(CollisionGroup& other, ContactList& list)
{
    if (!has_shapes() || !other.has_shapes()) return false;
    if (body_dirty_) update_body_shapes();
    if (other.body_dirty_) other.update_body_shapes();
    if (!bounding_sphere_.overlaps(other.bounding_sphere_)) return false;

    const int first = list.count;
    bool touched = false;
    for_each_shape(other.body_shapes_, other.wheel_shapes_, [&](const CollisionObject& o) {
        for (const ShapeList* shapes : {&body_shapes_, &wheel_shapes_}) {
            for (const auto& s : *shapes) {
                if (collide_shapes(*s, o, list)) touched = true;
                // A full list ends this shape of the other group.
                if (list.count >= list.capacity) return;
            }
        }
    });
    log_records(list, first);
    other.log_records(list, first);
    return touched;
}

bool CollisionGroup::collide_wheels(CollisionGroup& other, ContactList& list)
{
    if (other.wheel_shapes_.empty() || !has_shapes()) return false;
    if (body_dirty_) update_body_shapes();
    if (other.wheel_dirty_) other.update_wheel_shapes();
    if (!bounding_sphere_.overlaps(other.bounding_sphere_)) return false;

    bool touched = false;
    for (const auto& o : other.wheel_shapes_) {
        for (const ShapeList* shapes : {&body_shapes_, &wheel_shapes_}) {
            bool full = false;
            for (const auto& s : *shapes) {
                if (collide_shapes(*s, *o, list)) touched = true;
                if (list.count >= list.capacity) {
                    full = true;
                    break;
                }
            }
            if (full) break;
        }
    }
    return touched;
}

float CollisionGroup::ray_cast(const Ray& ray, RayHit& hit)
{
    if (!has_shapes() || !bounding_sphere_.ray_touches(ray)) return -1.0f;
    if (body_dirty_ && (!wheel_dirty_ || !wheels_with_body_)) update_body_shapes();

    // Both lists stale at the last body placement: the ray goes there instead.
    const bool stale = body_dirty_;
    Ray cast = ray;
    if (stale) {
        if (motion_stale_) recompute_motion();
        cast.origin = motion_inverse_.transform_point(ray.origin);
        cast.direction = motion_inverse_.transform_direction(ray.direction);
    }

    float best = collision_math::kFarAway;
    for_each_shape(body_shapes_, wheel_shapes_, [&](const CollisionObject& shape) {
        RayHit scratch;
        const float t = shape.ray_cast(cast, scratch);
        if (t >= 0.0f && t < best) {
            best = t;
            hit = scratch;
        }
    });
    if (best == collision_math::kFarAway) return -1.0f;
    if (stale) {
        hit.point = ray.origin + ray.direction * (best * ray.length);
        hit.normal = motion_.transform_direction(hit.normal);
        hit.plane_offset = dot(hit.normal, hit.point);
    }
    return best;
}

bool CollisionGroup::collide_landscape(const TerrainQuery& terrain, ContactList& list)
{
    if (!has_shapes()) return false;
    if (body_dirty_) update_body_shapes();
    if (!bounding_sphere_.touches_landscape(terrain)) return false;

    const int first = list.count;
    bool touched = false;
    for_each_shape(body_shapes_, wheel_shapes_, [&](const CollisionObject& shape) {
        if (shape.collide_landscape(terrain, list)) touched = true;
    });
    log_records(list, first);
    return touched;
}
