#include "tests/fakes/weapons/FakeArms.h"

#include <algorithm>

WeaponRack::WeaponRack(GameWorld*, AmmoBox*) : state_(std::make_unique<State>()) {}
WeaponRack::~WeaponRack() = default;
void WeaponRack::set_name(const std::string& name) { state_->name = name; }
std::string WeaponRack::name() const { return state_->name; }
void WeaponRack::attach_to(qrn::Object3D* node) { state_->log.add("attach_to", node); }
void WeaponRack::set_transform(const qrn::Matrix& transform)
{
    state_->log.add("set_transform", transform.translation());
}
void WeaponRack::set_owner(ObjectHandle owner) { state_->log.add("set_owner", owner); }
void WeaponRack::set_sockets(int count) { state_->log.add("set_sockets", count); }
void WeaponRack::add_weapon_name(const std::string& name) { state_->accepted.push_back(name); }

bool WeaponRack::add_gun(std::string weapon)
{
    state_->log.add("add_gun", weapon);
    if (std::find(state_->accepted.begin(), state_->accepted.end(), weapon) == state_->accepted.end()) return false;
    state_->guns.push_back(std::make_unique<RecordingGun>(std::move(weapon)));
    return true;
}

void WeaponRack::clear_guns() { state_->guns.clear(); }

void WeaponRack::next_gun()
{
    state_->log.add("next_gun");
    if (!state_->guns.empty()) state_->current = (state_->current + 1) % static_cast<int>(state_->guns.size());
}

int WeaponRack::gun_count() const { return static_cast<int>(state_->guns.size()); }
int WeaponRack::side() const { return state_->side; }

Gun* WeaponRack::current_gun() const
{
    return state_->current >= 0 && state_->current < gun_count()
               ? state_->guns[static_cast<std::size_t>(state_->current)].get()
               : nullptr;
}

void WeaponRack::update() { state_->log.add("update"); }

qrn::Vector3 WeaponRack::threat_vector(const qrn::Vector3&, const qrn::Vector3&, float) const { return {}; }
