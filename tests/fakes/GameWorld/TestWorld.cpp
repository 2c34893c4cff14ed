#include "tests/fakes/GameWorld/TestWorld.h"

#include <algorithm>
#include <utility>

#include "Source/InGame/Core/CarController.h"
#include "Source/InGame/Core/ClassIds.h"
#include "Source/Landscape/ObjectManager.h"

namespace {

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool same_ignoring_case(const std::string& a, const std::string& b)
{
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return upper(x) == upper(y); });
}

}  // namespace

// ---- GameWorld ----

GameWorld::GameWorld() : state_(std::make_unique<State>())
{
    state_->playfield = std::make_unique<PlayFieldDescription>(this);
}

GameWorld::~GameWorld()
{
    leave();
    // The drivers the play field deletes still reach it through playfield(),
    // as they do in the real world, where it is a member: keep the pointer
    // set while it is destroyed.
    delete state_->playfield.get();
    (void)state_->playfield.release();
}

bool GameWorld::is_a(std::uint32_t id) const { return id == class_id::GameWorld || World::is_a(id); }
std::uint32_t GameWorld::type_id() const { return class_id::GameWorld; }

void GameWorld::enter()
{
    state_->log.add("enter");
    state_->display_list = std::make_unique<DisplayList>();
    state_->game_time = 0.0f;
    start_clock();
}

void GameWorld::frame()
{
    state_->log.add("frame");
    state_->cinema_active = state_->cinema_requested;
    advance_clock();
    if (state_->display_list) state_->display_list->update();
}

void GameWorld::leave() { state_->display_list.reset(); }

void GameWorld::start_map(std::string name) { state_->log.add("start_map", name); }
float GameWorld::game_time() const { return state_->game_time; }
float GameWorld::frame_time() const { return state_->frame_time; }
PlayFieldDescription& GameWorld::playfield() { return *state_->playfield; }
std::string& GameWorld::map_name() { return state_->map_name; }
DisplayList* GameWorld::display_list() { return state_->display_list.get(); }
bool GameWorld::cinema_requested() const { return state_->cinema_requested; }
void GameWorld::set_cinema_requested(bool requested) { state_->cinema_requested = requested; }
bool GameWorld::cinema_active() const { return state_->cinema_active; }
TextConsole& GameWorld::message_console() { return *state_->console; }

void GameWorld::set_paused(bool pause)
{
    state_->log.add("set_paused", pause);
    state_->paused = pause;
}

bool GameWorld::paused() const { return state_->paused; }

void GameWorld::advance_clock()
{
    if (!state_->clock_running) return;
    state_->game_time += state_->clock_delta;
    state_->frame_time = state_->clock_delta;
}

void GameWorld::start_clock() { state_->clock_running = true; }

// ---- PlayFieldDescription ----

PlayFieldDescription::PlayFieldDescription(GameWorld* owner) : state_(std::make_unique<State>())
{
    State& s = *state_;
    s.owner = owner;
    const std::pair<const char*, std::int32_t> clans[] = {
        {"Hitech Clan", 2}, {"Bikers Clan", 3}, {"Freaks Clan", 1}, {"Military Clan", 4}, {"Black Raiders Clan", 5}};
    for (const auto& [name, id] : clans) {
        s.clans.push_back(std::make_unique<Clan>(name, id));
        s.clan_table[static_cast<std::size_t>(id - 1)] = s.clans.back().get();
    }
    const std::pair<const char*, int> teams[] = {{"Team hitech", 1},        {"Team bikers", 2},
                                                 {"Team freaks", 0},        {"Team military", 3},
                                                 {"Team Black Raiders", 4}, {"Team Interactive", 5}};
    const auto owner_word = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(owner));
    for (const auto& [name, index] : teams) {
        s.teams.push_back(std::make_unique<Team>(name, owner_word));
        s.team_table[static_cast<std::size_t>(index)] = s.teams.back().get();
    }
    s.map_script = std::make_unique<qrn::Script>();
}

PlayFieldDescription::~PlayFieldDescription()
{
    // Drivers go while their teams and the object manager still exist.
    for (CarController* car : state_->cars) delete car;
    state_->cars.clear();
    state_->object_manager.reset();
    state_->teams.clear();
}

void PlayFieldDescription::start(const std::string& map_name)
{
    state_->log.add("start", map_name);
    state_->map_name = map_name;
}

bool PlayFieldDescription::load_scene(const std::string& map_name)
{
    state_->log.add("load_scene", map_name);
    state_->map_name = map_name;
    return true;
}

std::string PlayFieldDescription::spawn_group(const std::string& group_name, const std::string& spawn_position)
{
    state_->log.add("spawn_group", group_name, spawn_position);
    return {};
}

void PlayFieldDescription::on_add_car(AddCarController& package) { state_->log.add("on_add_car", &package); }
void PlayFieldDescription::on_death(DeathMessage&) {}

GameWorld* PlayFieldDescription::owner() const { return state_->owner; }
ObjectManager* PlayFieldDescription::object_manager() { return state_->object_manager.get(); }
Landscape* PlayFieldDescription::landscape() { return state_->landscape; }
WeaponPool* PlayFieldDescription::weapon_pool() { return state_->weapon_pool; }
HUD* PlayFieldDescription::hud() { return state_->hud; }
ProjectileManager* PlayFieldDescription::projectile_manager() { return state_->projectile_manager; }
EffectManager* PlayFieldDescription::effect_manager() { return state_->effect_manager; }
PickUpManager* PlayFieldDescription::pickup_manager() { return state_->pickup_manager; }
GameCamera* PlayFieldDescription::game_camera() { return state_->game_camera; }
ObstacleMap* PlayFieldDescription::obstacle_map() { return state_->obstacle_map; }
WaypointGraph* PlayFieldDescription::waypoint_graph() { return state_->waypoint_graph; }
HUDTarget* PlayFieldDescription::target_marker() { return state_->target_marker; }
qrn::Script* PlayFieldDescription::map_script() { return state_->map_script.get(); }
const std::string& PlayFieldDescription::map_name() const { return state_->map_name; }

const std::vector<CarController*>& PlayFieldDescription::cars() const { return state_->cars; }

void PlayFieldDescription::add_car(std::unique_ptr<CarController> car)
{
    state_->log.add("add_car", car.get());
    if (car) state_->cars.push_back(car.release());
}

void PlayFieldDescription::delete_car(CarController* car)
{
    state_->log.add("delete_car", car);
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
    state_->log.add("set_allies", clan_words.size());
}

void PlayFieldDescription::clear_allies()
{
    for (const auto& clan : state_->clans) clan->clear_allies();
}

void PlayFieldDescription::order_group(const std::string& handle, const std::string& order_word,
                                       const std::string& argument, bool replace)
{
    state_->log.add("order_group", handle, order_word, argument, replace);
}

qrn::Vector3 PlayFieldDescription::area_position() const { return state_->area_position; }
void PlayFieldDescription::set_area_position(const qrn::Vector3& position) { state_->area_position = position; }
bool PlayFieldDescription::show_area() const { return state_->show_area; }
void PlayFieldDescription::set_show_area(bool show) { state_->show_area = show; }

bool is_group_handle(const std::string& text)
{
    return text.size() >= 2 && text[0] >= '0' && text[0] <= '5' && text[1] >= 'a' && text[1] <= 'z';
}

namespace test_world {

void install_object_manager(PlayFieldDescription& playfield, std::unique_ptr<ObjectManager> manager)
{
    state(playfield).object_manager = std::move(manager);
}

}  // namespace test_world
