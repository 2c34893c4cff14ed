#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace qrn {
class Script;
class ZMLNode;
}  // namespace qrn
class GameWorld;
class PickUp;
class PickUpManager;
class ProjectileProducer;
class Target;

// One instruction of a pickup's event list. Which fields count depends on the kind.
struct PickUpInstruction {
    enum Kind : std::int32_t {
        kLife = 0,
        kAmmo = 1,
        kNitro = 4,
        kPlayEffect = 5,
        kRadarBlip = 6,
        kRadarArrow = 7,
        kRadarText = 8,
        kCall = 9,
        kLifeTime = 10,
        kFire = 11,
    };

    std::int32_t kind = kLife;
    float amount = 0.0f;     // life, life_time seconds, radar size
    std::int32_t index = 0;  // ammunition type (-1 unknown), producer index
    std::int32_t count = 0;  // ammunition and nitro amounts
    std::string text;        // effect name, script name ("hud", "mission", "multiplayer"), radar texture
    std::string function;    // called function, radar text data, radar font
    bool flags[4] = {};      // radar: show / docked, floating, distance
    float color[3] = {1.0f, 1.0f, 1.0f};
};

// The behaviour of one pickup kind: four instruction lists read from the
// kind's event blocks, run when a pickup is taken, spawned, dropped by a car
// or removed. Owned by its PickUpType.
class PickUpScript {
public:
    // Empty lists. The script pointers may be null; the HUD's script is also
    // looked up when a "call" runs, so a HUD made after loading is reached.
    PickUpScript(GameWorld* world, PickUpManager* manager, std::string name, qrn::Script* hud_script,
                 qrn::Script* mission_script, qrn::Script* multiplayer_script);
    virtual ~PickUpScript();
    PickUpScript(const PickUpScript&) = delete;
    PickUpScript& operator=(const PickUpScript&) = delete;

    // Reads the event blocks of a "pickup" element (clearing first). Throws
    // std::runtime_error naming the faulty instruction.
    void load(const qrn::ZMLNode& pickup);
    // Deletes every instruction and hands the producers back.
    void clear();

    void run_on_pickup(Target* taker, PickUp* pickup);
    // silent: the pickup already existed (a joining player's copy): no effects, no shots.
    void run_on_spawn(PickUp* pickup, bool silent);
    void run_on_respawn(PickUp* pickup, bool silent);
    void run_on_remove(PickUp* pickup);
    // Whether taking it would change anything for taker (a car driver): more
    // health, ammunition or nitro than it has now.
    bool can_pick_up(Target* taker) const;

    const std::string& name() const noexcept { return name_; }
    PickUpManager* manager() const noexcept { return manager_; }
    const std::vector<PickUpInstruction>& on_pickup() const noexcept { return on_pickup_; }
    const std::vector<PickUpInstruction>& on_spawn() const noexcept { return on_spawn_; }
    const std::vector<PickUpInstruction>& on_respawn() const noexcept { return on_respawn_; }
    const std::vector<PickUpInstruction>& on_remove() const noexcept { return on_remove_; }
    const std::vector<ProjectileProducer*>& producers() const noexcept { return producers_; }

private:
    void parse_block(const qrn::ZMLNode& block, std::vector<PickUpInstruction>& list, bool has_taker);
    void parse_radar(const qrn::ZMLNode& radar, std::vector<PickUpInstruction>& list);
    void execute(const std::vector<PickUpInstruction>& list, Target* taker, PickUp* pickup, bool silent);
    void call(const PickUpInstruction& instruction, Target* taker);

    std::vector<PickUpInstruction> on_pickup_;
    std::vector<PickUpInstruction> on_spawn_;
    std::vector<PickUpInstruction> on_respawn_;
    std::vector<PickUpInstruction> on_remove_;
    std::vector<ProjectileProducer*> producers_;
    GameWorld* world_;
    PickUpManager* manager_;
    std::string name_;
    qrn::Script* hud_script_;
    qrn::Script* mission_script_;
    qrn::Script* multiplayer_script_;
};
