#pragma once

#include <memory>

#include "Source/InGame/Core/ClassIds.h"
#include "Source/Landscape/WorldObjects.h"

class GameWorld;
class ObjectManager;
class PickUpStatePackage;
namespace net {
class netIoInterface;
class netIoPackageHandler;
class netPackage;
}  // namespace net

// A pickup lying in the world: a rigid object the object manager makes for
// its class id (the pickup manager registers it on the map's object manager
// when it loads). Its network copies follow the host through PickUpStatePackage.
class PickUp : public RigidObject3D {
public:
    // A light body under strong gravity that skips the contacts with other
    // objects; type and id -1 until the manager sets them.
    PickUp();
    // Retires its package handler so no package reaches the deleted pickup.
    ~PickUp() override;
    bool is_a(std::uint32_t id) const override { return id == ::class_id::PickUp || RigidObject3D::is_a(id); }
    std::uint32_t class_id() const override { return ::class_id::PickUp; }
    // The per-frame update: nothing once taken; else the body's state and a
    // removal request for every flagged area box that holds the pickup.
    void update_transforms() override;
    // The handler of the host's state package: takes the body's state, unless
    // this program hosts the game (and is not replaying). A package holding a
    // value that is not finite is dropped with a log line.
    void apply_state(PickUpStatePackage& package);
    // The network form of apply_state: any other package is dropped with a log line.
    void on_package(net::netPackage* package);
    // Registers on_package on client for this pickup's id (retiring an earlier one).
    void listen(net::netIoInterface& client);
    // Marks the pickup taken: it stays where it is and triggers nothing more.
    void take();

    void set_world(GameWorld* world) noexcept { world_ = world; }
    GameWorld* world() const noexcept { return world_; }

    // Makes the object manager build pickups for their class id.
    static void register_class(ObjectManager& manager);

    std::int32_t type = -1;  // type index of its kind
    std::int32_t id = -1;    // the pickup id messages and packages carry
    bool active = true;      // false once a car has taken it
    bool removal_sent = false;
    float last_state_time = -1.0f;  // game time of its last state package; -1 never
    float die_time = -1.0f;         // game time after which it expires; -1 never

private:
    void retire_handler();

    GameWorld* world_ = nullptr;
    net::netIoInterface* handler_owner_ = nullptr;
    net::netIoPackageHandler* handler_ = nullptr;
};
