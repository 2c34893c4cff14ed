#pragma once

// The pickup manager's private state: the kinds, the spawn points and the
// live pickups. Read by the manager's sources and its tests only.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Source/InGame/Core/Messages.h"
#include "Source/InGame/Object/weapons/PickUpManager.h"
#include "Source/InGame/Object/weapons/PickUpScript.h"
#include "engine/math/vector3.h"

namespace qrn {
class Script;
}
class CRigidBody;
class ObjectManager;
class PickUp;

// One pickup kind of the definitions file.
struct PickUpType {
    float life_time = -1.0f;  // seconds until an untaken pickup expires; -1 never
    bool allow_ai = false;    // computer-driven cars may take it
    std::string object_folder;
    std::string object_file;
    std::unique_ptr<PickUpScript> script;
};

// A place of the map where pickups of one kind appear again and again.
struct PickUpSpawnPoint {
    qrn::Vector3 position;
    std::int32_t type = -1;
    float respawn_rate = 20.0f;  // seconds from a removal to the next pickup; <= 0 once only
    float removed_time = -1.0f;  // game time of the last removal; -1 never produced one
    bool occupied = false;
    bool one_shot = false;
    std::int32_t id = 0;
};

struct PickUpManager::State {
    // A live (or pending) pickup: the object belongs to the object manager.
    struct Record {
        PickUp* pickup = nullptr;
        bool dropped = false;
        bool silent = false;
        PickUpSpawnPoint* spawn_point = nullptr;
    };

    GameWorld* world = nullptr;
    std::map<std::string, int> type_index;
    std::vector<std::unique_ptr<PickUpType>> types;
    bool updating = false;
    std::vector<Record> live;
    std::vector<Record> pending;
    std::vector<std::unique_ptr<PickUpSpawnPoint>> spawn_points;
    std::int32_t next_id = 0;
    qrn::Script* hud_script = nullptr;
    qrn::Script* mission_script = nullptr;
    qrn::Script* multiplayer_script = nullptr;

    // The object manager on which the pickup class was last registered.
    ObjectManager* registered_on = nullptr;
    // Kept between frames so the per-frame work allocates nothing once warm.
    std::vector<RemovePickUpMessage> removals;
};

namespace pickup_state {
// The values of a state package: position, orientation (w x y z), velocity, angular velocity.
constexpr int kValues = 13;
// The package values from and to a body; write_body refuses values that are not finite.
void read_body(const CRigidBody& body, double out[kValues]);
bool write_body(CRigidBody& body, const double values[kValues]);
// The HUD's script now, or null when there is no HUD.
qrn::Script* hud_script(GameWorld* world);
}  // namespace pickup_state

// Who runs the pickups in this program: offline and the host decide; a
// network client only follows the host's messages; a replaying host only replays.
namespace pickup_roles {
enum class Role { offline, host, client, replay };
Role current();
// A network game is running (hosting or joined).
inline bool network() { return current() != Role::offline; }
}  // namespace pickup_roles
