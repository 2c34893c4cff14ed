#include "Source/InGame/Object/weapons/WeaponProducers.h"

#include <memory>

#include "Source/GameWorld/GameWorld.h"
#include "Source/GameWorld/PlayFieldDescription.h"
#include "Source/InGame/Core/EffectTransform.h"
#include "Source/InGame/Core/ProjectileShot.h"
#include "Source/InGame/Object/effects/EffectManager.h"
#include "Source/InGame/Object/weapons/Bullet.h"
#include "Source/InGame/Object/weapons/ProjectileManager.h"
#include "Source/InGame/Object/weapons/Rocket.h"
#include "Source/InGame/Object/weapons/WeaponPool.h"
#include "engine/io/zml_node.h"

namespace ProjectileClasses {

namespace {

template <class Kind>
void file_kind(const char* keyword)
{
    register_sub_producer(keyword,
                          [](ProjectileManager* manager, const qrn::ZMLNode&) { return std::make_unique<Kind>(manager); });
}

// Files the kinds in the keyword factory at program start.
[[maybe_unused]] const bool kFiled = [] {
    file_kind<BulletProducer>("vorka_bullet");
    file_kind<RocketProducer>("vorka_rocket");
    file_kind<EffectProducer>("effect");
    return true;
}();

}  // namespace

void PoolObjectProducer::load(const qrn::ZMLNode& element, DefinitionReader& reader)
{
    speed = reader.number(element, "speed", speed);
    damage = reader.number(element, "damage", damage);
}

template <class Make>
void PoolObjectProducer::start(const ProjectileShot* shot, const ShotContext* context, Make make)
{
    GameWorld* world = manager->world();
    WeaponPool* pool = world != nullptr ? world->playfield().weapon_pool() : nullptr;
    if (pool == nullptr || shot == nullptr || context == nullptr) return;
    // The pool's creation protocol: construct in the pool, shooter, world, init.
    Weapon* weapon = make(*pool);
    weapon->set_shooter(context->owner);
    weapon->world = world;
    weapon->init();
}

void BulletProducer::load(const qrn::ZMLNode& element, DefinitionReader& reader)
{
    PoolObjectProducer::load(element, reader);
    tracer_rate = reader.count(element, "tracer_rate", tracer_rate, 0, 1000000);
}

void BulletProducer::produce(const ProjectileShot* shot, const ShotContext* context)
{
    start(shot, context, [&](WeaponPool& pool) {
        const bool tracer = is_tracer_shot(tracer_rate, context->shot_number);
        return new (pool) Bullet(shot->position, shot->direction, tracer, "nothing", speed, damage);
    });
}

void RocketProducer::produce(const ProjectileShot* shot, const ShotContext* context)
{
    start(shot, context, [&](WeaponPool& pool) {
        return new (pool) Rocket(shot->position, shot->direction, shot->target, speed, damage);
    });
}

void EffectProducer::load(const qrn::ZMLNode& element, DefinitionReader& reader)
{
    GameWorld* world = manager->world();
    EffectManager* effects = world != nullptr ? world->playfield().effect_manager() : nullptr;
    effect_id = effects != nullptr && element.has_attribute("name") ? effects->find_effect(element.attribute("name")) : -1;
}

void EffectProducer::produce(const ProjectileShot* shot, const ShotContext*)
{
    if (effect_id < 0 || shot == nullptr) return;
    GameWorld* world = manager->world();
    EffectManager* effects = world != nullptr ? world->playfield().effect_manager() : nullptr;
    if (effects == nullptr) return;
    const EffectTransform transform{shot->position, shot->velocity, shot->direction};
    effects->spawn_effect(effect_id, &transform, 0.0f);
}

}  // namespace ProjectileClasses
