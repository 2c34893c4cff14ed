#include "Source/InGame/Object/weapons/Tower.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "Source/GameWorld/GameWorld.h"
#include "Source/GameWorld/PlayFieldDescription.h"
#include "Source/InGame/Core/Target.h"
#include "Source/Landscape/ModelLocation.h"
#include "Source/Landscape/ObjectManager.h"
#include "Source/Landscape/WorldObjects.h"
#include "engine/scene/model.h"
#include "engine/scene/object3d.h"
#include "platform/win32/crt.h"

namespace {

constexpr float kPi = std::numbers::pi_v<float>;
constexpr float kDrift = 0.9f;

qrn::Matrix yaw_matrix(float a)
{
    qrn::Matrix m;
    m.set_rotation(0.0f, 0.0f, a);
    return m;
}

qrn::Matrix pitch_matrix(float a)
{
    qrn::Matrix m;
    m.set_rotation(0.0f, a, 0.0f);
    return m;
}

}  // namespace

float turn_toward(float angle, float desired, float speed, float min_angle, float max_angle, bool full_circle)
{
    if (full_circle) {
        if (desired - angle > kPi) desired -= 2.0f * kPi;
        if (desired - angle < -kPi) desired += 2.0f * kPi;
    }
    const float d = desired - angle;
    const float step = d > -speed && d < speed ? std::fabs(d) : speed;
    if (angle > desired)
        angle -= step;
    else if (angle < desired)
        angle += step;
    if (full_circle) {
        if (angle > kPi) angle -= 2.0f * kPi;
        if (angle < -kPi) angle += 2.0f * kPi;
        return angle;
    }
    return std::clamp(angle, min_angle, max_angle);
}

Tower::Tower(GameWorld* world, ObjectHandle owner, qrn::Object3D* rack_node, AmmoBox* ammo)
    : MountedGun(world, owner, rack_node, ammo)
{
    gun_type_ = "tower";
}

void Tower::load(const std::string& name, bool collision_model)
{
    read_properties(name, GunKind::Tower);
    model_ = create_model(folder_ + "gunbase", collision_model);
    barrel_ = create_model(folder_ + "gun", collision_model);
    model_->set_parent(rack_node_);
    barrel_->set_parent(model_);
    if (!model_->levels().empty() && model_->levels().front() != nullptr) {
        const ModelLocation& level = *model_->levels().front();
        auto pivot = [this](qrn::Object3D* node) {
            if (node != nullptr && node->is_a(qrn::Model::type_id) &&
                static_cast<qrn::Model*>(node)->text() == "rootbox_gunpos")
                gunpos_ = node->position();
        };
        for (qrn::RenderableObject3D* node : level.renderables) pivot(node);
        for (qrn::Object3D* node : level.special_nodes) pivot(node);
    }
    read_fire_positions(*barrel_, false);
    make_flashes(*barrel_, *barrel_);
    aim_node_ = barrel_;
}

void Tower::update()
{
    reset_burst();
    ObjectManager* objects = world_ ? world_->playfield().object_manager() : nullptr;
    Target* target = objects ? objects->object_from_handle(target_) : nullptr;
    if (target == nullptr || target->position() == nullptr) {
        yaw_ = std::clamp(yaw_ * kDrift, props_.base_minangle, props_.base_maxangle);
        pitch_ = std::clamp(pitch_ * kDrift, props_.gun_minangle, props_.gun_maxangle);
    } else {
        qrn::Vector3 offset;
        const qrn::Vector3 aim = *target->position() + target->aim_offset(offset);
        const qrn::Matrix& r = rack_node_->object_to_world();
        const qrn::Object3D* parent = rack_node_->parent();
        const qrn::Vector3 origin = parent ? parent->world_matrix().translation() : qrn::Vector3{};
        const qrn::Vector3 muzzle =
            origin + r.transform_direction(yaw_matrix(yaw_).transform_direction(
                                               pitch_matrix(pitch_).transform_direction(current_.position) + gunpos_) +
                                           rack_node_->position());
        const qrn::Vector3 v = aim - muzzle;
        const qrn::Vector3 u{qrn::dot(v, r.row(0)), qrn::dot(v, r.row(1)), qrn::dot(v, r.row(2))};
        const float flat = std::sqrt(u.x * u.x + u.y * u.y);
        // Straight above or below, or at the muzzle itself, the turret holds its angles.
        const float desired_yaw = flat > 0.0f ? std::atan2(u.y, u.x) : yaw_;
        const float desired_pitch = flat > 0.0f || u.z != 0.0f ? std::atan2(-u.z, flat) : pitch_;
        const bool full_circle = props_.base_maxangle >= kPi - 0.001f && props_.base_minangle <= -(kPi - 0.001f);
        yaw_ =
            turn_toward(yaw_, desired_yaw, props_.base_speed, props_.base_minangle, props_.base_maxangle, full_circle);
        pitch_ = turn_toward(pitch_, desired_pitch, props_.gun_speed, props_.gun_minangle, props_.gun_maxangle, false);
    }
    if (model_ != nullptr) model_->set_local_orientation(yaw_matrix(yaw_));
    if (barrel_ != nullptr) {
        barrel_->set_local_orientation(pitch_matrix(pitch_));
        barrel_->set_position(gunpos_);
    }
}

qrn::Matrix Tower::barrel_frame() const
{
    const qrn::Object3D* parent = rack_node_->parent();
    const qrn::Matrix& pr = parent ? parent->object_to_world() : qrn::Matrix::identity();
    return rotation_only(pitch_matrix(pitch_) * yaw_matrix(yaw_) * rotation_only(pr));
}

qrn::Vector3 Tower::through_turret(const qrn::Vector3& point) const
{
    const qrn::Object3D* parent = rack_node_->parent();
    const qrn::Matrix& pr = parent ? parent->object_to_world() : qrn::Matrix::identity();
    const qrn::Vector3 origin = parent ? parent->world_matrix().translation() : qrn::Vector3{};
    const qrn::Vector3 on_base =
        yaw_matrix(yaw_).transform_direction(pitch_matrix(pitch_).transform_direction(point) + gunpos_);
    return origin + pr.transform_direction(on_base + rack_node_->position());
}

qrn::Vector3 Tower::fire_position() const { return through_turret(current_.position); }

qrn::Vector3 Tower::fire_direction() const { return barrel_frame().row(0); }

qrn::Matrix Tower::fire_matrix() const { return barrel_frame(); }

qrn::Vector3 Tower::jacket_position() const { return through_turret(current_.jacket_position); }

qrn::Vector3 Tower::jacket_direction() const
{
    const float a = 0.3f * (static_cast<float>(win32::rand() % 32000) / 32000.0f) - 0.15f;
    const float b = -0.3f * (static_cast<float>(win32::rand() % 32000) / 32000.0f);
    qrn::Matrix spread;
    spread.set_rotation(0.0f, b, a);
    return barrel_frame().transform_direction(spread.transform_direction(current_.jacket_direction));
}

qrn::Matrix Tower::jacket_matrix() const { return barrel_frame() * current_.jacket_orientation; }
