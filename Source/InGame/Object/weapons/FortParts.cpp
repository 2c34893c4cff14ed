#include <cmath>

#include "Source/GameWorld/GameWorld.h"
#include "Source/GameWorld/PlayFieldDescription.h"
#include "Source/InGame/Core/Clan.h"
#include "Source/InGame/Core/ClassIds.h"
#include "Source/InGame/Core/ProjectileProducer.h"
#include "Source/InGame/Core/ProjectileShot.h"
#include "Source/InGame/Object/weapons/FortState.h"
#include "Source/InGame/Object/weapons/ProjectileManager.h"
#include "Source/Landscape/ObjectManager.h"
#include "Source/Landscape/WorldObjects.h"
#include "engine/render/renderable.h"

namespace {

// Burst rules of a turret: seconds of fire, the pause that must have passed
// before the next burst, and the least time between two sight tests.
constexpr float kBurstLength = 3.0f;
constexpr float kBurstPause = 0.2f;
constexpr float kSightInterval = 0.5f;
constexpr float kSearchInterval = 1.0f;
// The hit kind that makes projectiles damage a fort part.
constexpr std::int32_t kFortPartKind = 1;

ObjectManager* objects_of(GameWorld* world) { return world ? world->playfield().object_manager() : nullptr; }
ProjectileManager* projectiles_of(GameWorld* world)
{
    return world ? world->playfield().projectile_manager() : nullptr;
}

bool clans_hostile(const Clan* own, const Target* other)
{
    const Clan* theirs = other != nullptr ? other->clan() : nullptr;
    return own == nullptr || own->is_enemy(theirs);
}

float bounding_radius(const qrn::Object3D* object)
{
    const auto* solid = dynamic_cast<const CollisionObject3D*>(object);
    return solid != nullptr ? solid->bounding_radius() : 0.0f;
}

// Gives the old producer back without throwing and makes one of type.
ProjectileProducer* replace_producer(GameWorld* world, ProjectileProducer* old, const std::string& type)
{
    ProjectileManager* projectiles = projectiles_of(world);
    if (projectiles == nullptr) return nullptr;
    projectiles->release_producer_logged(old);
    return projectiles->create_producer(type, kNoObject);
}

void release_producer(GameWorld* world, ProjectileProducer*& producer) noexcept
{
    if (ProjectileManager* projectiles = projectiles_of(world)) projectiles->release_producer_logged(producer);
    producer = nullptr;
}

// One shot straight up from where the part stood.
void fire_death(ProjectileProducer* producer, const qrn::Vector3& at)
{
    if (producer == nullptr) return;
    ProjectileShot shot;
    shot.position = at;
    shot.direction = {0.0f, 1.0f, 0.0f};
    shot.target = kNoObject;
    producer->fire(&shot, nullptr);
}

void mark_fort_part(ObjectManager* objects, qrn::Object3D* object, ObjectHandle owner)
{
    if (objects == nullptr || object == nullptr) return;
    objects->set_object_kind(object, kFortPartKind);
    objects->set_object_owner(object, owner);
}

// Brings the world matrices of a placed subtree up to date.
void refresh_transforms(qrn::Object3D& node)
{
    node.update_world_transform();
    for (qrn::Object3D* child : node.children()) refresh_transforms(*child);
}

}  // namespace

// ---- FortCannon ----

FortCannon::FortCannon(GameWorld* world, const std::string& weapon, qrn::Object3D* node, float life, float range,
                       float aim_height, Clan* clan, qrn::Object3D* parent)
    : Target(life, world), state_(std::make_unique<State>())
{
    State& s = *state_;
    s.node.reset(node);
    s.weapon = weapon;
    s.range = range;
    s.clan = clan;
    s.parent = parent;
    s.last_search = world ? world->game_time() : 0.0f;

    s.root = std::make_unique<qrn::Object3D>(*node);
    node->set_local_orientation(qrn::Matrix::identity());
    node->set_position({});
    node->set_parent(s.root.get());
    if (parent != nullptr) s.root->set_parent(parent);

    s.tower = std::make_unique<Tower>(world, handle(), node, nullptr);
    s.tower->load(weapon, true);
    refresh_transforms(*s.root);
    // Listed only once nothing can throw any more, so a failed load leaves no listed node behind.
    ObjectManager* objects = objects_of(world);
    if (parent != nullptr && objects != nullptr) {
        objects->add_cannon_object(node);
        objects->add_cannon_object(s.root.get());
    }

    // Whole radians: the limits are cut toward zero before the wider one is taken.
    const GunProperties& p = s.tower->properties();
    s.cone = std::cos(std::max(std::fabs(std::trunc(p.base_minangle)), std::fabs(std::trunc(p.base_maxangle))));

    mark_fort_part(objects, s.tower->base_model(), handle());
    mark_fort_part(objects, s.tower->barrel_model(), handle());
    aim_offset_local.y = aim_height;
    vis_offset_local.y += radius();
}

FortCannon::~FortCannon()
{
    State& s = *state_;
    release_producer(world, s.death_producer);
    ObjectManager* objects = objects_of(world);
    if (s.parent != nullptr && objects != nullptr) {
        objects->remove_cannon_object(s.node.get());
        objects->remove_cannon_object(s.root.get());
    }
    s.tower.reset();
    s.node.reset();
    s.root.reset();
}

void FortCannon::setup(const std::string& projectile)
{
    state_->death_producer = replace_producer(world, state_->death_producer, projectile);
}

void FortCannon::die() { fire_death(state_->death_producer, state_->node->world_matrix().translation()); }

const qrn::Vector3* FortCannon::position() const
{
    const LODObject3D* barrel = state_->tower->barrel_model();
    state_->position = barrel != nullptr ? barrel->world_matrix().translation() : state_->root->world_matrix().translation();
    return &state_->position;
}

const qrn::Matrix* FortCannon::transform() const
{
    const LODObject3D* barrel = state_->tower->barrel_model();
    return barrel != nullptr ? &barrel->world_matrix() : &state_->root->world_matrix();
}

const qrn::Vector3* FortCannon::velocity() const { return &state_->still; }
float FortCannon::speed() const { return 0.0f; }
float FortCannon::radius() const { return bounding_radius(state_->tower->barrel_model()); }
Clan* FortCannon::clan() const { return state_->clan; }
bool FortCannon::is_hostile(Target* other) const { return clans_hostile(state_->clan, other); }
const std::string& FortCannon::name() const { return state_->weapon; }

void FortCannon::update()
{
    State& s = *state_;
    ObjectManager* objects = objects_of(world);
    if (objects == nullptr) return;
    const float now = world->game_time();
    const float reach_sq = s.range * s.range;
    const qrn::Vector3 here = *position();

    Target* target = objects->object_from_handle(s.target);
    const bool kept = target != nullptr && is_hostile(target) && target->position() != nullptr &&
                      (*target->position() - here).length_squared() <= reach_sq;
    if (!kept) {
        if (now < s.last_search + kSearchInterval) return;
        s.last_search = now;
        const int found = objects->find_enemy_in_cone(s.clan, here, *transform(), s.cone, s.range,
                                                      State::kMaxCandidates, s.candidates.data());
        if (found > 0) {
            // The first in the handle table's order, not the nearest.
            s.target = s.candidates[0];
            s.tower->set_target(s.target);
            target = objects->object_from_handle(s.target);
        } else {
            s.target = kNoObject;
            target = nullptr;
        }
    }

    s.tower->update();
    if (s.target == kNoObject) return;

    if (s.firing && now - s.fire_start > kBurstLength) {
        s.firing = false;
        s.pause_start = now;
    }
    if (s.firing) {
        s.tower->fire();
        return;
    }
    if (now - s.pause_start <= kBurstPause || target == nullptr || target->position() == nullptr) return;

    const bool in_reach = (*target->position() - here).length_squared() <= reach_sq;
    if (target->is_a(class_id::CarController)) {
        // A car must be in the barrel's line of fire: the cast has to reach its own body first.
        if (now - s.last_sight_check < kSightInterval) return;
        s.last_sight_check = now;
        if (!in_reach) return;
        qrn::Object3D* hit = nullptr;
        const float fraction =
            objects->ray_cast(&hit, nullptr, s.tower->fire_position(), s.tower->fire_direction(), s.range);
        if (fraction > 0.0f && hit != nullptr && hit->is_a(class_id::RigidObject3D) &&
            objects->object_owner(hit) == s.target) {
            s.fire_start = now;
            s.firing = true;
        }
    } else if (in_reach) {
        s.fire_start = now;
        s.firing = true;
    }
    if (s.firing) s.tower->fire();
}

// ---- FortHitBox ----

FortHitBox::FortHitBox(GameWorld* world, const std::string& model_name, qrn::Object3D* model, float life, Clan* clan,
                       const std::string& name, qrn::Object3D* dead_model)
    : Target(life, world), state_(std::make_unique<State>())
{
    State& s = *state_;
    s.model = model;
    s.dead_model = dead_model;
    s.model_name = model_name;
    s.name = name;
    s.clan = clan;
    mark_fort_part(objects_of(world), model, handle());
    // The cannon raises its offset, the hit box moves it forward along z.
    vis_offset_local.z += radius();
}

FortHitBox::~FortHitBox()
{
    State& s = *state_;
    release_producer(world, s.death_producer);
    // The wreck stays in the world.
    if (ObjectManager* objects = objects_of(world); objects != nullptr && s.model != nullptr)
        objects->unregister_object(s.model);
    s.model = nullptr;
}

void FortHitBox::setup(const std::string& projectile)
{
    state_->death_producer = replace_producer(world, state_->death_producer, projectile);
}

void FortHitBox::die()
{
    State& s = *state_;
    if (s.model != nullptr) fire_death(s.death_producer, s.model->world_matrix().translation());
    if (auto* wreck = dynamic_cast<qrn::Renderable*>(s.dead_model)) wreck->set_visible(true);
}

const qrn::Vector3* FortHitBox::position() const
{
    state_->position = state_->model != nullptr ? state_->model->world_matrix().translation() : qrn::Vector3{};
    return &state_->position;
}

const qrn::Matrix* FortHitBox::transform() const
{
    return state_->model != nullptr ? &state_->model->world_matrix() : &qrn::Matrix::identity();
}

const qrn::Vector3* FortHitBox::velocity() const { return &state_->still; }
float FortHitBox::speed() const { return 0.0f; }
float FortHitBox::radius() const { return bounding_radius(state_->model); }
Clan* FortHitBox::clan() const { return state_->clan; }
bool FortHitBox::is_hostile(Target* other) const { return clans_hostile(state_->clan, other); }
const std::string& FortHitBox::name() const { return state_->name; }
