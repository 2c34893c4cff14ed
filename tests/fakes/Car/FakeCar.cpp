#include "tests/fakes/Car/FakeCar.h"

#include <algorithm>

namespace fake_car {

CallLog& pre_loads()
{
    static CallLog calls;
    return calls;
}

}  // namespace fake_car

Car::Car(GameWorld*) : state_(std::make_unique<State>()) {}
Car::~Car() = default;

void Car::pre_load(GameWorld* world, const std::string& car_name)
{
    fake_car::pre_loads().add("pre_load", world, car_name);
}

bool Car::Load(CarController* driver, Landscape*, const std::string& car_name)
{
    state_->log.add("Load", driver, car_name);
    return true;
}

void Car::report_error(std::string_view) {}
void Car::report_warning(std::string_view) {}
void Car::substep_hook() {}
void Car::place_models() { state_->log.add("place_models"); }

void Car::step(float dt, float remaining)
{
    ++state_->steps;
    if (state_->on_step) state_->on_step(dt, remaining);
}

void Car::post_update() { ++state_->post_updates; }
void Car::render() { ++state_->renders; }
const qrn::Vector3& Car::position() const { return state_->position; }
const qrn::Matrix& Car::transform() const { return state_->transform; }
float Car::speed() const { return state_->speed; }
float Car::rpm() const { return state_->rpm; }

void Car::move_to(const qrn::Vector3& p, bool keep_vertical_only, bool drop_vertical)
{
    state_->log.add("move_to", p, keep_vertical_only, drop_vertical);
    state_->position = p;
}

void Car::set_position(const qrn::Vector3& p)
{
    state_->log.add("set_position", p);
    state_->position = p;
}

void Car::set_orientation(const qrn::Matrix& orientation)
{
    state_->log.add("set_orientation", orientation.row(2));
    state_->transform = orientation;
}

void Car::place_upright() { state_->log.add("place_upright"); }
void Car::flip_upright() { state_->log.add("flip_upright"); }
void Car::steer(float angle) { state_->log.add("steer", angle); }
void Car::steer_towards(const qrn::Vector3& point, float offset) { state_->log.add("steer_towards", point, offset); }
bool Car::front_wheels_airborne() const { return state_->front_airborne; }
void Car::set_target(ObjectHandle target) { state_->log.add("set_target", target); }
qrn::Vector3 Car::threat_vector(const qrn::Vector3&, const qrn::Vector3&, float) const { return state_->threat; }
void Car::set_engine_sound(int mode) { state_->log.add("set_engine_sound", mode); }
void Car::set_sound_enabled(bool on) { state_->sound_enabled = on; }
bool Car::sound_enabled() const { return state_->sound_enabled; }
void Car::get_state(std::array<double, 22>& out) const { out = state_->state; }
void Car::set_state(const std::array<double, 22>& values) { state_->state = values; }
void Car::fire_primary() { state_->log.add("fire_primary"); }
void Car::fire_secondary(int slot) { state_->log.add("fire_secondary", slot); }
void Car::fire_front_group() { state_->log.add("fire_front_group"); }
void Car::next_weapon_slot() { state_->log.add("next_weapon_slot"); }
void Car::previous_weapon_slot() { state_->log.add("previous_weapon_slot"); }
void Car::select_weapon_slot(int slot) { state_->log.add("select_weapon_slot", slot); }
void Car::explode() { state_->log.add("explode"); }
void Car::use_nitro() { state_->log.add("use_nitro"); }

void Car::apply_impulse(const qrn::Vector3& point, const qrn::Vector3& impulse)
{
    state_->log.add("apply_impulse", point, impulse);
}

void Car::add_nitro(int count)
{
    state_->log.add("add_nitro", count);
    nitro_count = std::clamp(nitro_count + count, 0, nr_nitro);
}

bool Car::can_use_nitro() const { return state_->nitro_ready; }
AmmoBox* Car::ammo_box() const { return state_->ammo_box; }
const std::vector<WeaponRack*>& Car::weapon_racks() const { return state_->racks; }
const std::array<std::vector<WeaponRack*>, 5>& Car::secondary_slots() const { return state_->slots; }
// Slots out of range mean the current slot, as for the real car.
std::string Car::weapon_name(int slot) const
{
    const int s = slot >= 1 && slot < 5 ? slot : current_slot;
    return s >= 0 && s < 5 ? state_->slot_weapon_names[static_cast<std::size_t>(s)] : std::string();
}

int Car::weapon_count(int slot) const
{
    const int s = slot >= 0 && slot < 5 ? slot : current_slot;
    return s >= 0 && s < 5 ? static_cast<int>(state_->slots[static_cast<std::size_t>(s)].size()) : 0;
}

void Car::set_weapons(const std::array<std::string, 6>& weapons)
{
    state_->log.add("set_weapons", weapons[0], weapons[1], weapons[2], weapons[3], weapons[4], weapons[5]);
}

const qrn::Vector3& Car::aim_offset() const { return state_->aim_offset; }
const qrn::Vector3& Car::vis_offset() const { return state_->vis_offset; }
float Car::radius() const { return state_->radius; }
float Car::max_steering_angle() const { return state_->max_steering_angle; }
qrn::Texture* Car::map_icon() const { return state_->map_icon; }
