#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Source/InGame/Core/ProjectileProducer.h"
#include "Source/InGame/Core/ProjectileShot.h"
#include "Source/InGame/Object/weapons/AmmoBox.h"
#include "Source/InGame/Object/weapons/ProjectileManager.h"
#include "tests/fakes/support/CallLog.h"
#include "tests/fakes/support/TestAccess.h"

// The fake projectile manager and its ammunition boxes (part of the fake
// arms, apart so that tests of the real pickups can use it): the manager
// makes recording producers for the names in its table and boxes for its
// ammunition types.

// A producer that records every shot and answers fire with `result`.
class RecordingProducer : public ProjectileProducer {
public:
    RecordingProducer(std::string type, ObjectHandle owner) : type(std::move(type)), owner(owner) {}
    std::string type;
    ObjectHandle owner;
    bool result = true;
    std::vector<ProjectileShot> shots;
    std::vector<AmmoBox*> boxes;
    bool fire(const ProjectileShot* shot, AmmoBox* box) override
    {
        shots.push_back(*shot);
        boxes.push_back(box);
        return result;
    }
};

struct ProjectileManager::State {
    CallLog log;
    GameWorld* world = nullptr;  // what world() answers
    std::vector<std::string> types;       // create_producer makes producers for these names only
    std::vector<std::string> ammo_types;  // the boxes' types
    std::vector<std::uint32_t> ammo_max;  // per ammo type
    std::vector<std::unique_ptr<RecordingProducer>> issued;
    int kill_all_calls = 0;
    // update counts its calls; with quiet_updates (benchmarks) it logs nothing.
    long updates = 0;
    bool quiet_updates = false;
};

struct AmmoBox::State {
    std::vector<std::string> names;
    std::vector<std::uint32_t> counts;
    std::vector<std::uint32_t> max;
};

namespace fake_arms {

inline ProjectileManager::State& state(ProjectileManager& m) { return TestAccess::state(m); }
// How many fake projectile managers exist now.
inline int live_projectile_managers = 0;

}  // namespace fake_arms
