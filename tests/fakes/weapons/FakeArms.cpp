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

// ---- ProjectileManager and AmmoBox ----

ProjectileManager::ProjectileManager(GameWorld*) : state_(std::make_unique<State>()) {}
ProjectileManager::~ProjectileManager() = default;

void ProjectileManager::load(qrn::Archive&, bool enciphered) { state_->log.add("load", enciphered); }
void ProjectileManager::update() { state_->log.add("update"); }
void ProjectileManager::render(qrn::RenderDevice&) { state_->log.add("render"); }

void ProjectileManager::kill_all()
{
    state_->log.add("kill_all");
    ++state_->kill_all_calls;
}

ProjectileProducer* ProjectileManager::create_producer(const std::string& type, ObjectHandle owner)
{
    state_->log.add("create_producer", type, owner);
    if (std::find(state_->types.begin(), state_->types.end(), type) == state_->types.end()) return nullptr;
    state_->issued.push_back(std::make_unique<RecordingProducer>(type, owner));
    return state_->issued.back().get();
}

void ProjectileManager::release_producer(ProjectileProducer* producer)
{
    state_->log.add("release_producer", producer);
    if (producer == nullptr) return;
    auto& issued = state_->issued;
    const auto found =
        std::find_if(issued.begin(), issued.end(), [producer](const auto& p) { return p.get() == producer; });
    if (found == issued.end()) throw std::runtime_error("Cannot release mamagers not created on this manager");
    issued.erase(found);
}

AmmoBox* ProjectileManager::create_ammo_box()
{
    state_->log.add("create_ammo_box");
    auto box_state = std::make_unique<AmmoBox::State>();
    box_state->names = state_->ammo_types;
    box_state->counts.assign(state_->ammo_types.size(), 0);
    box_state->max = state_->ammo_max;
    box_state->max.resize(state_->ammo_types.size(), 0);
    return new AmmoBox(std::move(box_state));
}

std::string ProjectileManager::projectile_name(int index) const
{
    return index >= 0 && index < static_cast<int>(state_->types.size()) ? state_->types[static_cast<std::size_t>(index)]
                                                                        : std::string();
}

int ProjectileManager::find_projectile(const std::string& name) const
{
    const auto found = std::find(state_->types.begin(), state_->types.end(), name);
    return found == state_->types.end() ? -1 : static_cast<int>(found - state_->types.begin());
}

AmmoBox::AmmoBox(std::unique_ptr<State> state) : state_(std::move(state)) {}
AmmoBox::~AmmoBox() = default;
void AmmoBox::destroy(AmmoBox* box) { delete box; }
int AmmoBox::type_count() const { return static_cast<int>(state_->names.size()); }

int AmmoBox::type_index(const std::string& name) const
{
    const auto found = std::find(state_->names.begin(), state_->names.end(), name);
    return found == state_->names.end() ? -1 : static_cast<int>(found - state_->names.begin());
}

std::string AmmoBox::type_name(int index) const
{
    return index >= 0 && index < type_count() ? state_->names[static_cast<std::size_t>(index)] : std::string();
}

std::uint32_t AmmoBox::count(int index) const
{
    return index >= 0 && index < type_count() ? state_->counts[static_cast<std::size_t>(index)] : 0;
}

std::uint32_t AmmoBox::max(int index) const
{
    return index >= 0 && index < type_count() ? state_->max[static_cast<std::size_t>(index)] : 0;
}

void AmmoBox::set_ammo(int index, std::uint32_t units)
{
    if (index < 0 || index >= type_count()) return;
    state_->counts[static_cast<std::size_t>(index)] = std::min(units, max(index));
}

void AmmoBox::add_ammo(int index, std::int32_t amount)
{
    if (index < 0 || index >= type_count()) return;
    const std::int64_t sum = static_cast<std::int64_t>(count(index)) + amount;
    state_->counts[static_cast<std::size_t>(index)] =
        static_cast<std::uint32_t>(std::clamp<std::int64_t>(sum, 0, max(index)));
}

// ---- PickUpManager ----

PickUpManager::PickUpManager(GameWorld*) : state_(std::make_unique<State>())
{
    if (MessageRouter* router = MessageRouter::instance()) router->add_receiver(this);
}

PickUpManager::~PickUpManager()
{
    if (MessageRouter* router = MessageRouter::instance()) router->remove_receiver(this);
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
