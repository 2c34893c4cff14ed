#include "tests/fakes/Car/FakeCarController.h"

#include "Source/InGame/Core/Clan.h"
#include "Source/InGame/Object/Car/Car.h"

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
    state_->log.add("CarController", car_name, driver_name, kind_value, health_value, key);
    state_->car = std::make_unique<Car>(game_world);
}

CarController::~CarController() = default;

bool CarController::is_a(std::uint32_t id) const { return id == class_id::CarController || Target::is_a(id); }

void CarController::die()
{
    if (state_->died) return;
    state_->died = true;
    state_->log.add("die");
}

const qrn::Vector3* CarController::position() const { return &state_->position; }
const qrn::Matrix* CarController::transform() const { return &state_->transform; }
const qrn::Vector3* CarController::velocity() const { return &state_->velocity; }
float CarController::speed() const { return state_->speed; }
float CarController::radius() const { return state_->radius; }
Clan* CarController::clan() const { return clan_; }

bool CarController::is_hostile(Target* other) const
{
    if (clan_ == nullptr || other == nullptr || other->clan() == nullptr) return true;
    return clan_->is_enemy(other->clan());
}

void CarController::update() { ++state_->updates; }
void CarController::update_radar() { ++state_->radar_updates; }
std::int32_t CarController::order_word() const { return order_word_; }
const std::string& CarController::name() const { return driver_name_; }
Car* CarController::car() const { return state_->car.get(); }

void CarController::set_name(const std::string& name)
{
    state_->log.add("set_name", name);
    driver_name_ = name;
}

void CarController::set_clan(Clan* clan) { clan_ = clan; }

void CarController::set_weapons(const std::array<std::string, 6>& weapons)
{
    state_->log.add("set_weapons", weapons[0], weapons[1], weapons[2], weapons[3], weapons[4], weapons[5]);
}

void CarController::place_at(const qrn::Vector3& point)
{
    state_->log.add("place_at", point);
    state_->position = point;
}

void CarController::reset_track()
{
    track_index = 0;
    for (TrackPoint& point : track_ring) {
        point.x = state_->position.x;
        point.z = state_->position.z;
    }
}

const CarController::TrackPoint* CarController::track_point(std::int32_t i) const
{
    return &track_ring[static_cast<std::size_t>(i & (kTrackPoints - 1))];
}

void CarController::set_target(ObjectHandle handle)
{
    state_->log.add("set_target", handle);
    target_handle = handle;
}

void CarController::select_next_target() { state_->log.add("select_next_target"); }
void CarController::show_hit() { state_->log.add("show_hit"); }

BlipRadarObject* CarController::radar_blip() const { return state_->blip; }
DistanceMesureRadarObject* CarController::radar_distance() const { return state_->distance; }
HealthBarRadarObject* CarController::radar_health_bar() const { return state_->health_bar; }
InfoTextRadarObject* CarController::radar_info_text() const { return state_->info_text; }
ArrowRadarObject* CarController::radar_arrow() const { return state_->arrow; }
