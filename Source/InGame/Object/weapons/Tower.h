#pragma once

#include "Source/InGame/Object/weapons/MountedGun.h"

// One step of a turning angle toward desired: at most speed, then held in
// [min_angle, max_angle], or, for a full circle, by the shorter way round and
// kept in [-pi, pi].
float turn_toward(float angle, float desired, float speed, float min_angle, float max_angle, bool full_circle);

// A turret: a base turning about its up axis on the rack node and a barrel
// tilting on the base's "gunpos" pivot, both at limited speed per update.
class Tower final : public MountedGun {
public:
    Tower(GameWorld* world, ObjectHandle owner, qrn::Object3D* rack_node, AmmoBox* ammo);

    void load(const std::string& name, bool collision_model) override;
    // Rests the burst, turns toward the target (or drifts back to rest
    // without one) and poses the models.
    void update() override;
    // Refuses also at exactly the shot interval; a shot the producer refused
    // throws the alternate case and gives the alternate recoil.
    bool fire() override { return fire_cycle(true, true); }

    qrn::Vector3 fire_position() const override;
    qrn::Vector3 fire_direction() const override;
    qrn::Matrix fire_matrix() const override;
    qrn::Vector3 jacket_position() const override;
    qrn::Vector3 jacket_direction() const override;
    qrn::Matrix jacket_matrix() const override;

    float yaw() const { return yaw_; }
    float pitch() const { return pitch_; }
    void set_pose(float yaw, float pitch)
    {
        yaw_ = yaw;
        pitch_ = pitch;
    }
    // The turning base and the tilting barrel (owned through the object
    // manager); null before load.
    LODObject3D* base_model() const { return model_; }
    LODObject3D* barrel_model() const { return barrel_; }
    const qrn::Vector3& gunpos() const { return gunpos_; }
    void set_gunpos(const qrn::Vector3& gunpos) { gunpos_ = gunpos; }
    // Sets the settings a property file would give (tests and tools).
    void set_properties(const GunProperties& properties) { props_ = properties; }

private:
    // The barrel frame: pitch, then yaw, then the parent's rotation.
    qrn::Matrix barrel_frame() const;
    // A point of the barrel's space carried through the turret into the world.
    qrn::Vector3 through_turret(const qrn::Vector3& point) const;

    LODObject3D* barrel_ = nullptr;
    float yaw_ = 0.0f;
    float pitch_ = 0.0f;
    qrn::Vector3 gunpos_{0.0f, 0.0f, 150.0f};
};
