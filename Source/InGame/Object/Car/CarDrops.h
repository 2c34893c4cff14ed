#pragma once

#include <cmath>

#include "engine/math/vector3.h"
#include "platform/win32/crt.h"

// Where a destroyed car throws the pickups it drops, from the game's 15-bit
// generator (the same draws for the car's own and its driver's pickups).
namespace car_drop {

// One offset component, about -500 to 500.
inline float offset() { return (2.0f * static_cast<float>(win32::rand()) / 32767.0f - 1.0f) * 500.0f; }

// A push of length 150, upward and to a random side (zero when degenerate).
inline qrn::Vector3 push()
{
    const float x = static_cast<float>(win32::rand() % 10000 - 5000);
    const float z = static_cast<float>(win32::rand() % 10000 - 5000);
    const qrn::Vector3 u{x, 2500.0f, z};
    const float length = std::sqrt(u.x * u.x + u.y * u.y + u.z * u.z);
    if (length < 0.0001f) return {};
    const float scale = 150.0f / length;
    return {u.x * scale, u.y * scale, u.z * scale};
}

}  // namespace car_drop
