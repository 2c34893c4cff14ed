#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "engine/D3DDriver/stream_table.h"
#include "engine/math/vector3.h"
#include "platform/d3d8/d3d8_types.h"

namespace d3d8 {
class IDirect3DDevice8;
}

namespace qrn {

class D3DRenderDevice;
class GeometryProducer;
class Light;
class LightSet;
class ShaderParameterSource;

// The vertex processing of one render-method program on one device: either
// Direct3D's fixed-function transform and lighting (D3DFixedFunctionShader) or
// a programmable vertex shader joined from linked fragments. The device makes
// one per distinct program at first use and keeps it (VertexProcessorCache),
// and calls it on every draw that uses the program.
class D3DVertexShader {
public:
    // A light chosen for the current draw and its score.
    struct SelectedLight {
        Light* light;
        float score;
    };

    virtual ~D3DVertexShader() = default;

    D3DVertexShader(const D3DVertexShader&) = delete;
    D3DVertexShader& operator=(const D3DVertexShader&) = delete;

    // Fills table.streams[i] for every stream i (at most StreamTable::kMaxStreams):
    // the layout this processing reads, the producer's vertex count and the
    // fixed_order and repacked flags the vertex buffers go by. Answers the
    // Direct3D vertex-shader handle to set for the draw, 0 when Direct3D
    // refused the declaration. Throws D3DCallFailedException for other refusals.
    virtual d3d8::DWORD shader_for_streams(D3DRenderDevice& device, std::span<GeometryProducer* const> streams,
                                           StreamTable& table) = 0;

    // Sets, through the device's caches, everything the processing needs for a
    // draw with `source`: transforms, lights and material, or constants.
    virtual void update_parameters(D3DRenderDevice& device, ShaderParameterSource& source) = 0;

    const std::vector<SelectedLight>& selected_lights() const { return selected_lights_; }
    const Vector3& object_position() const { return object_position_; }

protected:
    D3DVertexShader() = default;

    // Chooses up to `count` lights of `lights` for an object at object_position_:
    // each light scores (range - d) / (range - start) x (red + green + blue),
    // d its distance from the object; selected_lights_ becomes the `count`
    // best, best first. A later light displaces a kept one only with a
    // strictly higher score than the lowest kept. Allocates nothing once the
    // list has grown to `count`.
    void choose_lights(const LightSet& lights, std::size_t count);

    std::vector<SelectedLight> selected_lights_;
    // Where the object whose lights were chosen last stands, in world space.
    Vector3 object_position_{0.0f, 0.0f, 0.0f};
};

// Vertex-shader handles by declaration (token list), for one processor. The
// declarations of one processor are few, so a flat list is searched.
class DeclarationCache {
public:
    // The handle made for `declaration`, or 0.
    d3d8::DWORD find(std::span<const d3d8::DWORD> declaration) const;
    void add(std::span<const d3d8::DWORD> declaration, d3d8::DWORD handle);

    // Deletes every handle on `device` (when it is not null) and forgets them.
    void release(d3d8::IDirect3DDevice8* device);

private:
    struct Entry {
        std::size_t offset;
        std::size_t size;
        d3d8::DWORD handle;
    };
    std::vector<d3d8::DWORD> tokens_;
    std::vector<Entry> entries_;
};

// Fixed-function vertex layout tables, indexed by VertexComponent.
// The place of a component in fixed-function vertex order (position 1,
// weights 2, normal 3, point size 4, colours 5 and 6, texture coordinates 7 to
// 14); 0 for a component fixed function does not read.
std::uint32_t fixed_function_order(std::uint32_t component);
// The fixed-function input register of a component, -1 for none.
int fixed_function_register(std::uint32_t component);
// The declaration data type of a channel type (D3DVSDT_*), -1 for CT_NONE or an unknown type.
int declaration_type(std::uint32_t channel_type);

}  // namespace qrn
