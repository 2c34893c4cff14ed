#include "engine/scene/object3d.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "engine/core/exceptions.h"
#include "engine/io/archive_values.h"
#include "engine/math/gquat.h"
#include "engine/persist/reference_map.h"
#include "engine/script/constant_values.h"
#include "engine/script/number_values.h"
#include "engine/script/script_arguments.h"
#include "engine/script/script_math.h"

namespace qrn {

namespace {

// Rows 0..2 of `local` carried into the frame of `frame` as directions, row 3
// as a point; column 3 becomes (0, 0, 0, 1). Written out (the arithmetic of
// Matrix::transform_direction and transform_point, term for term) because every
// moved scene node runs it twice per update.
Matrix combine_affine(const Matrix& local, const Matrix& frame)
{
    const auto& f = frame.m;
    Matrix result;
    for (int r = 0; r < 4; ++r) {
        const float x = local.m[r][0], y = local.m[r][1], z = local.m[r][2];
        for (int c = 0; c < 3; ++c) result.m[r][c] = x * f[0][c] + y * f[1][c] + z * f[2][c];
    }
    for (int c = 0; c < 3; ++c) result.m[3][c] += f[3][c];
    return result;
}

// Degrees to radians in single precision, as the script interface has always done it.
constexpr float kDegreesToRadians = 3.1415927f * 0.0055555557f;

}  // namespace

// Set in the body: the most derived class constructs the shared flags word.
Object3D::Object3D() { set_cache_flags(kTransformChanged); }

Object3D::Object3D(const Object3D& other)
    : CachedObject(other.cache_flags()),
      prune(other.prune),
      local_orientation_(other.local_orientation_),
      offset_matrix_(other.offset_matrix_),
      world_matrix_(other.world_matrix_),
      object_to_world_(other.object_to_world_),
      position_(other.position_)
{
    // Here is_a answers as a plain node, so only the channels a node accepts come over.
    assign(other);
    // A derived copy constructs the shared word itself; the flags come over all the same.
    replace_cache_flags(other.cache_flags());
}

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
    write_value(archive, references.reference_id(parent_ ? parent_ : loaded_parent_));
}

void Object3D::post_load()
{
    Object3D* const parent = loaded_parent_;
    loaded_parent_ = nullptr;
    if (parent) {
        if (is_self_or_descendant(parent)) {
            throw std::runtime_error("Object3D::post_load() the parent references of '" + name() + "' form a loop");
        }
        set_parent(parent);
    }
    update_world_transform();
}

void Object3D::update_transforms()
{
    if (has_controller(0) || has_controller(1)) {
        evaluate_vector3(0, &position_);
        evaluate_rotation(1, &local_orientation_);
        set_cache_flags(kTransformChanged);
    }
    if (update_callback_) {
        const TimeRamp& ramp = *time_ramp();
        ValueList arguments;
        arguments.reserve(2);
        arguments.push_back(Float::create(ramp.time()));
        arguments.push_back(Float::create(ramp.delta()));
        // Hold the callback: the script it belongs to may detach the node while it runs.
        const ValueHandle callback = update_callback_;
        callback->call(arguments, callback);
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
    world_matrix_.m[3][0] = position_.x;
    world_matrix_.m[3][1] = position_.y;
    world_matrix_.m[3][2] = position_.z;
    if (parent_) world_matrix_ = combine_affine(world_matrix_, parent_->world_matrix_);
    object_to_world_ = combine_affine(offset_matrix_, world_matrix_);
    clear_cache_flags(kTransformStale);
    for (auto child = children_.rbegin(); child != children_.rend(); ++child) {
        (*child)->set_cache_flags(kTransformChanged);
    }
}

void Object3D::look_at(const Vector3& target, const Vector3& up)
{
    const Vector3 z = normalized_or_zero(position_ - target);
    Vector3 x = normalized_or_zero(cross(up, z));
    if (x.length_squared() < 0.5f) {
        // Up is parallel to the view direction: take the axis of up's smallest component.
        const float ax = std::abs(up.x), ay = std::abs(up.y), az = std::abs(up.z);
        if (ax < ay) {
            x = az >= ax ? Vector3(1, 0, 0) : Vector3(0, 0, 1);
        } else {
            x = az >= ay ? Vector3(0, 1, 0) : Vector3(0, 0, 1);
        }
    }
    const Vector3 y = cross(z, x);
    const Vector3 rows[3] = {x, y, z};
    for (int r = 0; r < 3; ++r) {
        local_orientation_.m[r][0] = rows[r].x;
        local_orientation_.m[r][1] = rows[r].y;
        local_orientation_.m[r][2] = rows[r].z;
    }
}

bool Object3D::is_self_or_descendant(const Object3D* node) const noexcept
{
    for (; node != nullptr; node = node->parent_) {
        if (node == this) return true;
    }
    return false;
}

void Object3D::set_parent(Object3D* parent)
{
    if (!parent) return;
    if (is_self_or_descendant(parent)) {
        throw std::invalid_argument("Object3D::set_parent() '" + name() + "' cannot be its own ancestor");
    }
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

void Object3D::accept(HierarchyVisitor& visitor)
{
    if (prune) return;
    visitor.visit(*this);
    // By index: a visitor may append children to the nodes it visits.
    for (std::size_t k = 0; k < children_.size(); ++k) children_[k]->accept(visitor);
}

void Object3D::bind(const ScopeHandle& scope, MemberList& members)
{
    Scriptable::bind(scope, members);
    members.method("set_position", this, &Object3D::script_set_position);
    members.method("position", this, &Object3D::script_position);
    members.method("set_rotation", this, &Object3D::script_set_rotation);
    members.method("rotation", this, &Object3D::script_rotation);
}

void Object3D::attach(const ScopeHandle& scope)
{
    update_callback_ = scope ? scope->lookup("update", false) : ValueHandle();
}

void Object3D::detach(const ScopeHandle&) { update_callback_ = ValueHandle(); }

void* Object3D::cast(std::uint32_t id) { return id == type_id ? static_cast<Object3D*>(this) : nullptr; }

ValueHandle Object3D::script_set_position(ValueList& arguments)
{
    Vector3 position;
    if (!arguments.empty()) {
        if (const auto* vector = value_argument<ScriptMath::VectorValue>(arguments, 0)) {
            position = vector->vector();
        } else {
            const char* const errors[3] = {"X value not a number", "Y value not a number", "Z value not a number"};
            float* const components[3] = {&position.x, &position.y, &position.z};
            for (std::size_t k = 0; k < 3 && k < arguments.size(); ++k) {
                const NumberValue* number = number_argument(arguments, k);
                if (!number) throw ScriptError(errors[k]);
                *components[k] = number->float_value();
            }
        }
    }
    set_position(position);
    return Void::instance();
}

ValueHandle Object3D::script_position(ValueList&) { return ScriptMath::VectorValue::create(position_); }

ValueHandle Object3D::script_set_rotation(ValueList& arguments)
{
    if (arguments.size() == 1) {
        if (const auto* rotation = value_argument<ScriptMath::RotationValue>(arguments, 0)) {
            set_local_orientation(rotation->rotation().to_matrix());
        }
    } else if (arguments.size() == 3) {
        const char* const errors[3] = {"Yaw is not a number", "Pitch as not a number", "Roll is not a number"};
        float angles[3];
        for (std::size_t k = 0; k < 3; ++k) {
            const NumberValue* number = number_argument(arguments, k);
            if (!number) throw std::runtime_error(errors[k]);
            angles[k] = number->float_value() * kDegreesToRadians;
        }
        Matrix orientation;
        orientation.set_rotation(angles[0], angles[1], angles[2]);
        set_local_orientation(orientation);
    }
    return Void::instance();
}

ValueHandle Object3D::script_rotation(ValueList&)
{
    GQuat rotation;
    rotation.from_matrix(local_orientation_);
    return ScriptMath::RotationValue::create(rotation);
}

}  // namespace qrn
