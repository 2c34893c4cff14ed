#include "Source/GameWorld/PlayFieldDescription.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "Source/GameWorld/GameCamera.h"
#include "Source/GameWorld/GameWorld.h"
#include "Source/GameWorld/PlayFieldState.h"
#include "Source/GameWorld/PlayfieldObject.h"
#include "Source/GameWorld/ScriptPlayFieldDescription.h"
#include "Source/GameWorld/Team.h"
#include "Source/InGame/Core/CarController.h"
#include "Source/InGame/Core/Clan.h"
#include "Source/InGame/Core/TeamMember.h"
#include "Source/InGame/Interface/HUD.h"
#include "Source/InGame/Interface/HUDMarkers.h"
#include "Source/InGame/Interface/Radar.h"
#include "Source/InGame/Object/effects/EffectManager.h"
#include "Source/InGame/Object/weapons/Fort.h"
#include "Source/InGame/Object/weapons/PickUpManager.h"
#include "Source/InGame/Object/weapons/ProjectileManager.h"
#include "Source/InGame/Object/weapons/WeaponPool.h"
#include "Source/Landscape/Landscape.h"
#include "Source/Landscape/ObjectManager.h"
#include "Source/Multiplayer/ConnectionManager.h"
#include "Source/Multiplayer/Packages/WorldPackages.h"
#include "Source/Shell/context.h"
#include "Source/ai/ObstacleMap.h"
#include "Source/ai/WaypointGraph.h"
#include "Source/net/netClient.h"
#include "engine/scene/camera.h"
#include "engine/scene/renderable_object3d.h"
#include "engine/script/script.h"
#include "platform/win32/debug_output.h"

namespace {

// The context's data folders the play field reads from.
constexpr std::int32_t kMapsFolder = 9;
constexpr std::int32_t kAIFolder = 10;
constexpr std::int32_t kWeaponsFolder = 14;

// A context data folder without its trailing separator (the locators add it
// back); the plain default when the program has no context (tests).
std::string data_folder(std::int32_t folder, const char* fallback)
{
    std::string path = Context::instance() != nullptr ? Context::instance()->data_path(folder, "") : fallback;
    if (!path.empty() && (path.back() == '\\' || path.back() == '/')) path.pop_back();
    return path;
}

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string lower_letters(std::string text)
{
    for (char& c : text) c = lower(c);
    return text;
}

bool same_ignoring_case(const std::string& a, const std::string& b)
{
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return upper(x) == upper(y); });
}

struct ClanEntry {
    const char* name;
    std::int32_t id;
};
// Storage order; the table index is id - 1.
constexpr ClanEntry kClans[] = {
    {"Hitech Clan", 2}, {"Bikers Clan", 3}, {"Freaks Clan", 1}, {"Military Clan", 4}, {"Black Raiders Clan", 5}};

struct TeamEntry {
    const char* name;
    const char* formations;
    std::int32_t index;
};
constexpr TeamEntry kTeams[] = {
    {"Team hitech", "north_formations.txt", 1},       {"Team bikers", "west_formations.txt", 2},
    {"Team freaks", "south_formations.txt", 0},       {"Team military", "east_formations.txt", 3},
    {"Team Black Raiders", "east_formations.txt", 4}, {"Team Interactive", "east_formations.txt", 5}};

// The clan words of the settings and scripts; the position is the team index
// and clan id - 1.
constexpr const char* kClanWords[] = {"freaks", "hitech", "bikers", "military", "black_raiders"};

struct OrderWord {
    const char* word;
    std::int32_t kind;
};
constexpr OrderWord kOrderWords[] = {{"wait", 2},        {"empty", 1},      {"guard", 3},
                                     {"protect_tl", 8},  {"attack", 4},     {"protect", 6},
                                     {"protect_wp", 10}, {"follow_wp", 11}, {"patrol_wp", 9}};

}  // namespace

// Hands arriving cars of a session to the play field.
struct PlayFieldDescription::State::AddCarReceiver {
    PlayFieldDescription* playfield;
    // One bad package from the host is logged and dropped; it never ends the
    // connection manager's update.
    void on_package(net::netPackage* package)
    {
        auto* car = dynamic_cast<AddCarController*>(package);
        if (car == nullptr) return;
        try {
            playfield->on_add_car(*car);
        } catch (const std::exception& error) {
            win32::OutputDebugStringA(std::string("Dropped a car from the host: ") + error.what() + "\n");
        }
    }
};

PlayFieldDescription::PlayFieldDescription(GameWorld* owner) : state_(std::make_unique<State>())
{
    State& s = *state_;
    s.obstacle_map = std::make_unique<ObstacleMap>();
    s.waypoint_graph = std::make_unique<WaypointGraph>();
    s.owner = owner;
    s.map_locator.set_folder(data_folder(kMapsFolder, "Data\\Maps"));
    s.camera = std::make_unique<qrn::Camera>();
    s.game_camera = std::make_unique<GameCamera>(owner);

    const auto owner_word = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(owner));
    for (const ClanEntry& clan : kClans) {
        s.clans.push_back(std::make_unique<Clan>(clan.name, clan.id));
        s.clan_table[static_cast<std::size_t>(clan.id - 1)] = s.clans.back().get();
    }
    const qrn::FileArchiveLocator formations(data_folder(kAIFolder, "Data\\AI"));
    for (const TeamEntry& team : kTeams) {
        s.teams.push_back(std::make_unique<Team>(team.name, owner_word, team.formations, formations));
        s.team_table[static_cast<std::size_t>(team.index)] = s.teams.back().get();
    }

    s.map_script = std::make_unique<qrn::Script>();
    s.effect_manager = std::make_unique<EffectManager>(owner);
    s.projectile_manager = std::make_unique<ProjectileManager>(owner);
    // Linked weapon definitions live in the context's weapons folder.
    s.projectile_manager->set_definition_folder(data_folder(kWeaponsFolder, "Data\\Weapons"));
    s.pickup_manager = std::make_unique<PickUpManager>(owner);

    ConnectionManager* connection = ConnectionManager::instance();
    if (connection != nullptr &&
        (connection->state() == ConnectionManager::kConnected || connection->state() == ConnectionManager::kHosting)) {
        if (net::netClient* client = connection->client()) {
            s.add_car_receiver = std::make_unique<State::AddCarReceiver>(State::AddCarReceiver{this});
            s.add_car_handler = client->addHandler(AddCarController::kTypeId, 0, s.add_car_receiver.get(),
                                                   &State::AddCarReceiver::on_package);
        }
    }

    if (ScriptPlayFieldDescription* object = playfield_object()) object->set_playfield(this);
    if (Context* context = Context::instance()) context->remote_call_object().clear_contexts();
    s.cars.reserve(50);
}

PlayFieldDescription::~PlayFieldDescription()
{
    State& s = *state_;
    if (s.projectile_manager) s.projectile_manager->kill_all();

    // Drivers go first, while their teams exist; each leaves the list before it
    // is deleted, so nothing reached from its destructor sees a dead entry.
    while (!s.cars.empty()) {
        CarController* car = s.cars.front();
        s.cars.erase(s.cars.begin());
        delete car;
    }
    while (!s.forts.empty()) {
        Fort* fort = s.forts.front();
        s.forts.erase(s.forts.begin());
        delete fort;
    }
    // The emitters' producers go back to the manager that made them.
    if (s.projectile_manager)
        for (auto& [name, emitter] : s.emitters) s.projectile_manager->release_producer_logged(emitter.producer);
    s.emitters.clear();

    // The client frees retired handlers at its next purge.
    if (s.add_car_handler != nullptr) s.add_car_handler->active = 0;

    if (Context* context = Context::instance()) {
        context->remote_call_object().clear_contexts();
        context->callback_object().clear();
        context->callback_object().set_context(nullptr);
    }
    if (ScriptPlayFieldDescription* object = playfield_object())
        if (object->playfield() == this) object->set_playfield(nullptr);

    s.crosshair.reset();
    s.target_marker.reset();
    s.friend_marker.reset();
    s.enemy_marker.reset();
    s.waypoint_marker.reset();
    s.sky.reset();
    s.weapon_pool.reset();
    s.landscape.reset();
    // The radar objects' default textures are the object manager's: dropped
    // first, so that objects of a later map never get a freed texture.
    Radar::drop_default_textures();
    s.object_manager.reset();
    s.hud.reset();

    // The rest in reverse order of construction.
    s.map_name.clear();
    s.pickup_manager.reset();
    s.projectile_manager.reset();
    s.effect_manager.reset();
    s.map_script.reset();
    while (!s.teams.empty()) s.teams.pop_back();
    s.team_table.fill(nullptr);
    while (!s.clans.empty()) s.clans.pop_back();
    s.clan_table.fill(nullptr);
    s.game_camera.reset();
    s.camera.reset();
    s.waypoint_graph.reset();
    s.obstacle_map.reset();
}

void PlayFieldDescription::on_death(DeathMessage&) {}

GameWorld* PlayFieldDescription::owner() const { return state_->owner; }
ObjectManager* PlayFieldDescription::object_manager() { return state_->object_manager.get(); }
Landscape* PlayFieldDescription::landscape() { return state_->landscape.get(); }
WeaponPool* PlayFieldDescription::weapon_pool() { return state_->weapon_pool.get(); }
HUD* PlayFieldDescription::hud() { return state_->hud.get(); }
ProjectileManager* PlayFieldDescription::projectile_manager() { return state_->projectile_manager.get(); }
EffectManager* PlayFieldDescription::effect_manager() { return state_->effect_manager.get(); }
PickUpManager* PlayFieldDescription::pickup_manager() { return state_->pickup_manager.get(); }
GameCamera* PlayFieldDescription::game_camera() { return state_->game_camera.get(); }
ObstacleMap* PlayFieldDescription::obstacle_map() { return state_->obstacle_map.get(); }
WaypointGraph* PlayFieldDescription::waypoint_graph() { return state_->waypoint_graph.get(); }
HUDTarget* PlayFieldDescription::target_marker() { return state_->target_marker.get(); }
qrn::Script* PlayFieldDescription::map_script() { return state_->map_script.get(); }
const std::string& PlayFieldDescription::map_name() const { return state_->map_name; }

const std::vector<CarController*>& PlayFieldDescription::cars() const { return state_->cars; }

void PlayFieldDescription::add_car(std::unique_ptr<CarController> car)
{
    if (car) state_->cars.push_back(car.release());
}

void PlayFieldDescription::delete_car(CarController* car)
{
    auto& cars = state_->cars;
    const auto found = std::find(cars.begin(), cars.end(), car);
    if (found == cars.end()) return;
    cars.erase(found);
    delete car;
}

const std::vector<Fort*>& PlayFieldDescription::forts() const { return state_->forts; }

const ProjectileEmitter* PlayFieldDescription::find_emitter(const std::string& name) const
{
    const auto found = state_->emitters.find(name);
    return found != state_->emitters.end() ? &found->second : nullptr;
}

Clan* PlayFieldDescription::clan_by_name(const std::string& name)
{
    for (const auto& clan : state_->clans)
        if (clan->name() == name) return clan.get();
    return nullptr;
}

Clan* PlayFieldDescription::clan_by_id(std::int32_t id)
{
    return id >= 1 && id <= 5 ? state_->clan_table[static_cast<std::size_t>(id - 1)] : nullptr;
}

Team* PlayFieldDescription::team(std::int32_t index)
{
    return index >= 0 && index <= 5 ? state_->team_table[static_cast<std::size_t>(index)] : nullptr;
}

CarController* PlayFieldDescription::find_car_by_id(std::uint32_t id)
{
    for (CarController* car : state_->cars)
        if (car->net_key == id) return car;
    return nullptr;
}

CarController* PlayFieldDescription::find_car_by_name(const std::string& name)
{
    for (CarController* car : state_->cars)
        if (same_ignoring_case(car->name(), name)) return car;
    return nullptr;
}

void PlayFieldDescription::set_allies(const std::vector<std::string>& clan_words)
{
    std::vector<Clan*> listed;
    for (const std::string& word : clan_words) {
        const std::string lowered = lower_letters(word);
        for (std::size_t i = 0; i < std::size(kClanWords); ++i)
            if (lowered == kClanWords[i]) listed.push_back(state_->clan_table[i]);
    }
    const std::vector<const Clan*> allies(listed.begin(), listed.end());
    for (Clan* clan : listed) clan->set_allies(allies);
}

void PlayFieldDescription::clear_allies()
{
    for (const auto& clan : state_->clans) clan->clear_allies();
}

void PlayFieldDescription::order_group(const std::string& handle, const std::string& order_word,
                                       const std::string& argument, bool replace)
{
    if (!is_group_handle(handle)) return;
    Team* team = state_->team_table[static_cast<std::size_t>(handle[0] - '0')];
    const std::int32_t group = handle[1] - 'a';
    const std::string word = lower_letters(order_word);
    const auto found = std::find_if(std::begin(kOrderWords), std::end(kOrderWords),
                                    [&](const OrderWord& entry) { return word == entry.word; });
    if (found == std::end(kOrderWords)) return;

    std::int32_t order_argument = -1;
    switch (found->kind) {
        case 4:
        case 6:
            // The argument names the group to attack or protect: its leader's handle.
            if (!argument.empty()) {
                if (!is_group_handle(argument)) throw std::runtime_error("Bad handle as argument");
                Team* other = state_->team_table[static_cast<std::size_t>(argument[0] - '0')];
                const TeamMember* leader = other->group_leader(argument[1] - 'a');
                order_argument = leader != nullptr ? leader->handle() : -1;
            }
            break;
        case 9:
        case 10:
        case 11:
            // The argument names a waypoint path by one lower-case letter.
            if (argument.size() == 1) {
                if (argument[0] < 'a' || argument[0] > 'z') throw std::runtime_error("Bad argument to waypoint-order");
                order_argument = argument[0] - 'a';
            }
            break;
        default:
            break;
    }
    team->order(found->kind, order_argument, group, replace);
}

qrn::Vector3 PlayFieldDescription::area_position() const { return state_->area_position; }
void PlayFieldDescription::set_area_position(const qrn::Vector3& position) { state_->area_position = position; }
bool PlayFieldDescription::show_area() const { return state_->show_area; }
void PlayFieldDescription::set_show_area(bool show) { state_->show_area = show; }

bool is_group_handle(const std::string& text)
{
    return text.size() >= 2 && text[0] >= '0' && text[0] <= '5' && text[1] >= 'a' && text[1] <= 'z';
}
