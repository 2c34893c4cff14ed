#include "tests/fakes/weapons/FakeFortParts.h"

#include "Source/InGame/Core/Clan.h"

namespace {

bool clans_hostile(const Clan* own, const Target* other)
{
    const Clan* theirs = other != nullptr ? other->clan() : nullptr;
    return own == nullptr || own->is_enemy(theirs);
}

}  // namespace

FortCannon::FortCannon(GameWorld* world, const std::string& weapon, qrn::Object3D*, float life, float, float,
                       Clan* clan, qrn::Object3D*)
    : Target(life, world), state_(std::make_unique<State>())
{
    state_->name = weapon;
    state_->clan = clan;
}

FortCannon::~FortCannon() = default;
void FortCannon::die() { state_->log.add("die"); }
const qrn::Vector3* FortCannon::position() const { return &state_->position; }
const qrn::Matrix* FortCannon::transform() const { return &state_->transform; }
const qrn::Vector3* FortCannon::velocity() const { return &state_->velocity; }
float FortCannon::speed() const { return 0.0f; }
float FortCannon::radius() const { return state_->radius; }
Clan* FortCannon::clan() const { return state_->clan; }
bool FortCannon::is_hostile(Target* other) const { return clans_hostile(state_->clan, other); }
const std::string& FortCannon::name() const { return state_->name; }
void FortCannon::update() { state_->log.add("update"); }

FortHitBox::FortHitBox(GameWorld* world, const std::string&, qrn::Object3D*, float life, Clan* clan,
                       const std::string& name, qrn::Object3D*)
    : Target(life, world), state_(std::make_unique<State>())
{
    state_->name = name;
    state_->clan = clan;
}

FortHitBox::~FortHitBox() = default;
void FortHitBox::die() { state_->log.add("die"); }
const qrn::Vector3* FortHitBox::position() const { return &state_->position; }
const qrn::Matrix* FortHitBox::transform() const { return &state_->transform; }
const qrn::Vector3* FortHitBox::velocity() const { return &state_->velocity; }
float FortHitBox::speed() const { return 0.0f; }
float FortHitBox::radius() const { return state_->radius; }
Clan* FortHitBox::clan() const { return state_->clan; }
bool FortHitBox::is_hostile(Target* other) const { return clans_hostile(state_->clan, other); }
const std::string& FortHitBox::name() const { return state_->name; }
void FortCannon::setup(const std::string& projectile) { state_->log.add("setup", projectile); }
void FortHitBox::setup(const std::string& projectile) { state_->log.add("setup", projectile); }
