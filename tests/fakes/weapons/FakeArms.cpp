#include "tests/fakes/weapons/FakeArms.h"

#include <algorithm>
#include <stdexcept>

#include "Source/InGame/Core/MessagePackage.h"
#include "Source/InGame/Core/MessageRouter.h"

// ---- Fort ----

Fort::Fort(GameWorld*) : state_(std::make_unique<State>()) {}
Fort::~Fort() = default;

void Fort::load(const std::string& folder, const std::string& name, const qrn::Matrix&, Clan* clan,
                qrn::Object3D* parent)
{
    state_->log.add("load", folder, name, clan, parent);
}

void Fort::update() { state_->log.add("update"); }

// ---- PickUpManager ----

PickUpManager::PickUpManager(GameWorld*) : state_(std::make_unique<State>())
{
    if (MessageRouter* router = MessageRouter::instance()) router->add_receiver(this);
    ++fake_arms::live_pickup_managers;
}

PickUpManager::~PickUpManager()
{
    if (MessageRouter* router = MessageRouter::instance()) router->remove_receiver(this);
    --fake_arms::live_pickup_managers;
}

void PickUpManager::clear() { state_->log.add("clear"); }
void PickUpManager::load(qrn::Archive&) { state_->log.add("load"); }
void PickUpManager::update() { state_->log.add("update"); }

int PickUpManager::find_type(const std::string& name) const
{
    const auto found = std::find(state_->types.begin(), state_->types.end(), name);
    return found == state_->types.end() ? -1 : static_cast<int>(found - state_->types.begin());
}

void PickUpManager::spawn_pickup(int type, bool dropped, const qrn::Vector3* position, const qrn::Vector3* velocity,
                                 const qrn::Vector3* push, std::int32_t spawn_point_id)
{
    const qrn::Vector3 zero;
    state_->log.add("spawn_pickup", type, dropped, position ? *position : zero, velocity ? *velocity : zero,
                    push ? *push : zero, spawn_point_id);
}

void PickUpManager::apply_pickup(Target* taker, std::int32_t pickup_id)
{
    state_->log.add("apply_pickup", taker, pickup_id);
}

void PickUpManager::send_all_pickups(MessagePackage& package)
{
    state_->log.add("send_all_pickups", state_->to_send.size());
    for (const SpawnPickUpMessage& message : state_->to_send) package.addMessage(message);
}

void PickUpManager::on_spawn_pickup(SpawnPickUpMessage& message)
{
    state_->log.add("on_spawn_pickup", message.type_index, message.pickup_id);
}

void PickUpManager::on_remove_pickup(RemovePickUpMessage& message)
{
    state_->log.add("on_remove_pickup", message.pickup_id);
}

// ---- WeaponRack ----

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

Gun* WeaponRack::current_gun() const
{
    return state_->current >= 0 && state_->current < gun_count()
               ? state_->guns[static_cast<std::size_t>(state_->current)].get()
               : nullptr;
}

void WeaponRack::update() { state_->log.add("update"); }

qrn::Vector3 WeaponRack::threat_vector(const qrn::Vector3&, const qrn::Vector3&, float) const { return {}; }
