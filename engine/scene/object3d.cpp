#include "engine/scene/object3d.h"

#include <algorithm>

#include "engine/io/archive_values.h"
#include "engine/persist/reference_map.h"

namespace qrn {

namespace {

// Rows 0..2 of `local` carried into the frame of `frame` as directions, row 3
// as a point; column 3 becomes (0, 0, 0, 1).
Matrix combine_affine(const Matrix& local, const Matrix& frame)
{
    Matrix result;
    for (int r = 0; r < 3; ++r) result.set_row(r, frame.transform_direction(local.row(r)));
    result.set_row(3, frame.transform_point(local.row(3)));
    return result;
}

}  // namespace

// Set in the body: the most derived class constructs the shared flags word.
Object3D::Object3D() { set_cache_flags(kTransformChanged); }

Object3D::~Object3D()
{
    remove_from_parent();
    for (Object3D* child : children_) child->parent_ = nullptr;
}

void Object3D::load(Archive& archive, ReferenceMap& references)
{
    Animatable::load(archive, references);
    offset_matrix_ = read_value<Matrix>(archive);
    local_orientation_ = read_value<Matrix>(archive);
    position_ = read_value<Vector3>(archive);
    // Held apart until post_load links the node: a load that fails before then
    // leaves no half-made link for the destructors to follow.
    references.add_reference(read_value<std::uint32_t>(archive), loaded_parent_);
    set_cache_flags(kTransformChanged);
}

void Object3D::save(Archive& archive, ReferenceMap& references) const
{
    Animatable::save(archive, references);
    write_value(archive, offset_matrix_);
    write_value(archive, local_orientation_);
    write_value(archive, position_);
    write_value(archive, references.reference_id(parent_));
}

void Object3D::post_load()
{
    if (loaded_parent_) set_parent(loaded_parent_);
    loaded_parent_ = nullptr;
    update_world_transform();
}

void Object3D::update_transforms()
{
    if (has_controller(0) || has_controller(1)) {
        evaluate_vector3(0, &position_);
        evaluate_rotation(1, &local_orientation_);
        set_cache_flags(kTransformChanged);
    }
    update_world_transform();
}

void Object3D::collect_dependencies(std::vector<Object3D*>& list) const
{
    Animatable::collect_dependencies(list);
    if (parent_) list.push_back(parent_);
}

void Object3D::set_position(const Vector3& position)
{
    position_ = position;
    set_cache_flags(kTransformChanged);
}

void Object3D::set_offset_matrix(const Matrix& offset)
{
    offset_matrix_ = offset;
    set_cache_flags(kTransformChanged);
}

void Object3D::set_local_orientation(const Matrix& orientation)
{
    local_orientation_ = orientation;
    set_cache_flags(kTransformChanged);
}

const Bounds* Object3D::bounds() const
{
    static const Bounds shared;
    return &shared;
}

void Object3D::update_world_transform()
{
    if (!(cache_flags() & kTransformStale)) return;
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 4; ++c) world_matrix_.m[r][c] = local_orientation_.m[r][c];
    }
    world_matrix_.set_row(3, position_);
    if (parent_) world_matrix_ = combine_affine(world_matrix_, parent_->world_matrix_);
    object_to_world_ = combine_affine(offset_matrix_, world_matrix_);
    clear_cache_flags(kTransformStale);
    for (auto child = children_.rbegin(); child != children_.rend(); ++child) {
        (*child)->set_cache_flags(kTransformChanged);
    }
}

void Object3D::set_parent(Object3D* parent)
{
    if (!parent) return;
    remove_from_parent();
    parent->children_.push_back(this);
    parent_ = parent;
}

void Object3D::remove_from_parent()
{
    if (!parent_) return;
    auto& siblings = parent_->children_;
    const auto found = std::find(siblings.begin(), siblings.end(), this);
    if (found == siblings.end()) return;
    siblings.erase(found);
    parent_ = nullptr;
}

}  // namespace qrn
