#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "Source/InGame/Core/MessageReceiver.h"
#include "engine/math/vector3.h"

namespace qrn {
class Archive;
}
class GameWorld;
class MessagePackage;
class Target;

// The pickups of a map: their types and scripts, the spawn points, and every
// live pickup. A message receiver: spawns and removals arrive as messages so
// every program of a session applies them alike. One lives in the play field.
class PickUpManager : public MessageReceiver {
public:
    // Registers with the router when one exists.
    explicit PickUpManager(GameWorld* world);
    // Leaves the router and retires its pickups' package handlers.
    virtual ~PickUpManager();
    PickUpManager(const PickUpManager&) = delete;
    PickUpManager& operator=(const PickUpManager&) = delete;

    // Forgets every type, spawn point and live pickup.
    void clear();
    // Reads the pickup definitions from archive, then makes the spawn points
    // of the map's pickup places. Throws std::runtime_error naming the fault;
    // kinds read before it stay.
    void load(qrn::Archive& archive);
    // Makes at most one spawn point from a map object's "<pickup>" text (name
    // only for messages); nothing on a network client or while replaying.
    // Throws std::runtime_error for a malformed text.
    void make_spawnpoint(const qrn::Vector3& position, const std::string& text, const std::string& name);
    // Once per frame.
    void update();
    // The type index of a name, -1 when unknown.
    int find_type(const std::string& name) const;
    // Asks for a new pickup of type (dropped by a dying car, or from spawn
    // point spawn_point_id, -1 for none); the manager draws the pickup id.
    void spawn_pickup(int type, bool dropped, const qrn::Vector3* position, const qrn::Vector3* velocity,
                      const qrn::Vector3* push, std::int32_t spawn_point_id);
    // Runs the pickup's script for taker after the rule book accepted the collection.
    void apply_pickup(Target* taker, std::int32_t pickup_id);
    // Appends a spawn message for every existing pickup (bringing a joining player up to date).
    void send_all_pickups(MessagePackage& package);

    void on_spawn_pickup(SpawnPickUpMessage& message) override;
    void on_remove_pickup(RemovePickUpMessage& message) override;

    struct State;

private:
    friend struct TestAccess;
    // A new pickup or spawn-point id: the server's handle of that type while
    // hosting, else the manager's counter.
    std::int32_t new_id(std::uint32_t handle_type);
    // Removes the pickups whose time is up or that were taken.
    void expire_pickups();
    std::unique_ptr<State> state_;
};
