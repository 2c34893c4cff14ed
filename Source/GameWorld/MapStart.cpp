#include <cmath>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>

#include "Source/GameWorld/FogFile.h"
#include "Source/GameWorld/GameCamera.h"
#include "Source/GameWorld/GameWorld.h"
#include "Source/GameWorld/MapNames.h"
#include "Source/GameWorld/PlayFieldDescription.h"
#include "Source/GameWorld/PlayFieldState.h"
#include "Source/InGame/Core/CarController.h"
#include "Source/InGame/Core/ClassIds.h"
#include "Source/InGame/Core/Clan.h"
#include "Source/InGame/Core/DisplayList.h"
#include "Source/InGame/Core/MessageRouter.h"
#include "Source/InGame/Interface/GameDialog.h"
#include "Source/InGame/Interface/HUD.h"
#include "Source/InGame/Interface/HUDMarkers.h"
#include "Source/InGame/Object/Car/Car.h"
#include "Source/InGame/Object/effects/EffectManager.h"
#include "Source/InGame/Object/effects/TextureManager.h"
#include "Source/InGame/Object/weapons/Fort.h"
#include "Source/InGame/Object/weapons/PickUpManager.h"
#include "Source/InGame/Object/weapons/ProjectileManager.h"
#include "Source/InGame/Object/weapons/WeaponPool.h"
#include "Source/Landscape/Landscape.h"
#include "Source/Landscape/ObjectManager.h"
#include "Source/Landscape/WorldObjects.h"
#include "Source/Multiplayer/ConnectionManager.h"
#include "Source/Multiplayer/Packages/SessionPackages.h"
#include "Source/Shell/application.h"
#include "Source/Shell/context.h"
#include "Source/Shell/data_file_index.h"
#include "Source/Shell/script_callback.h"
#include "Source/ai/ObstacleMap.h"
#include "Source/ai/WaypointGraph.h"
#include "Source/net/netClient.h"
#include "engine/io/archive.h"
#include "engine/io/file_data_store.h"
#include "engine/io/key_table.h"
#include "engine/render/render_device.h"
#include "engine/scene/camera.h"
#include "engine/scene/rendering_environment.h"
#include "engine/script/script.h"
#include "engine/script/script_context.h"
#include "platform/ui/message_box.h"
#include "platform/win32/debug_output.h"
#include "platform/win32/path.h"

namespace {

// The context's data folders the map start reads from.
constexpr std::int32_t kDialogFolder = 13;
constexpr std::int32_t kWeaponsFolder = 14;
constexpr std::int32_t kPickupsFolder = 15;
constexpr std::int32_t kMapScriptFolder = 17;

void debug(const std::string& text) { win32::OutputDebugStringA(text); }

Context& context()
{
    Context* context = Context::instance();
    if (context == nullptr) throw std::logic_error("A map needs the game's context");
    return *context;
}

bool session_active()
{
    const ConnectionManager* connection = ConnectionManager::instance();
    return connection != nullptr && connection->multiplayerActive();
}

// The whole file at path as an archive, or null when it cannot be opened with
// that access.
std::unique_ptr<qrn::Archive> open_archive(const std::string& path, win32::DWORD access)
{
    auto store = std::make_unique<qrn::FileDataStore>(path, win32::OPEN_EXISTING, access, win32::FILE_SHARE_READ);
    if (!store->is_open()) return nullptr;
    const auto size = static_cast<std::uint32_t>(store->size());
    return std::make_unique<qrn::Archive>(path, std::move(store), 0, size, false);
}

// The file at path, else path + ".enc" (enciphered set), else null.
std::unique_ptr<qrn::Archive> open_plain_or_enciphered(const std::string& path, bool& enciphered)
{
    enciphered = false;
    if (auto archive = open_archive(path, win32::GENERIC_READ)) return archive;
    enciphered = true;
    return open_archive(path + ".enc", win32::GENERIC_READ);
}

const qrn::KeyTable& decipher_table()
{
    const Application* application = Application::instance();
    return application != nullptr ? application->decipher_table() : qrn::game_key_table();
}

// The clan of a fort place's clan word (exact spelling); null for any other.
Clan* fort_clan(PlayFieldDescription& playfield, const std::string& word)
{
    static constexpr struct {
        const char* word;
        std::int32_t clan_id;
    } kWords[] = {{"hitech", 2}, {"bikers", 3}, {"freaks", 1}, {"military", 4}, {"black_raiders", 5}};
    for (const auto& entry : kWords)
        if (word == entry.word) return playfield.clan_by_id(entry.clan_id);
    return nullptr;
}

}  // namespace

void PlayFieldDescription::start(const std::string& map_name)
{
    State& s = *state_;
    // A name from a session's host is checked before any file is touched.
    map_folder(map_name);

    s.friend_marker = std::make_unique<HUDMarker>(s.owner);
    s.friend_marker->load("marker_friend");
    s.enemy_marker = std::make_unique<HUDMarker>(s.owner);
    s.enemy_marker->load("marker_enemy");
    s.waypoint_marker = std::make_unique<HUDMarker>(s.owner);
    s.waypoint_marker->load("marker_waypoint");

    if (!load_scene(map_name)) throw std::runtime_error("Could not load scene!");

    const bool single_player = !session_active();
    if (single_player) {
        Context& shell = context();
        std::string path = shell.file_path(kMapScriptFolder, map_name, "map.qsf");
        bool enciphered = false;
        if (!file_exists(path)) {
            path += ".enc";
            enciphered = true;
            if (!file_exists(path)) throw std::runtime_error("Could not find map script for map " + map_name);
        }
        std::unique_ptr<qrn::Archive> archive = open_archive(path, win32::GENERIC_READ);
        if (!archive) throw std::runtime_error("Couldn\xb4t load the map script!");
        for (const char* name :
             {"ScriptDatabase", "Context", "Callback", "SoundManager", "GameWorld", "Playfield", "RemoteCall"})
            if (qrn::Scriptable* object = shell.script_object(name)) s.map_script->add_scriptable(object);
        if (enciphered) s.map_script->load_encrypted(*archive, decipher_table());
        else s.map_script->load(*archive);
        shell.callback_object().set_context(s.map_script.get());
    }

    s.target_marker = std::make_unique<HUDTarget>(s.owner);
    s.target_marker->load("target01");
    s.crosshair = std::make_unique<HUDCrossHair>(s.owner);
    s.crosshair->load("CrossHair");

    if (single_player && s.map_script->context()) {
        if (const qrn::ValueHandle init = s.map_script->context()->lookup("init", false)) {
            qrn::ValueList arguments;
            init->call(arguments, init);
        }
    }
}

bool PlayFieldDescription::load_scene(const std::string& map_name)
{
    State& s = *state_;
    Context& shell = context();
    const std::string folder = map_folder(map_name);
    s.map_name = map_name;

    if (shell.render_device != nullptr) {
        shell.render_device->set_clear_colour(0);
        shell.render_device->set_immediate(true);
    }
    debug("Load Particle mgr... ");
    debug("Done\n");

    qrn::Camera& camera = *s.camera;
    camera.field_of_view = 75.0f * 3.14159265358979f / 180.0f;
    camera.lens_value = 1.0f;
    camera.near_distance = 10.0f;
    camera.far_distance = 32000.0f;
    camera.vertical_scale = 4.0f / 3.0f;
    camera.update_projection_matrix();
    camera.update_view_matrix();
    camera.set_position(qrn::Vector3(0.0f, 0.0f, 0.0f));
    qrn::RenderingEnvironment& environment = *qrn::RenderingEnvironment::instance();
    environment.camera = &camera;

    // The fog key file; without it the map has no fog values of its own.
    const std::string fog_path = folder + map_name + "_fog.txt";
    std::ifstream fog_file(win32::resolve_path(fog_path));
    if (fog_file) {
        FogValues fog;
        read_fog_words(fog_file, fog, environment);
        s.fog_front_color = fog.front_color;
        s.fog_back_color = fog.back_color;
        s.fog_front_density = fog.front_density;
        s.fog_back_density = fog.back_density;
    } else {
        ui::MessageBoxA(nullptr, "File does not exist", fog_path, ui::MB_OK);
    }
    fog_file.close();

    s.map_locator.set_folder(".");
    s.landscape = std::make_unique<Landscape>(s.map_locator, s.owner);
    // Asked at each crater: during a session the heights must stay alike in every program.
    s.landscape->set_network_game_query(session_active);
    debug("Load Particle mgr 2.. ");
    debug("Done\n");
    s.object_manager = std::make_unique<ObjectManager>(s.landscape.get());
    if (TextureManager* textures = s.object_manager->texture_manager()) {
        const std::size_t cut = folder.find_last_of("\\/");
        textures->set_map_folder(folder.substr(0, cut + 1) + "textures\\");
        textures->set_common_folder("data\\textures\\");
    }

    debug("Landscape - Load Heightmap... ");
    if (!s.landscape->load(map_name)) throw std::runtime_error("Could not load terrain for map " + map_name);
    debug("Done\n");
    s.landscape->update_gravel(0.0f, 3500000.0f, -100000000.0f);

    debug("AvoidMap - Loading... ");
    {
        std::unique_ptr<qrn::Archive> obstacles = s.map_locator.open(map_name + "_obst.tga");
        if (!obstacles) throw std::runtime_error("Could not load obstacle map for map " + map_name);
        s.obstacle_map->load(*obstacles, s.landscape->heightmap_data(), s.landscape->world_size());
    }
    debug("Done\n");
    debug("Graph - Loading... ");
    {
        std::unique_ptr<qrn::Archive> graph = s.map_locator.open(map_name + ".wp");
        s.waypoint_graph->load(graph.get(), s.landscape->world_size(), *s.obstacle_map);
    }
    debug("Done\n");

    debug("Object Manager - Load Map... ");
    s.object_manager->load_map(map_name);
    debug("Done\n");
    debug("Landscape - Load Gravel... ");
    s.landscape->load_gravel(map_name);
    debug("Done\n");

    {
        auto sky = std::make_unique<LODObject3D>();
        sky->load_model("", folder + "sky\\sky", s.object_manager->texture_manager());
        s.sky = std::move(sky);
    }
    s.weapon_pool = std::make_unique<WeaponPool>(s.owner);

    bool enciphered = false;
    if (auto effects = open_plain_or_enciphered("data\\effects\\game_effects.xml", enciphered))
        s.effect_manager->load(*effects, enciphered);

    const bool single_player = !session_active();
    if (!single_player) {
        ConnectionManager& connection = *ConnectionManager::instance();
        const std::string projectiles = shell.data_path(kWeaponsFolder, "game_projectiles.xml");
        // Each fetched archive is this caller's to destroy once read.
        if (std::unique_ptr<qrn::Archive> archive{connection.requestArchive(projectiles)})
            s.projectile_manager->load(*archive, false);
        else if (std::unique_ptr<qrn::Archive> enc{connection.requestArchive(projectiles + ".enc")})
            s.projectile_manager->load(*enc, true);
        if (std::unique_ptr<qrn::Archive> archive{
                connection.requestArchive(shell.data_path(kPickupsFolder, "pickups.xml"))})
            s.pickup_manager->load(*archive);
    } else {
        if (auto projectiles =
                open_plain_or_enciphered(shell.data_path(kWeaponsFolder, "game_projectiles.xml"), enciphered))
            s.projectile_manager->load(*projectiles, enciphered);
        s.pickup_manager->clear();
        // Read access only: a read-only data folder keeps its pickups.
        if (auto pickups = open_archive(shell.data_path(kPickupsFolder, "pickups.xml"), win32::GENERIC_READ))
            s.pickup_manager->load(*pickups);
    }

    s.game_camera->update(0.0f);
    s.hud = std::make_unique<HUD>(nullptr, s.owner);
    if (shell.render_device != nullptr) s.hud->load(*shell.render_device);

    if (auto dialog = open_archive(shell.data_path(kDialogFolder, "game_dialog.xml"), win32::GENERIC_READ)) {
        debug("\n\n\nLoading game_dialog.xml\n\n\n");
        if (GameDialog* game_dialog = s.hud->game_dialog()) game_dialog->load(*dialog, map_name);
    } else {
        debug("\n\n\nFAILED to load game_dialog.xml\n\n\n");
    }
    if (s.owner != nullptr && s.owner->display_list() != nullptr) s.owner->display_list()->add(s.hud.get());

    if (single_player) {
        // Forts, from the last place to the first.
        const std::vector<FortPlace>& places = s.object_manager->fort_places();
        for (auto place = places.rbegin(); place != places.rend(); ++place) {
            debug("Load fort... ");
            auto fort = std::make_unique<Fort>(s.owner);
            Clan* clan = fort_clan(*this, place->clan);
            if (clan == nullptr)
                ui::MessageBoxA(nullptr, "Fort '" + place->file + "' - '" + place->clan + "' is no clan", "Fort Error",
                                ui::MB_OK);
            fort->load("outposts", place->file, place->placement, clan, nullptr);
            s.forts.push_back(fort.release());
            debug("Done..\n");
        }

        const std::string spawn = shell.settings().get_string("player_squad_a", "spawn_position");
        if (spawn.empty()) throw std::runtime_error("No player_squad_a->spawn_position");
        spawn_group("player_squad_a", spawn);

        CarController* player = s.cars.empty() ? nullptr : s.cars.front();
        s.game_camera->set_mode(1);
        s.game_camera->set_car(player);
        if (player == nullptr || !player->is_a(class_id::InteractiveController))
            throw std::runtime_error("_cars.front is not an interactive controller...");
        s.hud->set_player(player);

        s.map_script->add_scriptable(s.hud.get());
        if (GameDialog* game_dialog = s.hud->game_dialog()) s.map_script->add_scriptable(game_dialog);

        for (const ProjectilePlace& place : s.object_manager->projectile_places()) {
            if (s.emitters.contains(place.name)) continue;
            ProjectileEmitter emitter;
            emitter.position = place.position;
            emitter.direction = place.direction;
            emitter.owner = player->handle();
            emitter.producer = s.projectile_manager->create_producer(place.projectile, emitter.owner);
            s.emitters.emplace(place.name, emitter);
        }

        std::istringstream preload(shell.settings().get_string("cars", "preload"));
        for (std::string car; preload >> car;) Car::pre_load(s.owner, car);
    } else {
        ConnectionManager& connection = *ConnectionManager::instance();
        if (MessageRouter* router = MessageRouter::instance()) router->attach(connection.client());
        if (net::netClient* client = connection.client()) {
            ReadyToPlay ready;
            ready.ready = 1;
            client->send(ready, nullptr, 0);
        }
    }

    s.object_manager->build_quadtree();
    debug("PlayfieldDescription Done..\n");
    return true;
}
