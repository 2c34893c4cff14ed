#pragma once

#include <cstdint>
#include <cstdio>
#include <span>

#include "Source/Physics/Collision/contact_list.h"
#include "Source/Physics/Collision/terrain_query.h"
#include "engine/math/matrix.h"
#include "engine/math/vector3.h"

class CollisionBox;
class CollisionCylinder;

// The shape classes; the values are those of the shape's file form.
enum class ShapeKind : std::int32_t {
    none = 0,
    box = 2,
    sphere = 3,
    cylinder = 4,
};

// The base of the convex collision shapes. A shape never moves by itself: its
// CollisionGroup places it with set_transform and update_world, and every test
// reads only the world data that update_world prepared (and the reference
// matrix), so tests allocate nothing and may run any number of times per
// placement. Tests append to the caller's ContactList with normals pointing
// from the other shape (or the terrain) towards this shape. Nothing throws.
class CollisionObject {
public:
    virtual ~CollisionObject() = default;
    CollisionObject(const CollisionObject&) = delete;
    CollisionObject& operator=(const CollisionObject&) = delete;

    // This shape against a box; true on contact.
    virtual bool collide_box(const CollisionBox& box, ContactList& list) const = 0;
    // This shape against a cylinder; true on contact.
    virtual bool collide_cylinder(const CollisionCylinder& cylinder, ContactList& list) const = 0;
    // The fraction of the ray's length at the nearest hit, or -1; hit is written
    // only on a hit.
    virtual float ray_cast(const Ray& ray, RayHit& hit) const = 0;
    // This shape against the terrain; true when it touches.
    virtual bool collide_landscape(const TerrainQuery& terrain, ContactList& list) const = 0;
    // Places the shape; callers follow with update_world. Sets transform_changed
    // and movement (the change of translation).
    virtual void set_transform(const qrn::Matrix& matrix);
    // Recomputes the world data from transform.
    virtual void update_world() = 0;
    // Writes the shape's file form (kind, friction, then the definition as
    // little-endian 32-bit words); false when the stream refused a write.
    virtual bool write(std::FILE* stream) const;
    // Reads a record of this shape's own kind and rebuilds every derived datum
    // (the placement stays). A short record, a record of another kind or a
    // non-finite value answers false and leaves the shape as it was.
    virtual bool read(std::FILE* stream) = 0;
    // A radius about the group origin that contains the shape.
    virtual float bounding_radius() const = 0;

    ShapeKind kind() const { return kind_; }
    float friction() const { return friction_; }
    const qrn::Matrix& transform() const { return transform_; }
    // The translation of the last set_transform minus the one before it.
    const qrn::Vector3& movement() const { return movement_; }
    bool transform_changed() const { return transform_changed_; }
    // A pose given by the owner; the cylinder's box test reads its translation.
    const qrn::Matrix& reference_matrix() const { return reference_matrix_; }
    void set_reference_matrix(const qrn::Matrix& matrix) { reference_matrix_ = matrix; }

protected:
    CollisionObject(ShapeKind kind, float friction);

    // The file form's header and fields. read_header answers false on a short
    // read, a kind other than this shape's or a non-finite friction.
    bool read_header(std::FILE* stream, float& friction) const;
    static bool write_floats(std::FILE* stream, std::span<const float> values);
    // False on a short read or a non-finite value.
    static bool read_floats(std::FILE* stream, std::span<float> values);

    ShapeKind kind_ = ShapeKind::none;
    bool transform_changed_ = false;
    qrn::Vector3 movement_;
    qrn::Matrix transform_;
    qrn::Matrix reference_matrix_;
    float friction_ = 0.0f;
};

// shape against other: the shape's collide_box when other is a box, its
// collide_cylinder when other is a cylinder; any other kind (a sphere) answers
// false with no record.
bool collide_shapes(const CollisionObject& shape, const CollisionObject& other, ContactList& list);
