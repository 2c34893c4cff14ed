#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "Source/InGame/Object/weapons/Fort.h"
#include "Source/InGame/Object/weapons/FortParts.h"
#include "Source/InGame/Object/weapons/Tower.h"
#include "engine/scene/object3d.h"

class ProjectileProducer;

// The fort's parts, owned; deleted cannons first.
struct Fort::State {
    GameWorld* world = nullptr;
    std::vector<std::unique_ptr<FortHitBox>> hit_boxes;
    std::vector<std::unique_ptr<FortCannon>> cannons;
};

// A turret: its search cone and range, the target it tracks, the burst clock
// and the tower it fires, mounted on node below root.
struct FortCannon::State {
    // The most targets one search considers.
    static constexpr int kMaxCandidates = 40;

    float cone = 1.0f;  // cosine of the search half-angle
    ObjectHandle target = -1;
    float last_search = 0.0f;
    Clan* clan = nullptr;
    std::unique_ptr<Tower> tower;
    qrn::Object3D* parent = nullptr;       // the scene node the fort hangs below, or null
    std::unique_ptr<qrn::Object3D> node;   // at root's origin; carries the tower
    std::unique_ptr<qrn::Object3D> root;   // carries the placement
    float range = 20000.0f;
    float fire_start = -1.0f;
    float last_sight_check = -1.0f;
    float pause_start = -1.0f;
    bool firing = false;
    ProjectileProducer* death_producer = nullptr;
    std::string weapon;
    std::array<ObjectHandle, kMaxCandidates> candidates{};  // the search's answer, kept to avoid allocating
    mutable qrn::Vector3 position;                          // what position() last answered
    qrn::Vector3 still;                                     // the velocity: none
};

// A destructible part: the intact model the object manager holds, its hidden
// wreck and its death producer.
struct FortHitBox::State {
    Clan* clan = nullptr;
    qrn::Object3D* model = nullptr;
    qrn::Object3D* dead_model = nullptr;
    std::string model_name;
    std::string name;
    ProjectileProducer* death_producer = nullptr;
    mutable qrn::Vector3 position;
    qrn::Vector3 still;
};
