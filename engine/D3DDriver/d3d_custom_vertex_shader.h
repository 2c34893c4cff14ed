#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "engine/D3DDriver/d3d_vertex_shader.h"
#include "engine/D3DDriver/linked_vertex_program.h"

namespace qrn {

class LinkerBinding;

// The vertex processing of a program of linked-fragment instructions: the
// device's linker joins the fragments into one vertex shader, made on the
// Direct3D device once per vertex layout it is drawn with. Each draw sends
// the shader's constants (transforms, camera, and the positions of the best
// lights for the object, as many as the program has light directions).
class D3DCustomVertexShader final : public D3DVertexShader {
public:
    // Links `program` with the device's linker (see LinkedVertexProgram, which
    // throws CapabilityViolationException for a program it cannot join).
    D3DCustomVertexShader(D3DRenderDevice& device, LinkerBinding& linker, std::span<const std::int32_t> program);
    // Deletes the vertex shaders made for it.
    ~D3DCustomVertexShader() override;

    // Every stream keeps its producer's layout (not repacked); fixed_order
    // tells whether that layout already runs in fixed-function order. Channels
    // the shader does not read are skipped in the declaration; a stream it
    // reads nothing of is left out. Answers 0 when Direct3D refuses the
    // declaration as an invalid call (or a channel has no declaration type),
    // throws D3DCallFailedException for any other refusal.
    d3d8::DWORD shader_for_streams(D3DRenderDevice& device, std::span<GeometryProducer* const> streams,
                                   StreamTable& table) override;

    // Chooses the lights when the source has a light part and sends every
    // constant. Throws AssertionException "tsp!=0" when the source has no
    // transform part.
    void update_parameters(D3DRenderDevice& device, ShaderParameterSource& source) override;

    const LinkedVertexProgram& linked() const { return linked_; }

private:
    D3DRenderDevice& device_;
    LinkedVertexProgram linked_;
    DeclarationCache declarations_;
    // Scratch of every draw, kept for its capacity.
    std::vector<d3d8::DWORD> declaration_;
    std::vector<Vector3> light_positions_;
};

}  // namespace qrn
