#pragma once

#include <cstdint>

#include "Source/InGame/Object/weapons/ProjectileClasses.h"
#include "engine/math/vector3.h"

namespace ProjectileClasses {

// "spread": turns one shot into `multiplier` copies, each with a random
// direction between min_angle and max_angle around an axis that `redirect`
// chooses, and passes every copy to its sub-producers (every child element).
// The directions come from the program's 15-bit generator.
class SpreadProducer final : public ProjectileSubProducer {
public:
    enum class Redirect { None, Up, Target, Velocity, ReflectedVelocity };

    using ProjectileSubProducer::ProjectileSubProducer;
    // Most copies one shot becomes; a larger multiplier is refused.
    static constexpr std::uint32_t kMaxMultiplier = 64;

    // multiplier (1; 0 .. kMaxMultiplier), min_angle and max_angle in
    // degrees (0, stored in radians; -360 .. 360), redirect "none", "up", "target", "velocity" or
    // "reflected_velocity" (another text keeps the mode); every child is a
    // sub-producer.
    void load(const qrn::ZMLNode& element, DefinitionReader& reader) override;
    void produce(const ProjectileShot* shot, const ShotContext* context) override;

    // The axis of the copies for shot: by the redirect mode, unit length
    // except for "none" (the shot's direction as given); (0, 0, 0) where the
    // vector to normalise is shorter than 0.0001.
    qrn::Vector3 axis(const ProjectileShot& shot) const;

    std::uint32_t multiplier = 1;
    float min_angle = 0.0f;
    float max_angle = 0.0f;
    Redirect redirect = Redirect::None;
    SubProducers children;
};

}  // namespace ProjectileClasses
