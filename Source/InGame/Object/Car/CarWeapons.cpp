// The car's weapons: arming the racks by socket, the primary weapon and the
// five secondary slots, slot selection, the explosion and nitro.

#include <algorithm>
#include <cmath>

#include "Source/GameWorld/GameWorld.h"
#include "Source/GameWorld/PlayFieldDescription.h"
#include "Source/InGame/Core/EffectTransform.h"
#include "Source/InGame/Core/ProjectileProducer.h"
#include "Source/InGame/Core/ProjectileShot.h"
#include "Source/InGame/Object/Car/Car.h"
#include "Source/InGame/Object/Car/CarDrops.h"
#include "Source/InGame/Object/Car/CarState.h"
#include "Source/InGame/Object/effects/EffectManager.h"
#include "Source/InGame/Object/weapons/Gun.h"
#include "Source/InGame/Object/weapons/PickUpManager.h"
#include "Source/InGame/Object/weapons/WeaponRack.h"
#include "engine/scene/object3d.h"

namespace {

constexpr int kCarGibEffect = 5;  // the effect manager's fixed "car_gib"

void fire_rack(WeaponRack* rack, ObjectHandle target)
{
    if (Gun* gun = rack->current_gun()) {
        gun->set_target(target);
        gun->fire();
    }
}

// Whether a slot's first rack has a gun with shots; unlimited counts when allowed.
bool slot_can_fire(const std::vector<WeaponRack*>& slot, bool unlimited_counts)
{
    if (slot.empty()) return false;
    const Gun* gun = slot.front()->current_gun();
    if (!gun) return false;
    const std::int32_t shots = gun->shots_left();
    return shots > 0 || (unlimited_counts && shots == -1);
}

}  // namespace


void Car::set_target(ObjectHandle target)
{
    State& s = *state_;
    if (s.weapon_racks.empty()) return;
    s.target = target;
    if (s.primary_rack >= 0 && s.primary_rack < static_cast<int>(s.weapon_racks.size()))
        if (Gun* gun = s.weapon_racks[static_cast<std::size_t>(s.primary_rack)]->current_gun()) gun->set_target(target);
}

qrn::Vector3 Car::threat_vector(const qrn::Vector3& position, const qrn::Vector3& velocity, float radius) const
{
    qrn::Vector3 sum;
    for (const WeaponRack* rack : state_->weapon_racks) {
        const qrn::Vector3 t = rack->threat_vector(position, velocity, radius);
        sum = {sum.x + t.x, sum.y + t.y, sum.z + t.z};
    }
    return sum;
}

void Car::fire_primary()
{
    State& s = *state_;
    if (s.primary_rack < 0 || s.primary_rack >= static_cast<int>(s.weapon_racks.size())) return;
    WeaponRack* rack = s.weapon_racks[static_cast<std::size_t>(s.primary_rack)];
    // A car whose racks have no "primary" socket keeps index 0 on another rack.
    if (rack->name() != "primary") return;
    fire_rack(rack, s.target);
}

void Car::fire_front_group()
{
    State& s = *state_;
    for (std::size_t i = 0; i < s.weapon_racks.size(); ++i)
        if (static_cast<int>(i) != s.primary_rack && s.weapon_racks[i]->side() == 0) fire_rack(s.weapon_racks[i], s.target);
}

void Car::fire_secondary(int slot)
{
    State& s = *state_;
    if (slot >= State::kSlots) return fire_front_group();
    if (slot == -1) slot = current_slot;
    if (slot < 0 || slot >= State::kSlots) return;
    for (WeaponRack* rack : s.secondary_slots[static_cast<std::size_t>(slot)]) fire_rack(rack, s.target);
}

void Car::next_weapon_slot()
{
    int c = (current_slot + 1) % State::kSlots;
    for (int tries = 0; tries < State::kSlots; ++tries) {
        if (slot_can_fire(state_->secondary_slots[static_cast<std::size_t>(c)], true)) {
            current_slot = static_cast<std::int8_t>(c);
            return;
        }
        c = (c + 1) % State::kSlots;
    }
}

void Car::previous_weapon_slot()
{
    int c = (current_slot + State::kSlots - 1) % State::kSlots;
    for (int tries = 0; tries < State::kSlots; ++tries) {
        if (slot_can_fire(state_->secondary_slots[static_cast<std::size_t>(c)], true)) {
            current_slot = static_cast<std::int8_t>(c);
            return;
        }
        c = (c + State::kSlots - 1) % State::kSlots;
    }
}

void Car::select_weapon_slot(int slot)
{
    if (slot < 0 || slot >= State::kSlots) return;
    if (slot_can_fire(state_->secondary_slots[static_cast<std::size_t>(slot)], false))
        current_slot = static_cast<std::int8_t>(slot);
}

std::string Car::weapon_name(int slot) const
{
    const int s = slot >= 1 && slot < State::kSlots ? slot : current_slot;
    if (s < 0 || s >= State::kSlots) return {};
    const auto& racks = state_->secondary_slots[static_cast<std::size_t>(s)];
    if (racks.empty()) return {};
    const Gun* gun = racks.front()->current_gun();
    return gun ? gun->name() : std::string();
}

int Car::weapon_count(int slot) const
{
    const int s = slot >= 0 && slot < State::kSlots ? slot : current_slot;
    if (s < 0 || s >= State::kSlots) return 0;
    return static_cast<int>(state_->secondary_slots[static_cast<std::size_t>(s)].size());
}

void Car::set_weapons(const std::array<std::string, 6>& weapons)
{
    static constexpr const char* kSockets[6] = {"primary", "front_a", "front_b", "side_a", "side_b", "back_a"};
    State& s = *state_;
    for (auto& slot : s.secondary_slots) slot.clear();
    for (WeaponRack* rack : s.weapon_racks) {
        rack->clear_guns();
        const std::string socket = rack->name();
        for (std::size_t i = 0; i < 6; ++i)
            if (socket == kSockets[i] && !weapons[i].empty()) rack->add_gun(weapons[i]);
        if (rack->gun_count() < 1 || socket == "primary") continue;
        rack->next_gun();
        const Gun* current = rack->current_gun();
        const std::string name = current ? current->name() : std::string();
        // The first empty slot, or the first that holds the same weapon.
        for (auto& slot : s.secondary_slots) {
            const Gun* held = slot.empty() ? nullptr : slot.front()->current_gun();
            if (slot.empty() || (held && held->name() == name)) {
                slot.push_back(rack);
                break;
            }
        }
    }
    current_slot = 0;
}

void Car::explode()
{
    State& s = *state_;
    const qrn::Matrix m = s.chassis_object ? s.chassis_object->world_matrix() : qrn::Matrix();
    for (const SpawnPoint& spawn : s.gib_spawns) {
        if (!spawn.producer) continue;
        ProjectileShot shot;
        shot.position = m.transform_point(spawn.position);
        shot.direction = car_effects::turned(spawn.direction, m);
        shot.velocity = world_velocity;
        shot.target = kNoObject;
        spawn.producer->fire(&shot, nullptr);
    }
    PlayFieldDescription* field = s.game_world ? &s.game_world->playfield() : nullptr;
    if (EffectManager* effects = field ? field->effect_manager() : nullptr) {
        const EffectTransform at{position(), {}, {0.0f, 1.0f, 0.0f}};
        effects->spawn_effect(kCarGibEffect, &at, 0.0f);
    }
    PickUpManager* pickups = field ? field->pickup_manager() : nullptr;
    for (const std::int32_t type : s.pickup_types) {
        const float x = car_drop::offset();
        const float y = car_drop::offset();
        const float z = car_drop::offset();
        const qrn::Vector3 push = car_drop::push();
        const qrn::Vector3& p = position();
        const qrn::Vector3 at{p.x + x, p.y + y, p.z + z};
        if (pickups) pickups->spawn_pickup(type, true, &at, &world_velocity, &push, -1);
    }
}

void Car::add_nitro(int count) { nitro_count = std::max(0, std::min(nitro_count + count, nr_nitro)); }

bool Car::can_use_nitro() const
{
    const float now = state_->game_world ? state_->game_world->game_time() : 0.0f;
    return nitro_count >= 1 && now >= state_->nitro_start + state_->nitro_duration;
}

void Car::use_nitro()
{
    if (!can_use_nitro()) return;
    State& s = *state_;
    --nitro_count;
    s.nitro_start = s.game_world ? s.game_world->game_time() : 0.0f;
    EffectManager* effects = s.game_world ? s.game_world->playfield().effect_manager() : nullptr;
    if (!effects) return;
    const qrn::Matrix m = s.chassis_object ? s.chassis_object->world_matrix() : qrn::Matrix();
    for (const SpawnPoint& spawn : s.nitro_spawns) {
        const EffectTransform at{m.transform_point(spawn.position), world_velocity, car_effects::turned(spawn.direction, m)};
        effects->spawn_effect(spawn.effect, &at, 0.0f);
    }
}
