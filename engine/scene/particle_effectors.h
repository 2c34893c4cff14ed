#pragma once

#include <cstdint>

#include "engine/math/matrix.h"
#include "engine/math/vector3.h"
#include "engine/scene/object3d.h"

namespace qrn {

// One simulated particle of a particle system's pool.
struct Particle {
    Vector3 position;  // world
    Vector3 velocity;  // world units per second
    float angle = 0;   // radians, handed to the billboard
    float spin = 0;    // radians per second
    float death_time = 0;  // application-clock seconds
    // The next free particle while this one is free.
    std::uint32_t next = 0;
};

// A scene node that acts on the particles of the systems that list it. The
// systems call accelerate, then collide, with the same particle as source and
// target; both do nothing here.
class ParticleEffector : public Object3D {
public:
    static constexpr std::uint32_t type_id = 0x57733559;

    bool is_a(std::uint32_t id) const override { return id == type_id || Object3D::is_a(id); }

    // Changes the target's velocity by a force acting for dt seconds.
    virtual void accelerate(const Particle& source, Particle& target, float dt);
    // Changes the target's velocity at a surface it reaches within dt seconds.
    virtual void collide(const Particle& source, Particle& target, float dt);
};

// Pulls particles along its local z axis (mode 0) or towards its position
// (any other mode), by strength units per second squared, weakened by
// e^(-decay x distance) when decay is not 0. Channels 2 (strength) and 3
// (decay) animate it. Record (after the scene-node part): strength, decay
// (floats), mode (u32).
class GravityEffector final : public ParticleEffector {
public:
    static constexpr std::uint32_t type_id = 0x17DE2BE6;

    bool is_a(std::uint32_t id) const override { return id == type_id || ParticleEffector::is_a(id); }
    std::uint32_t class_id() const override { return type_id; }
    void load(Archive& archive, ReferenceMap& references) override;
    void save(Archive& archive, ReferenceMap& references) const override;
    // The node's update, then strength and decay from their channels (a value
    // that is no finite number is ignored).
    void update_transforms() override;

    // A negative decay counts as (and is stored as) 0.
    void accelerate(const Particle& source, Particle& target, float dt) override;

    float strength = 0;
    float decay = 0;
    std::uint32_t mode = 0;
};

// A rectangle of width x height in its local x-y plane that particles bounce
// off (the normal velocity reversed and scaled by the elasticity, with a
// random part) or slide along (losing the friction's share of the tangential
// velocity). Channels 2 to 6 animate elasticity, friction, width, height and
// randomness. Record (after the scene-node part): those five floats.
class DeflectEffector final : public ParticleEffector {
public:
    static constexpr std::uint32_t type_id = 0x45B84303;

    bool is_a(std::uint32_t id) const override { return id == type_id || ParticleEffector::is_a(id); }
    std::uint32_t class_id() const override { return type_id; }
    void load(Archive& archive, ReferenceMap& references) override;
    void save(Archive& archive, ReferenceMap& references) const override;
    // The node's update, the channels, the inverse of the object-to-world
    // matrix, then the clamps: elasticity at least 0, friction and randomness 0..1.
    void update_transforms() override;

    // Draws one win32::rand value per bounce when the randomness is not 0.
    void collide(const Particle& source, Particle& target, float dt) override;

    const Matrix& inverse_matrix() const noexcept { return inverse_; }

    float elasticity = 0;
    float friction = 0;
    float width = 1;
    float height = 1;
    float randomness = 0;

private:
    Matrix inverse_;
};

// Reads float channel k into value when it has a float controller and the
// controller answers a finite number; otherwise value is left as it is.
void evaluate_finite(const Animatable& object, std::size_t k, float& value);

}  // namespace qrn
