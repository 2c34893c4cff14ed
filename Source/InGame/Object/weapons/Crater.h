#pragma once

#include "Source/InGame/Object/weapons/Weapon.h"
#include "engine/math/vector3.h"

// What a rocket explosion leaves in the ground. All its work happens in init:
// an explosion less than 250 units above the terrain (or below it) stamps the
// crater picture "boom0" into the terrain (not in a network game, where the
// terrain must stay the same in every program) and lowers the ground within
// 5000 units. The pool removes it at its next update. Lives in the weapon pool.
class Crater final : public Weapon {
public:
    static constexpr float kMaxHeight = 250.0f;
    static constexpr float kRadius = 5000.0f;

    explicit Crater(const qrn::Vector3& position) : position_(position) {}

    void init() override;
    // Ends the crater.
    void update() override { alive = false; }

private:
    qrn::Vector3 position_;
};

static_assert(fits_weapon_slot<Crater>);
