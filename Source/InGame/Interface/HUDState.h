#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Source/InGame/Interface/GameDialog.h"
#include "Source/InGame/Interface/HUD.h"
#include "Source/InGame/Interface/OrderSystem.h"
#include "Source/InGame/Interface/OverlayPatcher.h"
#include "Source/InGame/Interface/Radar.h"
#include "Source/Shell/script_database.h"
#include "Source/Shell/text_console.h"
#include "Source/Shell/text_input.h"
#include "engine/io/file_archive_locator.h"
#include "engine/persist/object_database.h"
#include "engine/script/script.h"

namespace qrn {
class Animatable;
class Camera;
class Model;
}  // namespace qrn
namespace net {
class netClient;
class netIoPackageHandler;
class netPackage;
}  // namespace net
class Car;

// The render device's counters as the HUD last sampled them.
struct RenderStatistics {
    std::int64_t triangles = 0;
    std::int64_t vertices = 0;
    std::uint32_t textures = 0;
    std::uint32_t texture_memory = 0;
    std::uint32_t vertex_buffers = 0;
    std::uint32_t vertex_memory = 0;
};

// The HUD's members, in the order they are built; the destructor frees the
// owned parts in its own fixed order first.
struct HUD::State {
    // Hands map-complete packages of the session's client to the HUD.
    struct MapCompleteReceiver {
        HUD* hud = nullptr;
        void receive(net::netPackage* package);
    };

    std::map<std::string, qrn::ValueHandle> list_boxes;
    RenderStatistics render_statistics;
    qrn::RenderDevice* device = nullptr;
    std::vector<qrn::ValueHandle> command_entered_handlers;
    std::vector<qrn::ValueHandle> command_escaped_handlers;
    qrn::FileArchiveLocator texture_locator;
    std::unique_ptr<HUD::OrderSystem> order_system;
    Car* player_car = nullptr;
    CarController* player = nullptr;
    qrn::ObjectDatabase scene;
    qrn::Camera* camera = nullptr;
    std::vector<qrn::Model*> models;
    std::vector<qrn::Animatable*> animatables;
    std::vector<OverlayPatcher> atom_patchers;
    float speed_scale = 0.036f;
    qrn::Script script;
    std::unique_ptr<ScriptDatabase> settings;
    std::unique_ptr<GameDialog> dialog;
    TextInput input;
    TextConsole console;
    std::int32_t input_was_active = 0;
    GameWorld* world = nullptr;
    Radar radar;
    float last_hit_time = 0.0f;
    float last_victim_life = 0.0f;
    float last_victim_life_capacity = 1.0f;
    std::string last_victim_name;
    bool last_victim_enemy = false;

    // The HUD script's event functions, found once its load has finished (a
    // loaded script's functions cannot change); null when not defined.
    qrn::ValueHandle init_event;
    qrn::ValueHandle update_event;
    qrn::ValueHandle time_for_update_event;
    qrn::ValueHandle map_complete_event;
    // The map-complete handler on the client, retired at destruction.
    MapCompleteReceiver map_complete_receiver;
    net::netClient* client = nullptr;
    net::netIoPackageHandler* map_complete_handler = nullptr;
};
