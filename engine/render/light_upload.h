#pragma once

#include <cstdint>

#include "platform/d3d8/d3d8_types.h"

namespace d3d8 {
class IDirect3DDevice8;
}

namespace qrn {

class Light;
class LightIndices;

// The graphics light of a light: a point light at its world position with
// range 8 x range and linear attenuation 40 / (8 x range), or a directional
// light along the negated z axis of its world matrix; diffuse from its colour,
// white specular, falloff 1. Throws std::runtime_error "LightType not
// supported" for another type.
d3d8::D3DLIGHT8 light_parameters(const Light& light);

// Sends the light to the device under its index (handed out at its first
// upload), clears its changed flag and answers the index to enable.
std::uint32_t upload_light(Light& light, LightIndices& indices, d3d8::IDirect3DDevice8& device);

}  // namespace qrn
