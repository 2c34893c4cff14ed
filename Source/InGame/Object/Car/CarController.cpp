#include "Source/InGame/Core/CarController.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>

#include "Source/GameWorld/GameWorld.h"
#include "Source/GameWorld/PlayFieldDescription.h"
#include "Source/InGame/Core/Clan.h"
#include "Source/InGame/Core/ClassIds.h"
#include "Source/InGame/Core/MessageRouter.h"
#include "Source/InGame/Core/Messages.h"
#include "Source/InGame/Interface/HUD.h"
#include "Source/InGame/Interface/Radar.h"
#include "Source/InGame/Interface/RadarObjects.h"
#include "Source/InGame/Object/Car/CarControllerState.h"
#include "Source/InGame/Object/Car/CarDrops.h"
#include "Source/InGame/Object/weapons/PickUpManager.h"
#include "Source/Landscape/Landscape.h"
#include "Source/Landscape/ObjectManager.h"
#include "Source/Multiplayer/Server.h"
#include "Source/Shell/context.h"
#include "engine/script/script.h"
#include "engine/script/script_context.h"
#include "engine/script/string_value.h"
#include "platform/win32/debug_output.h"


namespace {

constexpr float kFlipMinUp = 0.2f;       // third row's y below this: on the side or roof
constexpr float kFlipDelay = 2.0f;       // seconds tipped before the car is turned back
constexpr float kFlipMaxSpeed = 200.0f;  // a faster car is still sliding: leave it
constexpr float kTrackNear = 700.0f * 700.0f;
constexpr float kTrackFar = 3000.0f * 3000.0f;
constexpr float kTrackOffLine = 200.0f;
constexpr float kTrackStale = 20.0f;
constexpr float kLowest = -5000.0f;
constexpr float kHighest = 20000.0f;
constexpr std::int32_t kGibBoxKill = 2;  // the hit kind of a car leaving the playing field
constexpr float kHealthBarTimeout = 10.0f;

Radar* radar_of(GameWorld* world)
{
    HUD* hud = world ? world->playfield().hud() : nullptr;
    return hud ? hud->radar() : nullptr;
}

ObjectManager* objects_of(GameWorld* world) { return world ? world->playfield().object_manager() : nullptr; }

float now(GameWorld* world) { return world ? world->game_time() : 0.0f; }

// Calls the map script's function `name` with the two texts when the script defines it.
void call_script(GameWorld* world, const char* name, const std::string& a, const std::string& b)
{
    qrn::Script* script = world ? world->playfield().map_script() : nullptr;
    if (!script) return;
    const qrn::ScopeHandle scope = script->context();
    if (!scope) return;
    qrn::ValueHandle function = scope->lookup(name, false);
    if (!function) return;
    qrn::ValueList arguments{qrn::String::create(a), qrn::String::create(b)};
    function->call(arguments, function);
}

}  // namespace

CarController::CarController(const qrn::FileArchiveLocator& locator, Landscape* landscape, const std::string& car_name,
                             const std::string& driver_name, std::int32_t kind_value, GameWorld* game_world,
                             float health_value, net::netIoInterface* net, std::uint32_t key)
    : Target(health_value, game_world),
      net_interface(net),
      net_key(key),
      kind(kind_value),
      driver_name_(driver_name),
      car_name_(car_name),
      locator_(&locator),
      landscape_(landscape),
      state_(std::make_unique<State>())
{
    State& s = *state_;
    s.blip = std::make_unique<BlipRadarObject>();
    s.distance = std::make_unique<DistanceMesureRadarObject>();
    s.health_bar = std::make_unique<HealthBarRadarObject>();
    s.info_text = std::make_unique<InfoTextRadarObject>();
    s.arrow = std::make_unique<ArrowRadarObject>();

    // On a failure the owned car unwinds with the driver, and with it the
    // objects it registered.
    s.car = std::make_unique<Car>(game_world);
    win32::OutputDebugStringA("Loading car " + car_name + "\n");
    if (!s.car->Load(this, landscape, car_name))
        throw std::runtime_error("Could not load the car \"" + car_name + "\"");
    aim_offset_local = s.car->aim_offset();
    vis_offset_local = s.car->vis_offset();
    for (TrackPoint& point : track_ring) point = TrackPoint{0.0f, 0.0f, -1.0f};

    if (Radar* radar = radar_of(game_world)) {
        radar->add_entry(this);
        radar->set_entry_color(this, Radar::Color{1.0f, 1.0f, 0.0f, 1.0f});
        radar->attach(this, s.blip.get());
        radar->attach(this, s.distance.get());
        radar->attach(this, s.health_bar.get());
        radar->attach(this, s.info_text.get());
        radar->attach(this, s.arrow.get());
        s.on_radar = true;
        if (qrn::Texture* icon = s.car->map_icon()) s.blip->set_texture(icon);
        s.distance->set_visible(false);
        s.info_text->set_visible(false);
        s.arrow->set_visible(false);
        s.health_bar->set_visible(true);
        s.health_bar->set_opacity(0.0f);
        const float r = s.car->radius();
        const float t = std::clamp((r - 100.0f) / (1250.0f - 100.0f), 0.0f, 1.0f);
        const float size = 0.02f + (0.08f - 0.02f) * t;
        s.blip->set_size(size, size);
    }

    // The pickups the driver's settings block gives it to drop.
    Context* context = Context::instance();
    PickUpManager* pickups = game_world ? game_world->playfield().pickup_manager() : nullptr;
    if (context && pickups) {
        const std::string list = context->settings().get_string(driver_name, "pickups");
        std::size_t begin = 0;
        while (begin <= list.size() && !list.empty()) {
            const std::size_t comma = std::min(list.find(',', begin), list.size());
            const std::string name = list.substr(begin, comma - begin);
            const int type = pickups->find_type(name);
            if (type >= 0) {
                carried_pickups.push_back(type);
                win32::OutputDebugStringA(name + "\n");
            }
            begin = comma + 1;
        }
    }
}

CarController::~CarController()
{
    State& s = *state_;
    s.car.reset();
    if (s.on_radar)
        if (Radar* radar = radar_of(world)) radar->remove_entry(this);
}

bool CarController::is_a(std::uint32_t id) const { return id == class_id::CarController || Target::is_a(id); }

const qrn::Vector3* CarController::position() const { return &state_->car->position(); }
const qrn::Matrix* CarController::transform() const { return &state_->car->transform(); }
const qrn::Vector3* CarController::velocity() const { return &state_->car->world_velocity; }
float CarController::speed() const { return state_->car->speed(); }
float CarController::radius() const { return state_->car->radius(); }
Clan* CarController::clan() const { return clan_; }

bool CarController::is_hostile(Target* other) const
{
    if (clan_ == nullptr || other == nullptr || other->clan() == nullptr) return true;
    return clan_->is_enemy(other->clan());
}

std::int32_t CarController::order_word() const { return order_word_; }
const std::string& CarController::name() const { return driver_name_; }
Car* CarController::car() const { return state_->car.get(); }

void CarController::set_name(const std::string& name)
{
    driver_name_ = name;
    state_->info_text->set_text(name);
}

void CarController::set_clan(Clan* clan) { clan_ = clan; }

void CarController::set_weapons(const std::array<std::string, 6>& weapons)
{
    state_->car->set_weapons(weapons);
    if (is_a(class_id::InteractiveController))
        if (HUD* hud = world ? world->playfield().hud() : nullptr) hud->time_for_update();
}

void CarController::place_at(const qrn::Vector3& point)
{
    qrn::Vector3 at = point;
    if (landscape_) at.y = landscape_->height_at(point.x, point.z);
    state_->car->set_position(at);
    state_->car->place_upright();
}

void CarController::reset_track()
{
    const qrn::Vector3& p = state_->car->position();
    track_index = 0;
    for (TrackPoint& point : track_ring) {
        point.x = p.x;
        point.z = p.z;
    }
}

const CarController::TrackPoint* CarController::track_point(std::int32_t i) const
{
    return &track_ring[static_cast<std::size_t>(i & (kTrackPoints - 1))];
}

void CarController::set_target(ObjectHandle handle)
{
    target_handle = handle;
    state_->car->set_target(handle);
}

void CarController::show_hit()
{
    last_hit_time = now(world);
    if (auto_health_bar && !health_bar_shown) {
        state_->health_bar->fade_in(0.1f);
        health_bar_shown = true;
    }
}

void CarController::update()
{
    State& s = *state_;
    Car& car = *s.car;
    const float t = now(world);

    // Flip recovery.
    if (car.transform().m[2][1] < kFlipMinUp) {
        if (t - last_upright_time > kFlipDelay) {
            if (car.speed() < kFlipMaxSpeed) car.flip_upright();
            last_upright_time = t;
        }
    } else {
        last_upright_time = t;
    }

    // The track ring: a new point when the car is far from the newest one, or
    // has left the line of the last segment.
    const qrn::Vector3 p = car.position();
    const TrackPoint& e = track_ring[static_cast<std::size_t>(track_index)];
    const float dx = p.x - e.x, dz = p.z - e.z;
    const float d2 = dx * dx + dz * dz;
    if (d2 > kTrackNear) {
        bool append = d2 > kTrackFar;
        if (!append) {
            const TrackPoint& f = track_ring[static_cast<std::size_t>((track_index - 1) & (kTrackPoints - 1))];
            float nx = f.z - e.z, nz = e.x - f.x;
            const float length = std::sqrt(nx * nx + nz * nz);
            if (length > 0.0f) {
                nx /= length;
                nz /= length;
            } else {
                nx = nz = 0.0f;
            }
            append = std::fabs(dx * nx + dz * nz) > kTrackOffLine;
        }
        if (append) {
            track_index = (track_index + 1) & (kTrackPoints - 1);
            track_ring[static_cast<std::size_t>(track_index)] = TrackPoint{p.x, p.z, t};
        }
    }
    for (TrackPoint& point : track_ring)
        if (t - point.time >= kTrackStale) point = TrackPoint{p.x, p.z, t};

    // Out of the world's height range: the car is destroyed.
    MessageRouter* router = MessageRouter::instance();
    if ((p.y < kLowest || p.y > kHighest) && router) router->send(DeathMessage(t, handle(), kNoObject, 0.0f, kGibBoxKill));

    // Area boxes entered and left.
    Server* server = Server::instance();
    if (ObjectManager* objects = objects_of(world)) {
        const std::vector<std::string> here = objects->areaboxes_at(p.x, p.y, p.z);
        for (const std::string& area : here) {
            if (std::find(current_areas.begin(), current_areas.end(), area) != current_areas.end()) continue;
            current_areas.push_back(area);
            call_script(world, "enter_area", driver_name_, area);
            if (server) server->callEnter(net_key, area);
            if (objects->areabox_flag(area) && router)
                router->send(DeathMessage(t, handle(), kNoObject, 0.0f, kGibBoxKill));
        }
        for (auto it = current_areas.begin(); it != current_areas.end();) {
            if (std::find(here.begin(), here.end(), *it) != here.end()) {
                ++it;
                continue;
            }
            call_script(world, "leave_area", driver_name_, *it);
            if (server) server->callLeave(net_key, *it);
            it = current_areas.erase(it);
        }
    }

    if (Radar* radar = radar_of(world)) radar->set_entry_position(this, *position());
    s.health_bar->set_health(max_health > 0.0f ? health / max_health : 0.0f);

    if (t - last_hit_time > kHealthBarTimeout && auto_health_bar && health_bar_shown) {
        s.health_bar->fade_out(1.0f);
        health_bar_shown = false;
    }
}

void CarController::update_radar()
{
    State& s = *state_;
    if (s.died) return;
    s.health_bar->set_health(max_health > 0.0f ? health / max_health : 0.0f);
    if (radar_faded) return;
    radar_faded = true;
    s.blip->fade_out(1.0f);
    s.distance->fade_out(1.0f);
    s.health_bar->fade_out(1.0f);
    s.info_text->fade_out(1.0f);
    s.arrow->fade_out(1.0f);
}

void CarController::die()
{
    State& s = *state_;
    if (s.died) return;
    s.died = true;
    Car& car = *s.car;
    car.explode();

    PickUpManager* pickups = world ? world->playfield().pickup_manager() : nullptr;
    for (const std::int32_t type : carried_pickups) {
        const qrn::Vector3& p = car.position();
        const float x = car_drop::offset();
        const float y = car_drop::offset();
        const float z = car_drop::offset();
        const qrn::Vector3 at{p.x + x, p.y + y, p.z + z};
        const qrn::Vector3 push = car_drop::push();
        if (pickups) pickups->spawn_pickup(type, true, &at, &car.world_velocity, &push, -1);
    }
    if (Server* server = Server::instance())
        for (const std::string& area : current_areas) server->callLeave(net_key, area);
}

void CarController::select_next_target()
{
    State& s = *state_;
    Car& car = *s.car;
    ObjectManager* objects = objects_of(world);
    ObjectHandle chosen = kNoObject;
    if (objects) {
        qrn::Matrix turn;
        turn.set_rotation(-std::numbers::pi_v<float> / 2.0f, 0.0f, 0.0f);
        qrn::Matrix frame = turn * car.transform();
        frame.m[0][3] = frame.m[1][3] = frame.m[2][3] = 0.0f;
        frame.m[3][3] = 1.0f;
        const int found = objects->find_target_in_cone(car.position(), frame, 0.3f, 1000000.0f, State::kConeTargets,
                                                       s.cone.data());
        bool passed_current = false;
        bool replaced = false;
        for (int i = 0; i < found && !replaced; ++i) {
            const ObjectHandle h = s.cone[static_cast<std::size_t>(i)];
            const Target* other = objects->object_from_handle(h);
            const bool enemy = other && clan_ && clan_->is_enemy(other->clan());
            if (enemy && chosen == kNoObject) chosen = h;
            if (h == target_handle && target_handle != kNoObject) {
                passed_current = true;
            } else if (enemy && passed_current) {
                chosen = h;
                replaced = true;
            }
        }
    }
    target_handle = chosen;
    car.set_target(target_handle);
}

BlipRadarObject* CarController::radar_blip() const { return state_->blip.get(); }
DistanceMesureRadarObject* CarController::radar_distance() const { return state_->distance.get(); }
HealthBarRadarObject* CarController::radar_health_bar() const { return state_->health_bar.get(); }
InfoTextRadarObject* CarController::radar_info_text() const { return state_->info_text.get(); }
ArrowRadarObject* CarController::radar_arrow() const { return state_->arrow.get(); }
