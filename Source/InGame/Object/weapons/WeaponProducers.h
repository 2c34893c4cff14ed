#pragma once

#include <cstdint>

#include "Source/InGame/Object/weapons/ProjectileClasses.h"

// The producers that put bullets and rockets into the weapon pool and the one
// that starts an effect at the shot. They are filed in the keyword factory
// under "vorka_bullet", "vorka_rocket" and "effect" at program start.
namespace ProjectileClasses {

// The part shared by the producers that start an object in the weapon pool:
// its speed and damage.
class PoolObjectProducer : public ProjectileSubProducer {
public:
    using ProjectileSubProducer::ProjectileSubProducer;
    // speed (default 100), damage (0); unreadable values keep the default.
    void load(const qrn::ZMLNode& element, DefinitionReader& reader) override;

    float speed = 100.0f;
    float damage = 0.0f;

protected:
    // Makes an object in the pool of the manager's world with make(pool) and
    // starts it for the context's owner. Nothing without a world, a pool, a
    // shot or a context.
    template <class Make>
    void start(const ProjectileShot* shot, const ShotContext* context, Make make);
};

// "vorka_bullet": a Bullet in the pool from the shot's position and
// direction; every tracer_rate-th shot of a producer is a tracer (none for 0).
class BulletProducer final : public PoolObjectProducer {
public:
    using PoolObjectProducer::PoolObjectProducer;
    // As the shared part, and tracer_rate (default 1).
    void load(const qrn::ZMLNode& element, DefinitionReader& reader) override;
    void produce(const ProjectileShot* shot, const ShotContext* context) override;

    std::uint32_t tracer_rate = 1;
};

// "vorka_rocket": a Rocket in the pool from the shot's position, direction
// and target.
class RocketProducer final : public PoolObjectProducer {
public:
    using PoolObjectProducer::PoolObjectProducer;
    void produce(const ProjectileShot* shot, const ShotContext* context) override;
};

// "effect": starts the effect named by `name` at the shot's position, with
// the shot's velocity and facing its direction. The name is looked up once,
// when the definitions are read; an unknown or missing one starts nothing.
class EffectProducer final : public ProjectileSubProducer {
public:
    using ProjectileSubProducer::ProjectileSubProducer;
    void load(const qrn::ZMLNode& element, DefinitionReader& reader) override;
    void produce(const ProjectileShot* shot, const ShotContext* context) override;

    int effect_id = -1;
};

}  // namespace ProjectileClasses
