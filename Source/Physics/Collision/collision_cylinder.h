#pragma once

#include "Source/Physics/Collision/collision_object.h"
#include "engine/math/plane.h"

// A cylinder from base to base + length * axis with a radius; the car's wheels.
// Its canonical frame has the axis as z and the base as origin, so that the
// distance from the axis is the length of a point's canonical x and y.
class CollisionCylinder final : public CollisionObject {
public:
    // base, axis (a unit vector), length and radius in the group frame.
    CollisionCylinder(const qrn::Vector3& base, const qrn::Vector3& axis, float length, float radius, float friction);

    // Takes a new definition and rebuilds the frame, the bounds and the world data.
    void set(const qrn::Vector3& base, const qrn::Vector3& axis, float length, float radius);

    // The wheel as a disc (axle = the second row of transform, centre = its
    // translation) against the box faces that the reference matrix's
    // translation lies in front of: one face, the edge of two, or the nearest
    // corner of three. No contact when that point lies inside the box.
    bool collide_box(const CollisionBox& box, ContactList& list) const override;
    // The other cylinder's axis, clipped to this one's caps, against this
    // cylinder's side; no contact when the axes differ by more than 60 degrees.
    bool collide_cylinder(const CollisionCylinder& other, ContactList& list) const override;
    // Cylinders are not hit by rays: always -1.
    float ray_cast(const Ray& ray, RayHit& hit) const override;
    // Cylinders do not meet the terrain through this test: always false.
    bool collide_landscape(const TerrainQuery& terrain, ContactList& list) const override;
    // Copies the matrix and sets transform_changed; movement stays zero.
    void set_transform(const qrn::Matrix& matrix) override;
    void update_world() override;
    bool write(std::FILE* stream) const override;
    bool read(std::FILE* stream) override;
    // Twice the distance of the rim point farthest from the group origin.
    float bounding_radius() const override;

    const qrn::Vector3& base() const { return base_; }
    const qrn::Vector3& axis() const { return axis_; }
    float length() const { return length_; }
    float radius() const { return radius_; }

    const qrn::Vector3& world_base() const { return world_base_; }
    const qrn::Vector3& world_axis() const { return world_axis_; }
    const qrn::Vector3& world_top() const { return world_top_; }
    // Outward planes of the caps: normal -world_axis through world_base and
    // world_axis through world_top.
    const qrn::Plane& base_cap_plane() const { return base_cap_plane_; }
    const qrn::Plane& top_cap_plane() const { return top_cap_plane_; }
    const qrn::Matrix& world_to_canonical() const { return world_to_canonical_; }
    const qrn::Matrix& canonical_to_world() const { return canonical_to_world_; }
    // The centre of the cylinder and the radius about it that holds the cylinder.
    const qrn::Vector3& middle() const { return middle_; }
    const qrn::Vector3& world_middle() const { return world_middle_; }
    float middle_radius() const { return middle_radius_; }

private:
    void compute_bounds();
    // A unit direction perpendicular to the axis.
    qrn::Vector3 perpendicular() const;

    qrn::Vector3 base_;
    qrn::Vector3 axis_;
    float length_ = 0.0f;
    float radius_ = 0.0f;
    float radius_squared_ = 0.0f;
    qrn::Matrix inverse_canonical_frame_;
    qrn::Vector3 world_base_;
    qrn::Vector3 world_axis_;
    qrn::Vector3 world_top_;
    qrn::Plane base_cap_plane_;
    qrn::Plane top_cap_plane_;
    qrn::Matrix world_to_canonical_;
    qrn::Matrix canonical_to_world_;
    qrn::Vector3 middle_;
    qrn::Vector3 world_middle_;
    float middle_radius_ = 0.0f;
    float middle_radius_squared_ = 0.0f;
};
