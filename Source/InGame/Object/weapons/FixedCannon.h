#pragma once

#include "Source/InGame/Object/weapons/MountedGun.h"

// A gun fixed to its rack node: it fires along its muzzles' orientation and
// throws cases within its x and y spread.
class FixedCannon final : public MountedGun {
public:
    FixedCannon(GameWorld* world, ObjectHandle owner, qrn::Object3D* rack_node, AmmoBox* ammo);

    void load(const std::string& name, bool collision_model) override;
    // Rests the burst and counts the current muzzle's flash down.
    void update() override;
    bool fire() override { return fire_cycle(false, false); }

    qrn::Vector3 fire_position() const override;
    qrn::Vector3 fire_direction() const override;
    qrn::Matrix fire_matrix() const override;
    qrn::Vector3 jacket_position() const override;
    qrn::Vector3 jacket_direction() const override;
    qrn::Matrix jacket_matrix() const override;

    // Sets the settings a property file would give (tests and tools).
    void set_properties(const GunProperties& properties) { props_ = properties; }
};
