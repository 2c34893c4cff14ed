#pragma once

#include "Source/Physics/Collision/collision_object.h"

// A sphere; in this game the bounding sphere of every collision group, which
// guards the group's queries with overlaps, ray_touches and touches_landscape.
class CollisionSphere final : public CollisionObject {
public:
    // The terrain's cell planes a sphere can take; enough for radii below 1250.
    static constexpr int kMaxCellPlanes = 100;
    // The terrain triangles a sphere collects.
    static constexpr int kMaxTriangles = 100;
    // The friction of every sphere-terrain contact.
    static constexpr float kTerrainFriction = 2.5f;

    CollisionSphere(const qrn::Vector3& centre, float radius, float friction);

    // Takes a new centre (group frame) and radius and updates the world centre.
    void set(const qrn::Vector3& centre, float radius);

    bool collide_box(const CollisionBox& box, ContactList& list) const override;
    bool collide_cylinder(const CollisionCylinder& cylinder, ContactList& list) const override;
    // The hit on the sphere's surface; from inside, where the ray leaves it.
    float ray_cast(const Ray& ray, RayHit& hit) const override;
    // Contacts with the terrain's triangles around the sphere, or, where the
    // terrain gives none, with its cell planes.
    bool collide_landscape(const TerrainQuery& terrain, ContactList& list) const override;
    void update_world() override;
    bool write(std::FILE* stream) const override;
    bool read(std::FILE* stream) override;
    // |centre| + radius.
    float bounding_radius() const override;

    bool collide_sphere(const CollisionSphere& other, ContactList& list) const;
    // True when the spheres overlap or touch.
    bool overlaps(const CollisionSphere& other) const;
    // The same test against a sphere of the given radius about a world centre.
    bool overlaps(const qrn::Vector3& other_world_centre, float other_radius) const;
    // True when the ray's segment comes within the radius of the centre.
    bool ray_touches(const Ray& ray) const;
    // True when the terrain under the centre or under a point one radius away
    // along +x, -x, +z or -z reaches up to the sphere's lowest point.
    bool touches_landscape(const TerrainQuery& terrain) const;

    const qrn::Vector3& centre() const { return centre_; }
    float radius() const { return radius_; }
    const qrn::Vector3& world_centre() const { return world_centre_; }

private:
    bool collide_cell_planes(const TerrainQuery& terrain, ContactList& list) const;

    qrn::Vector3 centre_;
    float radius_ = 0.0f;
    float radius_squared_ = 0.0f;
    qrn::Vector3 world_centre_;
};
