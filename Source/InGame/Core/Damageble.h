#pragma once

#include <cstdint>

#include "engine/core/rtti.h"

// Health with a maximum, and the flags through which death and removal run:
// the rule book sets dead (and the removal timer or call_die), the game loop
// counts the timer down and runs die when call_die is still set.
class Damageble : public qrn::RTTI {
public:
    bool call_die = true;  // run die when the object is finally removed
    bool dead = false;     // its death or removal has been decided
    float health = 0.0f;   // at most max_health (the constructors and setters keep it there)
    float max_health = 0.0f;
    float removal_timer = 0.0f;  // seconds still to wait, once dead, before removal

    // Stores both; a health above max_health becomes max_health. A negative
    // health is kept as given.
    Damageble(float health, float max_health);
    ~Damageble() override = default;

    // Answers only Damageble's own id.
    bool is_a(std::uint32_t id) const override;
    // Destruction effects when the object is finally removed; nothing here.
    virtual void die() {}

    // health = value, then clamped to 0 .. max_health; a NaN value changes nothing.
    void set_health(float value);
    // health += amount (damage is a negative amount), then clamped to 0 ..
    // max_health; a NaN amount changes nothing, an infinite one ends at a bound.
    void add_health(float amount);
};
