#pragma once

#include <array>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Source/GameWorld/GameWorld.h"
#include "Source/GameWorld/PlayFieldDescription.h"
#include "Source/GameWorld/Team.h"
#include "Source/InGame/Core/Clan.h"
#include "Source/InGame/Core/DisplayList.h"
#include "engine/script/script.h"
#include "tests/fakes/support/CallLog.h"
#include "tests/fakes/support/TestAccess.h"

// The test world: the link fake of GameWorld and PlayFieldDescription. It
// becomes the GameWorld instance and builds a play field without reading any
// file: the five clans and six teams (no formations) of a real play field and
// an empty map script. Every manager starts null; a test installs the ones it
// needs: the object manager is owned by the play field (deleted after the
// drivers), the other parts stay owned by the test and must outlive the world.

struct GameWorld::State {
    CallLog log;
    float game_time = 0.0f;
    float frame_time = 0.0f;
    float clock_delta = 0.0f;  // what advance_clock adds while the clock runs
    bool clock_running = false;
    bool cinema_requested = true;
    bool cinema_active = true;
    bool paused = false;
    std::string map_name;
    // What message_console answers: a test that prints installs its own
    // (the fake links no console, so programs without the shell link it too).
    TextConsole* console = nullptr;
    std::unique_ptr<DisplayList> display_list;
    std::unique_ptr<PlayFieldDescription> playfield;
};

struct PlayFieldDescription::State {
    GameWorld* owner = nullptr;
    CallLog log;
    std::vector<CarController*> cars;  // owned
    std::vector<Fort*> forts;          // not owned by the test world
    std::unique_ptr<ObjectManager> object_manager;
    Landscape* landscape = nullptr;
    WeaponPool* weapon_pool = nullptr;
    HUD* hud = nullptr;
    ProjectileManager* projectile_manager = nullptr;
    EffectManager* effect_manager = nullptr;
    PickUpManager* pickup_manager = nullptr;
    GameCamera* game_camera = nullptr;
    ObstacleMap* obstacle_map = nullptr;
    WaypointGraph* waypoint_graph = nullptr;
    HUDTarget* target_marker = nullptr;
    std::unique_ptr<qrn::Script> map_script;
    std::string map_name;
    // In storage order: Hitech 2, Bikers 3, Freaks 1, Military 4, Black Raiders 5.
    std::vector<std::unique_ptr<Clan>> clans;
    std::array<Clan*, 5> clan_table{};  // by clan id - 1
    // In storage order; team_table by index 0..5.
    std::vector<std::unique_ptr<Team>> teams;
    std::array<Team*, 6> team_table{};
    qrn::Vector3 area_position;
    bool show_area = false;
    std::map<std::string, ProjectileEmitter> emitters;
};

namespace test_world {

inline GameWorld::State& state(GameWorld& world) { return TestAccess::state(world); }
inline PlayFieldDescription::State& state(PlayFieldDescription& playfield) { return TestAccess::state(playfield); }

// The map's object manager, owned by the play field from now on.
void install_object_manager(PlayFieldDescription& playfield, std::unique_ptr<ObjectManager> manager);

}  // namespace test_world
