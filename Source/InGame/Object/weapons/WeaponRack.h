#pragma once

#include <memory>
#include <string>

#include "Source/InGame/Core/ObjectHandle.h"
#include "engine/math/matrix.h"
#include "engine/math/vector3.h"

namespace qrn {
class Object3D;
}
class AmmoBox;
class GameWorld;
class Gun;

// One weapon socket of a car: the guns mounted there, the weapon types it
// accepts and which gun fires. The car owns its racks; a rack owns its guns.
class WeaponRack {
public:
    // ammo is the car's box (not owned).
    WeaponRack(GameWorld* world, AmmoBox* ammo);
    // Deletes the guns last to first and leaves the object manager.
    ~WeaponRack();
    WeaponRack(const WeaponRack&) = delete;
    WeaponRack& operator=(const WeaponRack&) = delete;

    // The socket name.
    void set_name(const std::string& name);
    std::string name() const;
    // Hangs the rack below node of the car model.
    void attach_to(qrn::Object3D* node);
    // Places the rack at the socket node's matrix (and derives its side).
    void set_transform(const qrn::Matrix& transform);
    // The handle credited with the rack's shots.
    void set_owner(ObjectHandle owner);
    // How many guns the profile allows in this socket.
    void set_sockets(int count);
    // Accepts guns of this weapon type.
    void add_weapon_name(const std::string& name);
    // Mounts one gun of weapon when the rack accepts it; false otherwise.
    bool add_gun(std::string weapon);
    // Deletes every gun; the current index stays.
    void clear_guns();
    // Steps to the next gun.
    void next_gun();
    int gun_count() const;
    // Where the socket points: 0 front, 1 and 2 the sides, 3 back.
    int side() const;
    // The gun at the current index, or null.
    Gun* current_gun() const;
    // Once per simulation step.
    void update();
    // The sum of the guns' threat vectors against a body at position with velocity and radius.
    qrn::Vector3 threat_vector(const qrn::Vector3& position, const qrn::Vector3& velocity, float radius) const;

    struct State;

private:
    friend struct TestAccess;
    std::unique_ptr<State> state_;
};
