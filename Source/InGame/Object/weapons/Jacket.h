#pragma once

#include <string>

#include "Source/InGame/Object/weapons/Weapon.h"
#include "engine/math/matrix.h"
#include "engine/math/vector3.h"

namespace qrn {
class RenderableObject3D;
}

// A spent cartridge case thrown out by a gun: it tumbles, falls under
// gravity, bounces on the terrain, comes to rest and vanishes 1.5 s after it
// started. It exists only with the case setting on and within 5000 units of
// the camera, and is lit by the terrain's light map under it. Lives in the
// weapon pool.
class Jacket final : public Weapon {
public:
    static constexpr float kLifeTime = 1.5f;
    static constexpr float kMaxCameraDistance = 5000.0f;
    static constexpr float kGravity = -980.0f;
    // A bounce slower than this is the case's last.
    static constexpr float kRestSpeed = 1000.0f;

    // The case model is "graphics\weapons\ammo\<name>"; orientation's rotation
    // part turns it; velocity = direction * speed; spin holds the three angles
    // (radians) it turns by per frame.
    Jacket(std::string name, const qrn::Vector3& position, const qrn::Matrix& orientation,
           const qrn::Vector3& direction, const qrn::Vector3& spin, float speed);

    // Ends the case at once when the setting is off or the camera is more than
    // 5000 units away (or there is none); otherwise takes its model from the
    // pool. Throws qrn::AssertionException without a rendering environment.
    void init() override;
    // Ends the case after 1.5 s; while it moves: tumbles, falls and bounces.
    void update() override;
    // Draws the model darkened by the terrain light under it. The object
    // manager's two lights are restored afterwards, also when the draw throws.
    void render(qrn::RenderDevice& device) override;

    const qrn::Vector3& position() const { return position_; }
    const qrn::Vector3& velocity() const { return velocity_; }
    bool moving() const { return moving_; }

private:
    qrn::Matrix orientation() const;

    std::string name_;
    qrn::RenderableObject3D* model_ = nullptr;  // shared, from the pool's cache
    // The rotation rows (the translation and fourth column carry nothing).
    qrn::Vector3 axes_[3];
    qrn::Vector3 position_;
    qrn::Vector3 velocity_;
    qrn::Vector3 spin_;
    float start_time_ = 0.0f;
    bool moving_ = false;
};

static_assert(fits_weapon_slot<Jacket>);
