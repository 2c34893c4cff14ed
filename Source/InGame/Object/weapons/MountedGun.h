#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Source/InGame/Object/weapons/Gun.h"
#include "Source/InGame/Object/weapons/GunProperties.h"

namespace qrn {
class Object3D;
}
class AmmoBox;
class GameWorld;
class LODObject3D;
class ProjectileProducer;

// One muzzle of a gun model, in the model's space.
struct FirePosition {
    qrn::Vector3 position;
    qrn::Matrix orientation;  // translation row zero
    qrn::Vector3 jacket_position;
    qrn::Vector3 jacket_direction;
    qrn::Matrix jacket_orientation;
    LODObject3D* flash = nullptr;  // owned by the object manager
    int flash_frames = 0;          // updates the flash still shows
};

// What fixed cannons and towers share: the muzzles, the firing cycle with
// rate and bursts, case ejection, recoil on the local player's car and the
// AI's queries. The kinds add their geometry, update and loader.
class MountedGun : public Gun {
public:
    // Updates a fired muzzle's flash stays visible.
    static constexpr int kFlashFrames = 2;

    // rack_node carries the gun (not owned); ammo may be null (fort cannons).
    MountedGun(GameWorld* world, ObjectHandle owner, qrn::Object3D* rack_node, AmmoBox* ammo);
    ~MountedGun() override;

    // Reads the weapon's property file and builds its models; throws
    // std::runtime_error when the folder, the file or any muzzle is missing.
    virtual void load(const std::string& name, bool collision_model) = 0;
    // Once per simulation step of the owner.
    virtual void update() = 0;

    // The world muzzle point, firing direction and muzzle frame of the muzzle in use.
    virtual qrn::Vector3 fire_position() const = 0;
    virtual qrn::Vector3 fire_direction() const = 0;
    virtual qrn::Matrix fire_matrix() const = 0;
    // Where, along which direction and turned how a case leaves the gun (world).
    // The direction carries a random turn.
    virtual qrn::Vector3 jacket_position() const = 0;
    virtual qrn::Vector3 jacket_direction() const = 0;
    virtual qrn::Matrix jacket_matrix() const = 0;

    bool fire() override;
    void set_target(ObjectHandle target) override { target_ = target; }
    ObjectHandle target() const { return target_; }
    const qrn::Matrix& world_matrix() const override;
    qrn::Vector3 threat_vector(const qrn::Vector3& position, const qrn::Vector3& velocity, float radius) const override;
    const std::string& name() const override { return name_; }
    std::int32_t shots_left() const override;
    std::int32_t max_shots() const override;
    const std::string& gun_type() const override { return gun_type_; }
    float rate_target(const qrn::Vector3& point, const qrn::Vector3& velocity, float radius) const override;
    float x_limit() const override { return props_.x_limit; }
    float y_limit() const override { return props_.y_limit; }
    float near() const override { return props_.near; }
    float range() const override { return props_.range; }

    // Steps to the next muzzle, back to the first after the last.
    void next_fire_position();
    void add_fire_position(const FirePosition& position) { fire_positions_.push_back(position); }
    const std::vector<FirePosition>& fire_positions() const { return fire_positions_; }
    int fire_index() const { return fire_index_; }
    const GunProperties& properties() const { return props_; }

protected:
    // Reads the property file (locally or from the server) and makes the producer.
    void read_properties(const std::string& name, GunKind kind);
    // The firing cycle; strict_rate refuses also at exactly the interval.
    bool fire_cycle(bool strict_rate, bool alternate_effects);
    // Clears the burst once the gun has rested for the burst delay.
    void reset_burst();
    // Makes a model through the object manager; the gun unregisters it when it goes.
    LODObject3D* create_model(const std::string& path, bool collision_model);
    // Reads the muzzles from model's first level; detach takes the nodes off
    // their parents (fixed cannons). Throws when there is none.
    void read_fire_positions(LODObject3D& model, bool detach);
    // Gives each muzzle its flash model, hidden, below parent.
    void make_flashes(LODObject3D& model, qrn::Object3D& parent);
    void eject_case(const std::string& type);
    void push_player(float impulse);
    float now() const;
    // The rotation part of m: translation row zero, fourth column (0, 0, 0, 1).
    static qrn::Matrix rotation_only(qrn::Matrix m);

    GameWorld* world_;
    ObjectHandle owner_;
    qrn::Object3D* rack_node_;
    AmmoBox* ammo_box_;
    std::string gun_type_;
    std::string name_;
    std::string folder_;
    ObjectHandle target_ = -1;
    int fire_index_ = -1;
    GunProperties props_;
    int burst_count_ = 0;
    float burst_pause_until_ = 0.0f;
    float last_shot_ = 0.0f;
    FirePosition current_;
    std::vector<FirePosition> fire_positions_;
    qrn::Object3D* aim_node_ = nullptr;
    ProjectileProducer* producer_ = nullptr;
    LODObject3D* model_ = nullptr;
    std::vector<qrn::Object3D*> created_;  // every model made, unregistered in reverse
};
