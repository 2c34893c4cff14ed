// The pickup manager's tables: the kinds read from the definitions file and
// the spawn points read from the map's objects.

#include "Source/InGame/Object/weapons/PickUpManager.h"

#include <cstdio>
#include <new>
#include <stdexcept>

#include "Source/GameWorld/GameWorld.h"
#include "Source/GameWorld/PlayFieldDescription.h"
#include "Source/InGame/Core/MessageRouter.h"
#include "Source/InGame/Interface/HUD.h"
#include "Source/InGame/Object/weapons/PickUp.h"
#include "Source/InGame/Object/weapons/PickUpState.h"
#include "Source/Landscape/Landscape.h"
#include "Source/Landscape/ObjectManager.h"
#include "Source/Multiplayer/ConnectionManager.h"
#include "Source/Multiplayer/Server.h"
#include "engine/io/archive.h"
#include "engine/io/zml_node.h"

qrn::Script* pickup_state::hud_script(GameWorld* world)
{
    if (world == nullptr) world = GameWorld::instance();
    if (world == nullptr) return nullptr;
    HUD* hud = world->playfield().hud();
    return hud != nullptr ? hud->script() : nullptr;
}

pickup_roles::Role pickup_roles::current()
{
    if (const Server* server = Server::instance()) return server->isReplaying() ? Role::replay : Role::host;
    const ConnectionManager* connection = ConnectionManager::instance();
    if (connection != nullptr && connection->multiplayerActive()) return Role::client;
    return Role::offline;
}

PickUpManager::PickUpManager(GameWorld* world) : state_(std::make_unique<State>())
{
    // The play field builds its managers before the world can reach it, so the
    // scripts are taken when the definitions load.
    state_->world = world;
    state_->removals.reserve(16);
    if (MessageRouter* router = MessageRouter::instance()) router->add_receiver(this);
}

PickUpManager::~PickUpManager()
{
    if (MessageRouter* router = MessageRouter::instance()) router->remove_receiver(this);
    // The pickups themselves belong to the object manager, which may be gone
    // already; each retires its own package handler when it is deleted.
    clear();
    state_->spawn_points.clear();
    state_->live.clear();
    state_->pending.clear();
}

void PickUpManager::clear()
{
    State& s = *state_;
    s.type_index.clear();
    s.types.clear();
}

int PickUpManager::find_type(const std::string& name) const
{
    const auto found = state_->type_index.find(name);
    return found == state_->type_index.end() ? -1 : found->second;
}

void PickUpManager::load(qrn::Archive& archive)
{
    State& s = *state_;
    qrn::ZMLNode root;
    root.load(archive);

    GameWorld* world = s.world != nullptr ? s.world : GameWorld::instance();
    PlayFieldDescription* field = world != nullptr ? &world->playfield() : nullptr;
    if (qrn::Script* hud = pickup_state::hud_script(world)) s.hud_script = hud;
    if (field != nullptr) s.mission_script = field->map_script();
    if (Server* server = Server::instance()) s.multiplayer_script = server->script();
    if (field != nullptr)
        if (ObjectManager* objects = field->object_manager()) {
            PickUp::register_class(*objects);
            s.registered_on = objects;
        }

    for (auto child = root.children_begin(); child != root.children_end(); ++child) {
        const qrn::ZMLNode& node = **child;
        if (node.name() != "pickup") continue;
        if (!node.has_attribute("name")) throw std::runtime_error("You have to name your pickups!");
        if (!node.has_attribute("object")) throw std::runtime_error("You have to assign an object to your pickups!");
        const std::string name = node.attribute("name");
        if (s.type_index.contains(name)) continue;  // the first definition of a name wins
        if (node.child_count() == 0) continue;      // no event blocks: not a pickup

        std::unique_ptr<PickUpType> type(new (std::nothrow) PickUpType);
        if (!type) throw std::runtime_error("Unable to create PickUpType, out of memory?");
        type->script.reset(new (std::nothrow) PickUpScript(world, this, name, s.hud_script, s.mission_script,
                                                          s.multiplayer_script));

        const std::string object = node.attribute("object");
        const std::size_t slash = object.rfind('\\');
        if (slash == std::string::npos) {
            type->object_file = object;
        } else {
            type->object_folder = object.substr(0, slash);
            type->object_file = object.substr(slash + 1);
        }
        if (node.has_attribute("life_time")) {
            float seconds = -1.0f;
            if (std::sscanf(node.attribute("life_time").c_str(), "%f", &seconds) == 1) type->life_time = seconds;
        }
        if (node.has_attribute("allow_ai")) {
            const std::string allow = node.attribute("allow_ai");
            if (allow == "true")
                type->allow_ai = true;
            else if (allow != "false")
                throw std::runtime_error("PickUpManager - PickUp - " + name +
                                         " - allow_ai must be \"true\" or \"false\"!");
        }
        if (!type->script) throw std::runtime_error("Unable to create PickUpScript, out of memory?");
        type->script->load(node);

        s.type_index.emplace(name, static_cast<int>(s.types.size()));
        s.types.push_back(std::move(type));
    }

    if (field != nullptr)
        if (ObjectManager* objects = field->object_manager())
            for (const PickupPlace& place : objects->pickup_places())
                make_spawnpoint(place.position, place.text, place.name);
}

void PickUpManager::make_spawnpoint(const qrn::Vector3& position, const std::string& text, const std::string& name)
{
    State& s = *state_;
    const pickup_roles::Role role = pickup_roles::current();
    if (role == pickup_roles::Role::client || role == pickup_roles::Role::replay) return;

    qrn::ZMLNode root;
    root.load_from_string(text);

    const std::string prefix = "PickUpManager::make_spawnpoint - " + name + " - ";
    int type = -1;
    bool single_player = true;
    bool multiplayer = true;
    float respawn_rate = 20.0f;
    qrn::Vector3 at = position;
    bool seen_spawn = false;
    for (auto child = root.children_begin(); child != root.children_end(); ++child) {
        const qrn::ZMLNode& spawn = **child;
        if (spawn.name() != "spawn") throw std::runtime_error(prefix + "unknown ELEMENT " + spawn.name());
        if (seen_spawn) throw std::runtime_error(prefix + "can only contain ONE spawn!");
        seen_spawn = true;
        if (!spawn.has_attribute("type")) throw std::runtime_error(prefix + "Must have type parameter!");
        type = find_type(spawn.attribute("type"));
        if (type == -1) return;  // a kind the file does not define: no point, no message
        if (spawn.has_attribute("appears")) {
            const std::string appears = spawn.attribute("appears");
            if (appears == "singleplayer") {
                multiplayer = false;
            } else if (appears == "multiplayer") {
                single_player = false;
            } else if (appears == "both") {
                single_player = multiplayer = true;
            } else {
                throw std::runtime_error(prefix +
                                         "appears parameter must be \"singleplayer\", \"multiplayer\" or \"both\"!");
            }
        }
        if (spawn.has_attribute("respawn_rate")) std::sscanf(spawn.attribute("respawn_rate").c_str(), "%f", &respawn_rate);
        if (spawn.has_attribute("adjust_height")) {
            const std::string adjust = spawn.attribute("adjust_height");
            if (adjust == "landscape") {
                GameWorld* world = s.world != nullptr ? s.world : GameWorld::instance();
                const Landscape* terrain = world != nullptr ? world->playfield().landscape() : nullptr;
                if (terrain != nullptr) at.y = terrain->height_at(at.x, at.z) + 100.0f;
            } else if (adjust != "object") {
                throw std::runtime_error(prefix + "adjust_height parameter must be \"landscape\" or \"object\"!");
            }
        }
    }
    // Without a spawn element the text names no kind and makes no pickups.
    if (type == -1) return;
    const bool network = role != pickup_roles::Role::offline;
    if ((network && !multiplayer) || (!network && !single_player)) return;

    std::unique_ptr<PickUpSpawnPoint> point(new (std::nothrow) PickUpSpawnPoint);
    if (!point) throw std::runtime_error("PickUpManager::make_spawnpoint - unable to reserve memory for spawn point!");
    point->position = at;
    point->type = type;
    point->respawn_rate = respawn_rate;
    point->id = new_id(Server::HT_PICKUP_SPAWNPOINT);
    s.spawn_points.push_back(std::move(point));
}

std::int32_t PickUpManager::new_id(std::uint32_t handle_type)
{
    if (Server* server = Server::instance()) return static_cast<std::int32_t>(server->newHandle(handle_type));
    return ++state_->next_id;
}
