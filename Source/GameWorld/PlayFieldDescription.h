#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Source/InGame/Core/MessageReceiver.h"
#include "engine/math/vector3.h"

namespace qrn {
class Script;
}  // namespace qrn
class AddCarController;
class CarController;
class Clan;
class EffectManager;
class Fort;
class GameCamera;
class GameWorld;
class HUD;
class HUDTarget;
class Landscape;
class ObjectManager;
class ObstacleMap;
class PickUpManager;
class ProjectileManager;
class ProjectileProducer;
class Team;
class WaypointGraph;
class WeaponPool;

// One projectile emitter of the map: the firing description (position,
// direction, zero velocity, the handle credited with its hits) and the
// producer of its projectile type (the projectile manager's; null for an
// unknown type).
struct ProjectileEmitter {
    qrn::Vector3 position;
    qrn::Vector3 direction;
    qrn::Vector3 velocity;
    std::int32_t owner = -1;
    ProjectileProducer* producer = nullptr;
};

// The loaded map and the match of a running game: five clans, six teams, the
// drivers and forts, the terrain and object manager, the AI's navigation data,
// the effect, projectile and pickup managers, the HUD and the map script. One
// lives inside the game world; the map is loaded into it when the world enters.
// A message receiver that is never registered with the router.
class PlayFieldDescription final : public MessageReceiver {
public:
    // Builds the clans and teams (a bad formations file throws) and the
    // managers; the map-dependent parts stay null until load_scene.
    explicit PlayFieldDescription(GameWorld* owner);
    // Kills the projectiles, deletes the drivers (while their teams exist) and
    // forts, then the map's parts and the managers.
    ~PlayFieldDescription();
    PlayFieldDescription(const PlayFieldDescription&) = delete;
    PlayFieldDescription& operator=(const PlayFieldDescription&) = delete;

    // Loads the map and its script and runs the script's "init"; throws with
    // the reason when the map cannot be started.
    void start(const std::string& map_name);
    bool load_scene(const std::string& map_name);
    // Spawns the group described by the settings block group_name at the named
    // spawn position; answers the group handle (team digit and group letter).
    std::string spawn_group(const std::string& group_name, const std::string& spawn_position);
    // A player's car arrived from the session host.
    void on_add_car(AddCarController& package);
    // Does nothing.
    void on_death(DeathMessage& message) override;

    GameWorld* owner() const;
    // The map's parts; null until load_scene builds them.
    ObjectManager* object_manager();
    Landscape* landscape();
    WeaponPool* weapon_pool();
    // Null until the map loader builds it.
    HUD* hud();
    // The managers and camera built with the play field.
    ProjectileManager* projectile_manager();
    EffectManager* effect_manager();
    PickUpManager* pickup_manager();
    GameCamera* game_camera();
    ObstacleMap* obstacle_map();
    WaypointGraph* waypoint_graph();
    HUDTarget* target_marker();
    qrn::Script* map_script();
    const std::string& map_name() const;

    // Every driver of the match in order of addition. The play field owns them:
    // add_car takes ownership, delete_car deletes one and drops it from the list.
    const std::vector<CarController*>& cars() const;
    void add_car(std::unique_ptr<CarController> car);
    void delete_car(CarController* car);
    const std::vector<Fort*>& forts() const;
    // The map's emitter of exactly that name, or null.
    const ProjectileEmitter* find_emitter(const std::string& name) const;

    // The clan of that name ("Freaks Clan" ...), or null; by clan id 1..5, or null.
    Clan* clan_by_name(const std::string& name);
    Clan* clan_by_id(std::int32_t id);
    // The team of index 0..5 (freaks, hitech, bikers, military, black raiders,
    // the player's), null otherwise.
    Team* team(std::int32_t index);
    // The first driver whose network id is id, or null.
    CarController* find_car_by_id(std::uint32_t id);
    // The first driver (dead ones included) whose name equals name, letters a..z
    // compared without case; null when none.
    CarController* find_car_by_name(const std::string& name);

    // Allies every listed clan ("freaks", "hitech", "bikers", "military",
    // "black_raiders", any case) with every other listed one; others unchanged.
    void set_allies(const std::vector<std::string>& clan_words);
    void clear_allies();
    // Orders the group named by handle ("0a" .. "5z") with an order word;
    // throws std::runtime_error for a bad group or waypoint argument.
    void order_group(const std::string& handle, const std::string& order_word, const std::string& argument,
                     bool replace);

    // Where the waypoint marker is drawn while show_area is set.
    qrn::Vector3 area_position() const;
    void set_area_position(const qrn::Vector3& position);
    bool show_area() const;
    void set_show_area(bool show);

    struct State;

private:
    friend struct TestAccess;
    // The loop steps and draws the map's private parts (sky, fog, markers).
    friend class GameLoop;
    std::unique_ptr<State> state_;
};

// True when text starts with a team digit '0'..'5' and a group letter 'a'..'z'.
bool is_group_handle(const std::string& text);
