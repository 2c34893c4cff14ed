#pragma once

#include <cstdint>

namespace qrn {

class Matrix;

// The shared standard answers of parameter parts, so that the many sources
// that answer alike share one definition. Those that read the rendering
// environment throw AssertionException while none exists.

// The shared identity matrix (for world transforms).
const Matrix* identity_transform();

// The current camera's view and projection matrices; the identity while the
// environment has no camera.
const Matrix* camera_view();
const Matrix* camera_projection();

std::uint32_t environment_fog_colour();
float environment_fog_density();
float environment_fog_start();
float environment_fog_end();
std::uint32_t environment_ambient();

// Whether the environment's fog switch is on.
bool environment_fog_enabled();

// A source's own fog part while the environment's fog is on, null otherwise.
template <class FogPart>
FogPart* fog_when_enabled(FogPart* own)
{
    return environment_fog_enabled() ? own : nullptr;
}

}  // namespace qrn
