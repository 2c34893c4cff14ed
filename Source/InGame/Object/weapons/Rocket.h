#pragma once

#include <memory>

#include "Source/InGame/Core/ObjectHandle.h"
#include "Source/InGame/Object/weapons/Weapon.h"
#include "Source/InGame/Object/weapons/WeaponPool.h"
#include "engine/math/vector3.h"

namespace qrn {
class MotionTrail;
class RenderableObject3D;
}  // namespace qrn

// A missile: the shared "rapier-missile" model with a smoke trail, flying
// straight at constant speed without gravity. In its first 0.25 s it turns
// towards its target while that is more than 250 units away. At its first hit
// it reports a hit on a target, starts the rocket-impact effect and leaves a
// crater; one that hits nothing ends after 25 s of game time. Lives in the
// weapon pool.
class Rocket final : public Weapon {
public:
    static constexpr int kTerrainImpact = 3;
    static constexpr int kObjectImpact = 4;
    static constexpr float kLifeTime = 25.0f;
    static constexpr float kHomingTime = 0.25f;
    static constexpr float kHomingMinDistance = 250.0f;
    // How far each homing frame turns from the flight direction to the aim.
    static constexpr float kTurnShare = 0.75f;

    // target may be kNoObject (no homing); direction should be unit length.
    Rocket(const qrn::Vector3& position, const qrn::Vector3& direction, ObjectHandle target, float speed,
           float damage);
    // Deletes the trail; the model stays in the pool's cache.
    ~Rocket() override;

    // Takes the model from the pool, notes the launch time, starts the trail.
    void init() override;
    // Ends the rocket after 25 s; otherwise homes, moves it one frame and
    // explodes it at the first hit. A frame without movement tests nothing.
    void update() override;
    // Draws the model facing the flight and extends the trail.
    void render(qrn::RenderDevice& device) override;

    const qrn::Vector3& position() const { return position_; }
    const qrn::Vector3& direction() const { return direction_; }
    const qrn::MotionTrail* trail() const { return trail_.get(); }

private:
    void home();
    void leave_crater(const qrn::Vector3& where);

    ObjectHandle target_;
    qrn::RenderableObject3D* model_ = nullptr;  // shared, from the pool's cache
    qrn::Vector3 previous_;
    qrn::Vector3 position_;
    qrn::Vector3 direction_;
    float speed_;
    float launch_time_ = 0.0f;
    float damage_;
    WeaponPool::PooledTrail trail_;  // lent by the map's pool
};

static_assert(fits_weapon_slot<Rocket>);
