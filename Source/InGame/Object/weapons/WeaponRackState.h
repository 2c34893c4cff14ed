#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Source/InGame/Object/weapons/MountedGun.h"
#include "Source/InGame/Object/weapons/WeaponRack.h"
#include "engine/scene/object3d.h"

// The rack's state: its node on the car, the accepted gun types and the
// guns it owns, in the order they were added.
struct WeaponRack::State {
    GameWorld* world = nullptr;
    AmmoBox* ammo = nullptr;
    qrn::Object3D node;
    ObjectHandle owner = -1;
    int current = -1;
    std::uint32_t sockets = 0;
    int side = 0;  // 0 front, 1 and 2 the sides, 3 back
    std::string name;
    std::vector<std::string> accepted;
    std::vector<std::unique_ptr<MountedGun>> guns;
};
