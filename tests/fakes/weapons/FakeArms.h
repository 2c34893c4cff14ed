#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Source/InGame/Core/Messages.h"
#include "Source/InGame/Core/ProjectileProducer.h"
#include "Source/InGame/Core/ProjectileShot.h"
#include "Source/InGame/Object/weapons/AmmoBox.h"
#include "Source/InGame/Object/weapons/Fort.h"
#include "Source/InGame/Object/weapons/Gun.h"
#include "Source/InGame/Object/weapons/PickUpManager.h"
#include "Source/InGame/Object/weapons/ProjectileManager.h"
#include "Source/InGame/Object/weapons/WeaponPool.h"
#include "Source/InGame/Object/weapons/WeaponRack.h"
#include "tests/fakes/support/CallLog.h"
#include "tests/fakes/support/TestAccess.h"
#include "tests/fakes/weapons/FakeProjectiles.h"
#include "engine/scene/motion_trail.h"

// Fakes of the arms: forts, the weapon pool, the projectile manager with its
// ammunition boxes, the pickup manager and the weapon racks. Each records its
// calls in its state's log and answers from the tables a test fills.

// A gun that records fire and set_target; its threat vector is zero and its
// kind, rating and aiming cone are what a test sets.
class RecordingGun : public Gun {
public:
    explicit RecordingGun(std::string weapon) : weapon_(std::move(weapon)) {}
    mutable CallLog log;
    qrn::Matrix matrix;
    std::string type = "fixed_cannon";
    float rating = 0.0f;
    float cone_x = 1.0f;
    float cone_y = 1.0f;
    float near_range = 0.0f;
    float far_range = 30000.0f;
    std::int32_t shots = -1;      // what shots_left answers (-1 unlimited)
    std::int32_t max_shot = -1;   // what max_shots answers (-1 unlimited)
    bool fire() override
    {
        log.add("fire");
        return true;
    }
    void set_target(ObjectHandle target) override { log.add("set_target", target); }
    const qrn::Matrix& world_matrix() const override { return matrix; }
    qrn::Vector3 threat_vector(const qrn::Vector3&, const qrn::Vector3&, float) const override { return {}; }
    const std::string& name() const override { return weapon_; }
    std::int32_t shots_left() const override { return shots; }
    std::int32_t max_shots() const override { return max_shot; }
    const std::string& gun_type() const override { return type; }
    float rate_target(const qrn::Vector3& point, const qrn::Vector3& velocity, float radius) const override
    {
        log.add("rate_target", point, velocity, radius);
        return rating;
    }
    float x_limit() const override { return cone_x; }
    float y_limit() const override { return cone_y; }
    float near() const override { return near_range; }
    float range() const override { return far_range; }

private:
    std::string weapon_;
};

struct Fort::State {
    CallLog log;
};

// The fake pool counts its passes and hands out storage that it frees only
// when it goes; get_model answers from `models` (null for other names).
struct WeaponPool::State {
    int updates = 0;
    int renders = 0;
    ChockWave* shock_wave = nullptr;  // installed by a test, not owned
    std::vector<std::unique_ptr<std::byte[]>> storage;
    std::vector<const void*> released;
    std::map<std::pair<std::string, std::string>, qrn::Object3D*> models;  // by (folder, name)
    std::vector<std::unique_ptr<qrn::MotionTrail>> trails;  // every trail lent, a new one each time
    std::vector<const qrn::MotionTrail*> returned_trails;
};

struct PickUpManager::State {
    CallLog log;
    std::vector<std::string> types;           // find_type answers the index here
    std::vector<SpawnPickUpMessage> to_send;  // send_all_pickups appends these
};

struct WeaponRack::State {
    CallLog log;
    std::string name;
    std::vector<std::string> accepted;
    std::vector<std::unique_ptr<RecordingGun>> guns;
    int current = 0;
    int side = 0;  // what side() answers
};

namespace fake_arms {

inline PickUpManager::State& state(PickUpManager& m) { return TestAccess::state(m); }
inline WeaponPool::State& state(WeaponPool& m) { return TestAccess::state(m); }
inline Fort::State& state(Fort& m) { return TestAccess::state(m); }
inline WeaponRack::State& state(WeaponRack& m) { return TestAccess::state(m); }

// How many fake pickup managers exist now.
inline int live_pickup_managers = 0;

}  // namespace fake_arms
