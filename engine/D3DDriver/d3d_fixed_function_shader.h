#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "engine/D3DDriver/d3d_vertex_shader.h"

namespace qrn {

// Vertex processing by Direct3D's fixed-function transform and lighting, for
// a program of the instructions 23 "d3dff_transform", 24 "d3dff_light", 25
// "d3dff_emissive_vertex" and 26 "d3dff_cubic_reflection_worldspace". How
// often each appears sets what the processing does: transforms from the
// source or the identity, up to that many lights, emissive colour from the
// vertex, world-space cube reflection coordinates on stage 1.
class D3DFixedFunctionShader final : public D3DVertexShader {
public:
    // Counts the instructions; the lights are cut to what the device can
    // enable at once. Throws AssertionException for an instruction outside 23..26.
    D3DFixedFunctionShader(D3DRenderDevice& device, std::span<const std::int32_t> program);
    // Deletes its vertex shaders while the device has a Direct3D device.
    ~D3DFixedFunctionShader() override;

    // Keeps the channels fixed function reads, in fixed-function order; a
    // stream whose channels were dropped or reordered is marked repacked.
    d3d8::DWORD shader_for_streams(D3DRenderDevice& device, std::span<GeometryProducer* const> streams,
                                   StreamTable& table) override;
    // Throws AssertionException "tsp!=0" when the program transforms and the
    // source has no transform part; std::runtime_error "LightType not
    // supported" for a light of another type.
    void update_parameters(D3DRenderDevice& device, ShaderParameterSource& source) override;

    std::uint32_t transform_count() const { return transform_count_; }
    std::uint32_t light_count() const { return light_count_; }
    std::uint32_t emissive_count() const { return emissive_count_; }
    std::uint32_t reflection_count() const { return reflection_count_; }

private:
    D3DRenderDevice& device_;
    std::uint32_t transform_count_ = 0;
    std::uint32_t light_count_ = 0;
    std::uint32_t emissive_count_ = 0;
    std::uint32_t reflection_count_ = 0;
    // The device frame and the light list of the last light choice.
    std::int64_t last_frame_ = -1;
    const LightSet* last_lights_ = nullptr;
    DeclarationCache declarations_;
    // The declaration of the current draw, kept to keep its capacity.
    std::vector<d3d8::DWORD> declaration_;
};

}  // namespace qrn
