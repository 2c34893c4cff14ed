#include "engine/D3DDriver/d3d_vertex_shader.h"

#include <algorithm>

#include "engine/math/fast_sqrt.h"
#include "engine/render/light.h"
#include "platform/d3d8/d3d8.h"

namespace qrn {

void D3DVertexShader::choose_lights(const LightSet& lights, std::size_t count)
{
    selected_lights_.clear();
    if (count == 0) return;
    selected_lights_.reserve(count);
    for (Light* light : lights.lights) {
        if (!light) continue;
        const Vector3 offset = light->world_matrix().translation() - object_position_;
        const float distance = fast_sqrt(offset.length_squared());
        const float score = (light->range - distance) / (light->range - light->start) *
                            (light->colour[0] + light->colour[1] + light->colour[2]);
        if (selected_lights_.size() == count) {
            if (!(score > selected_lights_.back().score)) continue;
            selected_lights_.pop_back();
        }
        // Behind every kept light that scores at least as much.
        const auto place = std::find_if(selected_lights_.begin(), selected_lights_.end(),
                                        [score](const SelectedLight& kept) { return kept.score < score; });
        selected_lights_.insert(place, {light, score});
    }
}

d3d8::DWORD DeclarationCache::find(std::span<const d3d8::DWORD> declaration) const
{
    for (const Entry& entry : entries_) {
        if (entry.size == declaration.size() &&
            std::equal(declaration.begin(), declaration.end(), tokens_.begin() + std::ptrdiff_t(entry.offset))) {
            return entry.handle;
        }
    }
    return 0;
}

void DeclarationCache::add(std::span<const d3d8::DWORD> declaration, d3d8::DWORD handle)
{
    entries_.push_back({tokens_.size(), declaration.size(), handle});
    tokens_.insert(tokens_.end(), declaration.begin(), declaration.end());
}

void DeclarationCache::release(d3d8::IDirect3DDevice8* device)
{
    if (device) {
        for (const Entry& entry : entries_) device->DeleteVertexShader(entry.handle);
    }
    entries_.clear();
    tokens_.clear();
}

std::uint32_t fixed_function_order(std::uint32_t component)
{
    switch (component) {
        case VC_POSITION:
            return 1;
        case VC_BONEWEIGHTS1:
            return 2;
        case VC_NORMAL:
            return 3;
        case VC_POINTSIZE:
            return 4;
        case VC_COLOR0:
            return 5;
        case VC_COLOR1:
            return 6;
        default:
            if (component >= VC_TEXCOORD0 && component <= VC_TEXCOORD7) return 7 + (component - VC_TEXCOORD0);
            return 0;
    }
}

int fixed_function_register(std::uint32_t component)
{
    switch (component) {
        case VC_POSITION:
            return d3d8::D3DVSDE_POSITION;
        case VC_NORMAL:
            return d3d8::D3DVSDE_NORMAL;
        case VC_POSITION2:
            return d3d8::D3DVSDE_POSITION2;
        case VC_NORMAL2:
            return d3d8::D3DVSDE_NORMAL2;
        case VC_COLOR0:
            return d3d8::D3DVSDE_DIFFUSE;
        case VC_COLOR1:
            return d3d8::D3DVSDE_SPECULAR;
        case VC_BONEINDICES1:
            return d3d8::D3DVSDE_BLENDINDICES;
        case VC_BONEWEIGHTS1:
            return d3d8::D3DVSDE_BLENDWEIGHT;
        case VC_POINTSIZE:
            return d3d8::D3DVSDE_PSIZE;
        default:
            if (component >= VC_TEXCOORD0 && component <= VC_TEXCOORD7) {
                return int(d3d8::D3DVSDE_TEXCOORD0 + (component - VC_TEXCOORD0));
            }
            return -1;
    }
}

int declaration_type(std::uint32_t channel_type)
{
    switch (channel_type) {
        case CT_FLOAT1:
            return d3d8::D3DVSDT_FLOAT1;
        case CT_FLOAT2:
            return d3d8::D3DVSDT_FLOAT2;
        case CT_FLOAT3:
            return d3d8::D3DVSDT_FLOAT3;
        case CT_FLOAT4:
            return d3d8::D3DVSDT_FLOAT4;
        case CT_COLOR:
            return d3d8::D3DVSDT_D3DCOLOR;
        case CT_SHORT2:
            return d3d8::D3DVSDT_SHORT2;
        case CT_SHORT4:
            return d3d8::D3DVSDT_SHORT4;
        default:
            return -1;
    }
}

}  // namespace qrn
