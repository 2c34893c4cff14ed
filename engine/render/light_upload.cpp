#include "engine/render/light_upload.h"

#include <stdexcept>

#include "engine/render/light.h"
#include "engine/render/light_indices.h"
#include "platform/d3d8/d3d8.h"

namespace qrn {

namespace {

// Point lights reach eight times their stored range.
constexpr float kRangeScale = 8.0f;
constexpr float kLinearAttenuation = 40.0f;

}  // namespace

d3d8::D3DLIGHT8 light_parameters(const Light& light)
{
    d3d8::D3DLIGHT8 parameters{};
    switch (light.type) {
        case Light::kPoint:
            parameters.Type = d3d8::D3DLIGHT_POINT;
            break;
        case Light::kDirectional:
            parameters.Type = d3d8::D3DLIGHT_DIRECTIONAL;
            break;
        default:
            throw std::runtime_error("LightType not supported");
    }
    parameters.Diffuse = {light.colour[0], light.colour[1], light.colour[2], 0.0f};
    parameters.Specular = {1.0f, 1.0f, 1.0f, 0.0f};
    parameters.Falloff = 1.0f;
    const Matrix& world = light.world_matrix();
    if (parameters.Type == d3d8::D3DLIGHT_POINT) {
        const Vector3 position = world.translation();
        parameters.Position = {position.x, position.y, position.z};
        parameters.Range = kRangeScale * light.range;
        parameters.Attenuation0 = 1.0f;
        parameters.Attenuation1 = kLinearAttenuation / (kRangeScale * light.range);
    } else {
        const Vector3 direction = -world.row(2);
        parameters.Direction = {direction.x, direction.y, direction.z};
    }
    return parameters;
}

std::uint32_t upload_light(Light& light, LightIndices& indices, d3d8::IDirect3DDevice8& device)
{
    const std::uint32_t index = indices.index_of(&light);
    const d3d8::D3DLIGHT8 parameters = light_parameters(light);
    device.SetLight(index, &parameters);
    light.clear_cache_flags(Light::kChanged);
    return index;
}

}  // namespace qrn
