#include "Source/InGame/Core/Damageble.h"

#include <cmath>

#include "Source/InGame/Core/ClassIds.h"

namespace {

float clamped(float value, float max_health)
{
    if (value < 0.0f) return 0.0f;
    if (value > max_health) return max_health;
    return value;
}

}  // namespace

Damageble::Damageble(float health_value, float max_health_value)
    : health(health_value > max_health_value ? max_health_value : health_value), max_health(max_health_value)
{
}

bool Damageble::is_a(std::uint32_t id) const { return id == class_id::Damageble; }

// A NaN (from a package or a broken file) changes nothing: it would leave a
// health that no comparison ends.
void Damageble::set_health(float value)
{
    if (!std::isnan(value)) health = clamped(value, max_health);
}

void Damageble::add_health(float amount)
{
    if (!std::isnan(amount)) health = clamped(health + amount, max_health);
}
