#pragma once

#include <array>

#include "Source/Physics/Collision/collision_object.h"
#include "engine/math/plane.h"

// An oriented box given by its eight corners in the group frame. For a box
// whose local bounds are x-..x+, y-..y+, z-..z+ the corners are numbered
// 0 (x-, y-, z+), 1 (x-, y+, z+), 2 (x+, y+, z+), 3 (x+, y-, z+),
// 4 (x-, y-, z-), 5 (x-, y+, z-), 6 (x+, y+, z-), 7 (x+, y-, z-),
// and the faces 0 to 5 face +z, +x, -z, -x, -y, +y. A point p lies outside
// face f when n . p - d > 0 for the face's plane (n, d).
class CollisionBox final : public CollisionObject {
public:
    using Corners = std::array<qrn::Vector3, 8>;
    using Planes = std::array<qrn::Plane, 6>;

    // The corners of each face, in the order that gives its outward normal.
    static constexpr int kFaceCorners[6][4] = {{0, 1, 2, 3}, {2, 6, 7, 3}, {4, 7, 6, 5},
                                               {1, 0, 4, 5}, {0, 3, 7, 4}, {2, 1, 5, 6}};
    // The four faces that border each face.
    static constexpr int kBorderingFaces[6][4] = {{1, 3, 4, 5}, {0, 2, 4, 5}, {1, 3, 4, 5},
                                                  {0, 2, 4, 5}, {0, 1, 2, 3}, {0, 1, 2, 3}};

    // The corners' common edge of two adjacent faces; false for faces that
    // share no edge (the same or opposite faces).
    static bool common_edge(int face_a, int face_b, int& corner_p, int& corner_q);

    // A box from its corners (numbered as above) at the identity placement.
    // half_size starts at zero: the creator sets it.
    CollisionBox(const Corners& corners, float friction);

    // Takes new corners and rebuilds the planes, the bounds and the world data.
    void set_corners(const Corners& corners);

    // Half extents along the box's local x, y and z; only their absolute values
    // count. The box-against-box test takes its extents from here.
    const qrn::Vector3& half_size() const { return half_size_; }
    void set_half_size(const qrn::Vector3& half_size) { half_size_ = half_size; }

    bool collide_box(const CollisionBox& box, ContactList& list) const override;
    bool collide_cylinder(const CollisionCylinder& cylinder, ContactList& list) const override;
    float ray_cast(const Ray& ray, RayHit& hit) const override;
    // Every world corner below the terrain gives a record (normal and surface of
    // the ground under it); stops with true when only one record is left free.
    bool collide_landscape(const TerrainQuery& terrain, ContactList& list) const override;
    void update_world() override;
    bool write(std::FILE* stream) const override;
    bool read(std::FILE* stream) override;
    // The largest distance of a corner from the group origin.
    float bounding_radius() const override;

    const Corners& local_corners() const { return local_corners_; }
    const Planes& local_planes() const { return local_planes_; }
    const Corners& world_corners() const { return world_corners_; }
    const Planes& world_planes() const { return world_planes_; }
    const qrn::Matrix& inverse_transform() const { return inverse_transform_; }
    // The centre of the corners' axis-aligned bounds, and the largest distance
    // of a corner from it.
    const qrn::Vector3& local_centre() const { return local_centre_; }
    const qrn::Vector3& world_centre() const { return world_centre_; }
    float centre_radius() const { return centre_radius_; }

private:
    void compute_planes();
    void compute_bounds();

    qrn::Vector3 half_size_;
    Corners local_corners_{};
    Planes local_planes_{};
    Corners world_corners_{};
    Planes world_planes_{};
    qrn::Matrix inverse_transform_;
    qrn::Vector3 local_centre_;
    qrn::Vector3 world_centre_;
    float centre_radius_ = 0.0f;
    float centre_radius_squared_ = 0.0f;
};
