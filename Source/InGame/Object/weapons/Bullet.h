#pragma once

#include <memory>
#include <string>

#include "Source/InGame/Object/weapons/Weapon.h"
#include "Source/InGame/Object/weapons/WeaponPool.h"
#include "engine/math/vector3.h"

namespace qrn {
class MotionTrail;
class RenderableObject3D;
}  // namespace qrn

// A fast shot of the machine guns: it flies straight at constant speed
// without gravity for at most 0.2 s of game time. Each frame it tests the
// piece of path flown against the world objects and the terrain; at its first
// hit it starts a ricochet effect, reports a hit on a target and ends. A
// tracer shows the shared model of its name and, with the motion-trail
// setting on, a light trail. Lives in the weapon pool.
class Bullet final : public Weapon {
public:
    // The ricochet effects of the map's effect manager.
    static constexpr int kTerrainRicochet = 0;
    static constexpr int kObjectRicochet = 1;
    static constexpr int kTargetRicochet = 2;
    static constexpr float kLifeTime = 0.2f;

    // direction should be unit length; the tracer model is "graphics\weapons\<model_name>".
    Bullet(const qrn::Vector3& position, const qrn::Vector3& direction, bool tracer, std::string model_name,
           float speed, float damage);
    // Deletes the trail; the model stays in the pool's cache.
    ~Bullet() override;

    // Takes the tracer model from the pool, notes the start time and makes
    // the trail of a tracer when the motion-trail setting is on.
    void init() override;
    // Ends a bullet older than 0.2 s or one that hit last frame; otherwise
    // moves it one frame and handles the first hit on the way. A frame
    // without movement tests nothing.
    void update() override;
    // A tracer draws its model and its trail.
    void render(qrn::RenderDevice& device) override;

    const qrn::Vector3& position() const { return position_; }
    const qrn::Vector3& direction() const { return direction_; }
    bool tracer() const { return tracer_; }
    bool finished() const { return finished_; }
    const qrn::MotionTrail* trail() const { return trail_.get(); }

private:
    std::string model_name_;
    qrn::RenderableObject3D* model_ = nullptr;  // shared, from the pool's cache
    qrn::Vector3 previous_;
    qrn::Vector3 position_;
    qrn::Vector3 direction_;
    float speed_;
    float start_time_ = 0.0f;
    float damage_;
    bool tracer_;
    bool finished_ = false;
    WeaponPool::PooledTrail trail_;  // lent by the map's pool
};

static_assert(fits_weapon_slot<Bullet>);
