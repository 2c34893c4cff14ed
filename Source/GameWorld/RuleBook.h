#pragma once

#include "Source/InGame/Core/MessageReceiver.h"

class GameWorld;

// What game events mean: applies the damage of ranged hits between hostile
// objects, turns a fatal hit into a death message (handled one flush later),
// marks dead and removed drivers for the game loop, hands collected pickups
// to the pickup manager, and tells the map script through its "ranged_hit",
// "killed", "removed" and "group_killed" functions when it defines them.
// Objects are named by handle and looked up at every use; an absent one is
// never an error. Errors raised by a script function pass to the caller of
// the router. The game world owns it; main thread only.
class RuleBook final : public MessageReceiver {
public:
    // Keeps world (not owned) and registers with the router when one exists.
    explicit RuleBook(GameWorld* world);
    // Leaves the router.
    ~RuleBook();
    RuleBook(const RuleBook&) = delete;
    RuleBook& operator=(const RuleBook&) = delete;

    void on_ranged_hit(RangedHitMessage& message) override;
    void on_death(DeathMessage& message) override;
    void on_remove(RemoveMessage& message) override;
    void on_pickup(PickUpMessage& message) override;

private:
    GameWorld* world_;
};
