#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/math/matrix.h"
#include "engine/math/vector3.h"
#include "engine/scene/animatable.h"
#include "engine/scene/cached_object.h"
#include "engine/script/scriptable.h"

namespace qrn {

class Object3D;

// A node's box and bounding-sphere radius, relative to its origin.
struct Bounds {
    float min[3] = {0, 0, 0};
    float max[3] = {0, 0, 0};
    float radius = 0.0f;
    std::uint32_t reserved = 0;
};

// Visits the nodes of a subtree (Object3D::accept).
class HierarchyVisitor {
public:
    virtual void visit(Object3D& node) = 0;

protected:
    ~HierarchyVisitor() = default;
};

// The scene-graph node: a local position and orientation under a parent, and
// the world transform derived from them. Parents and children are not owned:
// destroying a parent leaves its children as roots, destroying a child unlinks it.
// Scripts see a node by its persistent name, with the members "name",
// "set_position", "position", "set_rotation" and "rotation", and a script scope
// it is attached to may define "update"(t, dt), called once per frame.
//
// Record (after the animatable part): offset matrix, local orientation (64
// bytes each, row by row), position (three floats), parent object id.
class Object3D : public Animatable, public virtual CachedObject, public Scriptable {
public:
    static constexpr std::uint32_t type_id = 0x0FFCD100;
    // Cached-flag bits: the world matrices are stale (bit 0); bit 1 is set with
    // it for other users of the word and never cleared here.
    static constexpr std::uint32_t kTransformStale = 1;
    static constexpr std::uint32_t kTransformChanged = 3;

    Object3D();
    // Copies the name, the channels this node accepts, the cached flags, the
    // four matrices, the position and the prune flag. The copy has no parent,
    // no children, no update callback, the identity time ramp and script guards
    // of its own.
    Object3D(const Object3D& other);
    Object3D& operator=(const Object3D&) = delete;
    // Leaves the parent's children and makes every child a root.
    ~Object3D() override;

    bool is_a(std::uint32_t id) const override { return id == type_id || Animatable::is_a(id); }
    std::uint32_t class_id() const override { return type_id; }
    // Archive faults pass through; a parent id of another class resolves to null.
    void load(Archive& archive, ReferenceMap& references) override;
    void save(Archive& archive, ReferenceMap& references) const override;
    // Joins the loaded parent (appended to its children) and computes the world
    // transform. Throws std::runtime_error when the file's parent references
    // form a loop.
    void post_load() override;
    // Evaluates channel 0 (position) and channel 1 (orientation), calls the
    // update callback with the ramp's time and scaled delta, then recomputes the
    // world transform. Subclasses that override it call it first. What the
    // callback throws passes through.
    void update_transforms() override;
    // The channels' dependencies, then the parent.
    void collect_dependencies(std::vector<Object3D*>& list) const override;

    virtual void set_position(const Vector3& position);
    virtual void set_offset_matrix(const Matrix& offset);
    virtual void set_local_orientation(const Matrix& orientation);
    // Empty in every class; kept for the slot order of derived classes.
    virtual void empty_hook() {}
    // The node's box; a plain node answers one shared all-zero box.
    virtual const Bounds* bounds() const;

    // Recomputes the world and object-to-world matrices when they are stale,
    // from the parent's world matrix as it stands, and marks the children stale.
    void update_world_transform();

    // Turns the node to look at target (its -Z axis towards it) with up as the
    // up direction, both in the parent's frame: rows 0..2 of the local
    // orientation become x, y, z. Sets no dirty flag. Where up and the view
    // direction are parallel, x is the unit axis of up's smallest component.
    void look_at(const Vector3& target, const Vector3& up);

    // Moves the node under parent (appended to its children); null changes
    // nothing. Throws std::invalid_argument when parent is the node itself or
    // one of its descendants (the node would become its own ancestor).
    void set_parent(Object3D* parent);
    // Leaves the parent's children; a node without parent is left as it is.
    void remove_from_parent();

    // Visits this node, then each child's subtree in order; a pruned node is
    // not visited, nor are its descendants.
    void accept(HierarchyVisitor& visitor);

    // Script part.
    void bind(const ScopeHandle& scope, MemberList& members) override;
    // Keeps the scope's "update", if it defines one, as the update callback.
    void attach(const ScopeHandle& scope) override;
    // Drops the update callback.
    void detach(const ScopeHandle& scope) override;
    // The persistent name.
    std::string name() const override { return PersistentObject::name(); }
    // This node for the scene node's class id, else null.
    void* cast(std::uint32_t class_id) override;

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
    const ValueHandle& update_callback() const noexcept { return update_callback_; }

    // Set by game code to keep accept out of a subtree.
    bool prune = false;

protected:
    // Script methods, over the result's argument list.
    ValueHandle script_set_position(ValueList& arguments);
    ValueHandle script_position(ValueList& arguments);
    ValueHandle script_set_rotation(ValueList& arguments);
    ValueHandle script_rotation(ValueList& arguments);

private:
    // True when node is this node or lies below it.
    bool is_self_or_descendant(const Object3D* node) const noexcept;

    Matrix local_orientation_;
    Matrix offset_matrix_;
    Matrix world_matrix_;
    Matrix object_to_world_;
    Vector3 position_;
    Object3D* parent_ = nullptr;
    Object3D* loaded_parent_ = nullptr;
    std::vector<Object3D*> children_;
    ValueHandle update_callback_;
};

}  // namespace qrn
