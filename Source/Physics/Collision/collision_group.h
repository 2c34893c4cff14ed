#pragma once

#include <array>
#include <memory>
#include <span>
#include <vector>

#include "Source/Physics/Collision/collision_box.h"
#include "Source/Physics/Collision/collision_object.h"
#include "Source/Physics/Collision/collision_sphere.h"

// The collision shapes that move with one body: the boxes of a world object's
// model ("box" nodes in the body list, "wheelbox" nodes in the wheel list), or
// the cylinder of one car wheel. The owner moves the group every step with
// set_orientation and set_position, which only mark the shapes stale; the
// first query that needs their world data places them. Every query is first
// tested against a bounding sphere about the group origin that holds all
// shapes. Queries allocate nothing and never fail: a group without shapes
// answers false or -1 and leaves the caller's list alone.
//
// A group may keep a log of up to kLogCapacity contacts it took part in; owners
// empty it by setting contact_log().count to 0.
class CollisionGroup {
public:
    static constexpr int kLogCapacity = 32;
    // The friction of the bounding sphere.
    static constexpr float kSphereFriction = 2.5f;

    CollisionGroup();
    CollisionGroup(const CollisionGroup&) = delete;
    CollisionGroup& operator=(const CollisionGroup&) = delete;

    // Deletes every shape and releases the lists' storage; the group is empty
    // afterwards. The contact log stays.
    void clear();

    // On: gives the group a log of kLogCapacity zeroed records (once). Off:
    // frees the log, leaving capacity and count 0.
    void enable_contact_log(bool on);
    ContactList& contact_log() { return contact_log_; }
    const ContactList& contact_log() const { return contact_log_; }

    // Takes the first three rows of the matrix (each with its fourth element)
    // as the group's orientation.
    void set_orientation(const qrn::Matrix& rows);
    // Takes the group's position and moves the bounding sphere there.
    void set_position(const qrn::Vector3& position);
    const qrn::Matrix& transform() const { return group_transform_; }

    // A box from eight corners in the group frame (numbered as CollisionBox
    // says) with its half sizes, into the body list.
    void add_box(const CollisionBox::Corners& corners, float friction, float hx, float hy, float hz);
    // The same into the wheel list, the shapes that cars drive on.
    void add_wheel_box(const CollisionBox::Corners& corners, float friction, float hx, float hy, float hz);
    // A cylinder in the group frame, into the body list.
    void add_cylinder(const qrn::Vector3& base, const qrn::Vector3& axis, float length, float radius, float friction);

    // Every shape of the other group against every shape of this one, the new
    // records appended to list (normals towards this group) and copied into
    // both groups' logs while they have room. True when any pair touched.
    bool collide(CollisionGroup& other, ContactList& list);
    // This group's shapes against the other group's wheel shapes only; the logs
    // are not touched.
    bool collide_wheels(CollisionGroup& other, ContactList& list);
    // The nearest hit of the ray over all shapes as a fraction of its length,
    // with the hit written to hit; -1 and hit untouched when nothing is hit.
    // Stale shapes are not placed for this: the ray is taken to where they are.
    float ray_cast(const Ray& ray, RayHit& hit);
    // All shapes against the terrain; the new records are also logged.
    bool collide_landscape(const TerrainQuery& terrain, ContactList& list);

    // The bounding sphere: its radius (the largest bounding radius of the
    // shapes, 0 without shapes) and its centre, the group position.
    float bounding_radius() const { return bounding_sphere_.radius(); }
    qrn::Vector3 bounding_center() const { return bounding_sphere_.transform().translation(); }

    // Gives every shape the matrix as its reference matrix, body list first.
    void set_shape_matrices(const qrn::Matrix& matrix);

    std::span<const std::unique_ptr<CollisionObject>> body_shapes() const { return body_shapes_; }
    std::span<const std::unique_ptr<CollisionObject>> wheel_shapes() const { return wheel_shapes_; }
    bool has_shapes() const { return !body_shapes_.empty() || !wheel_shapes_.empty(); }
    // Whether collide's bounding test would pass with the other group moved
    // (set_position) to position, from an orientation of finite rows: there
    // its sphere centre is the position itself. Places nothing.
    bool bounds_meet_at(const CollisionGroup& other, const qrn::Vector3& position) const
    {
        return bounding_sphere_.overlaps(position, other.bounding_sphere_.radius());
    }
    // Places stale shapes at the group's position, as collide does with both
    // groups before its bounding test (for a caller that skips that test).
    void place_shapes()
    {
        if (body_dirty_) update_body_shapes();
    }

private:
    using ShapeList = std::vector<std::unique_ptr<CollisionObject>>;

    void update_wheel_shapes();
    void update_body_shapes();
    // Appends shape to shapes, placed where the group stands, and grows the bounds.
    void add_shape(ShapeList& shapes, std::unique_ptr<CollisionObject> shape);
    void recompute_bounds();
    void recompute_motion();
    void log_records(const ContactList& list, int first);

    qrn::Matrix group_transform_;
    // The rigid inverse of group_transform_ when the body shapes were last placed.
    qrn::Matrix placed_inverse_;
    // The movement since then (a point of that placement times motion_ is the
    // point now) and its inverse. Only a ray cast at a stale placement reads
    // them, so they are recomputed then, when a move or placement left them stale.
    qrn::Matrix motion_inverse_;
    qrn::Matrix motion_;
    bool motion_stale_ = false;
    bool body_dirty_ = true;
    bool wheel_dirty_ = true;
    // The wheel shapes were last placed together with the body shapes, so both
    // lists stand at one placement while stale.
    bool wheels_with_body_ = true;
    ShapeList body_shapes_;
    ShapeList wheel_shapes_;
    CollisionSphere bounding_sphere_;
    std::unique_ptr<std::array<ContactRecord, kLogCapacity>> log_storage_;
    ContactList contact_log_;
};
