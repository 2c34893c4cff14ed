#include "Source/InGame/Object/weapons/WeaponRack.h"

#include <algorithm>
#include <memory>
#include <stdexcept>

#include "Source/GameWorld/GameWorld.h"
#include "Source/GameWorld/PlayFieldDescription.h"
#include "Source/InGame/Object/weapons/FixedCannon.h"
#include "Source/InGame/Object/weapons/GunProperties.h"
#include "Source/InGame/Object/weapons/Tower.h"
#include "Source/InGame/Object/weapons/WeaponRackState.h"
#include "Source/Landscape/ObjectManager.h"
#include "Source/Multiplayer/ConnectionManager.h"
#include "Source/Shell/data_file_index.h"
#include "engine/io/archive.h"

namespace {

constexpr float kSideCosine = 0.707106f;

ObjectManager* world_object_manager(GameWorld* world) { return world ? world->playfield().object_manager() : nullptr; }

// Mounts a gun of an accepted type while the rack has room; the first gun becomes current.
bool mount(WeaponRack& rack, WeaponRack::State& s, const std::string& weapon, const std::string& type)
{
    if (std::find(s.accepted.begin(), s.accepted.end(), type) == s.accepted.end()) return false;
    if (s.guns.size() >= s.sockets) return false;
    std::unique_ptr<MountedGun> gun;
    if (type == "tower")
        gun = std::make_unique<Tower>(s.world, s.owner, &s.node, s.ammo);
    else if (type == "fixed_cannon")
        gun = std::make_unique<FixedCannon>(s.world, s.owner, &s.node, s.ammo);
    else
        return false;
    gun->load(weapon, false);
    s.guns.push_back(std::move(gun));
    if (s.guns.size() == 1) rack.next_gun();
    return true;
}

}  // namespace

WeaponRack::WeaponRack(GameWorld* world, AmmoBox* ammo) : state_(std::make_unique<State>())
{
    state_->world = world;
    state_->ammo = ammo;
    state_->guns.reserve(4);
    if (ObjectManager* objects = world_object_manager(world)) objects->add_object(&state_->node);
}

WeaponRack::~WeaponRack()
{
    clear_guns();
    if (ObjectManager* objects = world_object_manager(state_->world)) objects->remove_object(&state_->node);
}

void WeaponRack::set_name(const std::string& name) { state_->name = name; }

std::string WeaponRack::name() const { return state_->name; }

void WeaponRack::attach_to(qrn::Object3D* node) { state_->node.set_parent(node); }

void WeaponRack::set_transform(const qrn::Matrix& transform)
{
    qrn::Matrix orientation = transform;
    orientation.set_translation({});
    state_->node.set_local_orientation(orientation);
    state_->node.set_position(transform.translation());

    const float a = transform.m[0][0];
    const float b = transform.m[0][1];
    const float length2 = a * a + b * b;
    const float c = length2 == 0.0f ? 1.0f : a / length2;
    const float s = length2 == 0.0f ? 0.0f : b / length2;
    int& side = state_->side;
    if (c >= kSideCosine) side = 0;
    if (c <= -kSideCosine) side = 3;
    if (s >= kSideCosine) side = 1;
    if (s <= -kSideCosine) side = 2;
}

void WeaponRack::set_owner(ObjectHandle owner) { state_->owner = owner; }

void WeaponRack::set_sockets(int count) { state_->sockets = static_cast<std::uint32_t>(std::max(count, 0)); }

int WeaponRack::side() const { return state_->side; }

void WeaponRack::add_weapon_name(const std::string& name) { state_->accepted.push_back(name); }

bool WeaponRack::add_gun(std::string weapon)
{
    State& s = *state_;
    std::string folder;
    if (network_client()) {
        // The folder must exist here too; only the file comes from the server.
        if (!DataFileIndex::find_file("graphics\\weapons", weapon, folder) || folder.empty()) return false;
        const std::unique_ptr<qrn::Archive> archive{
            ConnectionManager::instance()->requestArchive(folder + "properties.txt")};
        if (!archive) return false;
        const std::string type = read_network_gun_type(*archive);
        if (type.empty()) return false;
        return mount(*this, s, weapon, type);
    }
    folder = weapon_folder(weapon);
    std::unique_ptr<qrn::Archive> file = open_local_properties(folder + "properties.txt");
    if (!file) return false;
    const std::string type = read_local_gun_type(*file);
    file.reset();
    return mount(*this, s, weapon, type);
}

void WeaponRack::clear_guns()
{
    auto& guns = state_->guns;
    while (!guns.empty()) guns.pop_back();
}

void WeaponRack::next_gun()
{
    State& s = *state_;
    if (s.guns.empty()) {
        s.current = -1;
        return;
    }
    s.current = static_cast<int>((static_cast<unsigned>(s.current) + 1u) % static_cast<unsigned>(s.guns.size()));
}

int WeaponRack::gun_count() const { return static_cast<int>(state_->guns.size()); }

Gun* WeaponRack::current_gun() const
{
    const State& s = *state_;
    return s.current >= 0 && s.current < static_cast<int>(s.guns.size()) ? s.guns[s.current].get() : nullptr;
}

void WeaponRack::update()
{
    state_->node.update_transforms();
    for (auto& gun : state_->guns) gun->update();
}

qrn::Vector3 WeaponRack::threat_vector(const qrn::Vector3& position, const qrn::Vector3& velocity, float radius) const
{
    qrn::Vector3 sum;
    for (const auto& gun : state_->guns) sum += gun->threat_vector(position, velocity, radius);
    return sum;
}
