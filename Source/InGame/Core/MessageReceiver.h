#pragma once

class RangedMissMessage;
class RangedHitMessage;
class CloseHitMessage;
class DeathMessage;
class ArmorBrokenMessage;
class PickUpMessage;
class RemoveMessage;
class SpawnPickUpMessage;
class RemovePickUpMessage;

// Whatever reacts to game messages: the rule book, the statistics, the pickup
// manager, the HUD and the server. Each handler does nothing unless
// overridden. A message of kind k reaches the handler in slot 10 - k, in the
// slot order below.
class MessageReceiver {
public:
    virtual void on_remove_pickup(RemovePickUpMessage& message) { (void)message; }
    virtual void on_spawn_pickup(SpawnPickUpMessage& message) { (void)message; }
    virtual void on_remove(RemoveMessage& message) { (void)message; }
    virtual void on_pickup(PickUpMessage& message) { (void)message; }
    virtual void on_armor_broken(ArmorBrokenMessage& message) { (void)message; }
    virtual void on_death(DeathMessage& message) { (void)message; }
    virtual void on_close_hit(CloseHitMessage& message) { (void)message; }
    virtual void on_ranged_hit(RangedHitMessage& message) { (void)message; }
    virtual void on_ranged_miss(RangedMissMessage& message) { (void)message; }

protected:
    ~MessageReceiver() = default;
};
