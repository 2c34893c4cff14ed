#include "Source/InGame/Object/weapons/FixedCannon.h"

#include "Source/Landscape/WorldObjects.h"
#include "engine/scene/object3d.h"
#include "platform/win32/crt.h"

FixedCannon::FixedCannon(GameWorld* world, ObjectHandle owner, qrn::Object3D* rack_node, AmmoBox* ammo)
    : MountedGun(world, owner, rack_node, ammo)
{
    gun_type_ = "fixed_cannon";
}

void FixedCannon::load(const std::string& name, bool collision_model)
{
    read_properties(name, GunKind::FixedCannon);
    model_ = create_model(folder_ + "gun", collision_model);
    // At the origin unturned, the nodes' world frames are model space.
    model_->set_position({});
    model_->set_local_orientation(qrn::Matrix::identity());
    model_->update_transforms();
    read_fire_positions(*model_, true);
    model_->set_parent(rack_node_);
    make_flashes(*model_, *model_);
    aim_node_ = model_;
}

void FixedCannon::update()
{
    reset_burst();
    if (current_.flash != nullptr) {
        if (--current_.flash_frames <= 0) {
            current_.flash->set_visible(false);
            current_.flash_frames = 0;
        }
    }
    for (FirePosition& muzzle : fire_positions_) {
        if (muzzle.flash == nullptr) continue;
        if (muzzle.flash != current_.flash)
            muzzle.flash->set_visible(false);
        else
            muzzle.flash_frames = current_.flash_frames;
    }
}

qrn::Vector3 FixedCannon::fire_position() const
{
    return rack_node_->world_matrix().transform_point(current_.position);
}

qrn::Vector3 FixedCannon::fire_direction() const
{
    return rack_node_->world_matrix().transform_direction(current_.orientation.row(0));
}

qrn::Matrix FixedCannon::fire_matrix() const
{
    const qrn::Matrix& w = rack_node_->world_matrix();
    qrn::Matrix out = rotation_only(current_.orientation * w);
    out.set_translation(w.translation());
    return out;
}

qrn::Vector3 FixedCannon::jacket_position() const
{
    const qrn::Object3D* parent = rack_node_->parent();
    const qrn::Matrix& p = parent ? parent->object_to_world() : qrn::Matrix::identity();
    const qrn::Vector3 q = parent ? parent->position() : qrn::Vector3{};
    return q + p.transform_direction(rack_node_->position()) +
           rack_node_->object_to_world().transform_direction(current_.jacket_position);
}

qrn::Vector3 FixedCannon::jacket_direction() const
{
    const float a = static_cast<float>(win32::rand() % 32000) / 32000.0f * props_.x_angle - props_.x_angle / 2.0f;
    const float b = -static_cast<float>(win32::rand() % 32000) / 32000.0f * props_.y_angle;
    qrn::Matrix spread;
    spread.set_rotation(0.0f, b, a);
    return rack_node_->object_to_world().transform_direction(spread.transform_direction(current_.jacket_direction));
}

qrn::Matrix FixedCannon::jacket_matrix() const
{
    return rotation_only(rack_node_->object_to_world() * current_.jacket_orientation);
}
