#pragma once

#include "engine/math/vector3.h"

// Where and how an effect starts: the nine floats every effect start passes.
// Impacts pass the surface normal as the direction; no effect reads the velocity.
struct EffectTransform {
    qrn::Vector3 position;
    qrn::Vector3 velocity;
    qrn::Vector3 direction;
};
