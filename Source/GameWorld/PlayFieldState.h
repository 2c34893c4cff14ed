#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Source/GameWorld/PlayFieldDescription.h"
#include "engine/io/file_archive_locator.h"
#include "engine/math/vector3.h"

namespace qrn {
class Camera;
class RenderableObject3D;
}  // namespace qrn
namespace net {
class netIoPackageHandler;
}
class HUDMarker;
class HUDCrossHair;
class ProjectileProducer;

// The play field's private members, shared by the units that fill them: the
// play field itself and the map start and loader (its members), and the test
// fake of the map start (through TestAccess).
// Every owning pointer is released in the destructor's fixed order.
struct PlayFieldDescription::State {
    std::unique_ptr<ObstacleMap> obstacle_map;
    std::unique_ptr<WaypointGraph> waypoint_graph;
    std::unique_ptr<HUDTarget> target_marker;
    std::unique_ptr<HUDMarker> friend_marker;
    std::unique_ptr<HUDMarker> enemy_marker;
    std::unique_ptr<HUDMarker> waypoint_marker;
    qrn::Vector3 area_position;
    bool show_area = false;
    std::unique_ptr<HUDCrossHair> crosshair;
    GameWorld* owner = nullptr;
    qrn::FileArchiveLocator map_locator;
    std::vector<CarController*> cars;  // owned, in order of addition
    std::vector<Fort*> forts;          // owned
    std::unique_ptr<qrn::Camera> camera;
    std::unique_ptr<GameCamera> game_camera;
    std::unique_ptr<Landscape> landscape;
    std::unique_ptr<ObjectManager> object_manager;
    std::unique_ptr<WeaponPool> weapon_pool;
    std::unique_ptr<HUD> hud;
    // The sky model (a level-of-detail object once the map loader makes it).
    std::unique_ptr<qrn::RenderableObject3D> sky;
    // In storage order: Hitech, Bikers, Freaks, Military, Black Raiders.
    std::vector<std::unique_ptr<Clan>> clans;
    // In storage order: hitech, bikers, freaks, military, Black Raiders, Interactive.
    std::vector<std::unique_ptr<Team>> teams;
    std::array<Clan*, 5> clan_table{};  // by clan id - 1
    std::array<Team*, 6> team_table{};  // by team index
    // The fog key file's values; colours are 0x00RRGGBB.
    std::uint32_t fog_front_color = 0;
    std::uint32_t fog_back_color = 0;
    float fog_front_density = 0.0f;
    float fog_back_density = 0.0f;
    std::unique_ptr<qrn::Script> map_script;
    std::unique_ptr<EffectManager> effect_manager;
    std::unique_ptr<ProjectileManager> projectile_manager;
    std::unique_ptr<PickUpManager> pickup_manager;
    // The map's projectile emitters by name (bytewise order).
    std::map<std::string, ProjectileEmitter> emitters;
    std::string map_name;
    // Where the drivers' cars are looked up: the data folder.
    qrn::FileArchiveLocator data_locator;
    // The AddCarController handler registered in a session (retired, not freed, by the destructor).
    net::netIoPackageHandler* add_car_handler = nullptr;
    struct AddCarReceiver;
    std::unique_ptr<AddCarReceiver> add_car_receiver;
};
