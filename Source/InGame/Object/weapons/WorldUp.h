#pragma once

#include "engine/math/vector3.h"

// The world's up direction (+y), as the weapons' objects and producers turn
// their models and effects.
inline constexpr qrn::Vector3 kWorldUp(0.0f, 1.0f, 0.0f);
