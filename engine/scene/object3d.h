#pragma once

#include <cstdint>
#include <vector>

#include "engine/math/matrix.h"
#include "engine/math/vector3.h"
#include "engine/scene/animatable.h"
#include "engine/scene/cached_object.h"

namespace qrn {

// A node's box and bounding-sphere radius, relative to its origin.
struct Bounds {
    float min[3] = {0, 0, 0};
    float max[3] = {0, 0, 0};
    float radius = 0.0f;
    std::uint32_t reserved = 0;
};

// The scene-graph node: a local position and orientation under a parent, and
// the world transform derived from them. Parents and children are not owned:
// destroying a parent leaves its children as roots, destroying a child unlinks it.
//
// Record (after the animatable part): offset matrix, local orientation (64
// bytes each, row by row), position (three floats), parent object id.
class Object3D : public Animatable, public virtual CachedObject {
public:
    static constexpr std::uint32_t type_id = 0x0FFCD100;
    // Cached-flag bits: the world matrices are stale (bit 0); bit 1 is set with
    // it for other users of the word and never cleared here.
    static constexpr std::uint32_t kTransformStale = 1;
    static constexpr std::uint32_t kTransformChanged = 3;

    Object3D();
    ~Object3D() override;

    Object3D(const Object3D&) = delete;
    Object3D& operator=(const Object3D&) = delete;

    bool is_a(std::uint32_t id) const override { return id == type_id || Animatable::is_a(id); }
    std::uint32_t class_id() const override { return type_id; }
    void load(Archive& archive, ReferenceMap& references) override;
    void save(Archive& archive, ReferenceMap& references) const override;
    // Joins the loaded parent (appended to its children) and computes the world transform.
    void post_load() override;
    // Evaluates channel 0 (position) and channel 1 (orientation), then the
    // world transform. Subclasses that override it call it first.
    void update_transforms() override;
    // The channels' dependencies, then the parent.
    void collect_dependencies(std::vector<Object3D*>& list) const override;

    virtual void set_position(const Vector3& position);
    virtual void set_offset_matrix(const Matrix& offset);
    virtual void set_local_orientation(const Matrix& orientation);
    // The node's box; a plain node answers one shared all-zero box.
    virtual const Bounds* bounds() const;

    // Recomputes the world and object-to-world matrices when they are stale,
    // from the parent's world matrix as it stands, and marks the children stale.
    void update_world_transform();

    // Moves the node under parent (appended to its children); null changes nothing.
    void set_parent(Object3D* parent);
    void remove_from_parent();

    const Vector3& position() const noexcept { return position_; }
    const Matrix& local_orientation() const noexcept { return local_orientation_; }
    const Matrix& offset_matrix() const noexcept { return offset_matrix_; }
    // Parent's world combined with the local orientation and position: rows
    // 0..2 the node's axes, row 3 its world position.
    const Matrix& world_matrix() const noexcept { return world_matrix_; }
    // Offset matrix, then the world matrix.
    const Matrix& object_to_world() const noexcept { return object_to_world_; }
    Object3D* parent() const noexcept { return parent_; }
    const std::vector<Object3D*>& children() const noexcept { return children_; }

private:
    Matrix local_orientation_;
    Matrix offset_matrix_;
    Matrix world_matrix_;
    Matrix object_to_world_;
    Vector3 position_;
    Object3D* parent_ = nullptr;
    Object3D* loaded_parent_ = nullptr;
    std::vector<Object3D*> children_;
};

}  // namespace qrn
