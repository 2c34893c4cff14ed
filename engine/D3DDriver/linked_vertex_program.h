#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "engine/math/vector3.h"
#include "engine/render/vertex_format.h"
#include "platform/vplink/linker.h"

namespace qrn {

class D3DRenderDevice;
class LinkerBinding;
class Matrix;

// A render-method program of linked-fragment instructions joined into one
// vs.1.1 vertex shader by the device's linker: the shader's function tokens,
// the constants it reads with the registers the linker gave them, and the
// input register of every vertex component it reads.
//
// Constants are numbered by code: 0 c_units1, 1 to 4 c_worldinv_0 to 3, 5 to 8
// c_worldviewprojection_0 to 3, 9 c_lightpos (one instance per
// "make_lightdir_objspace" of the program), 10 c_camerapos.
class LinkedVertexProgram {
public:
    enum ConstantCode : std::uint32_t {
        C_UNITS1 = 0,
        C_WORLDINV_0 = 1,
        C_WORLDINV_3 = 4,
        C_WORLDVIEWPROJECTION_0 = 5,
        C_WORLDVIEWPROJECTION_3 = 8,
        C_LIGHTPOS = 9,
        C_CAMERAPOS = 10,
    };

    // One constant the shader reads: its code, the instance of a per-use
    // constant (0 otherwise) and the register holding it.
    struct ConstantRecord {
        std::uint32_t code = 0;
        std::uint32_t offset = 0;
        std::uint32_t slot = 0;

        friend bool operator==(const ConstantRecord&, const ConstantRecord&) = default;
    };

    // Links the fragments of `program` (instruction ids 0 to 22) in program
    // order. When the environment variable CORVANE_SHADER_LISTING names a
    // folder, the linker's listing of the shader replaces the file
    // "out_code.txt" there (skipped when the file cannot be written).
    //
    // Throws CapabilityViolationException when the program holds another id
    // or the linker refuses it, and AssertionException when the linked shader
    // has no register for one of the constants its fragments read.
    LinkedVertexProgram(LinkerBinding& binding, std::span<const std::int32_t> program);

    LinkedVertexProgram(const LinkedVertexProgram&) = delete;
    LinkedVertexProgram& operator=(const LinkedVertexProgram&) = delete;

    const std::vector<std::uint32_t>& function_tokens() const { return linked_->tokens(); }
    // Sorted by code, then offset; no duplicates.
    const std::vector<ConstantRecord>& constants() const { return constants_; }
    // The input register of each vertex component, -1 where the shader reads none.
    const std::array<int, kVertexComponentCount>& input_slots() const { return input_slots_; }
    // The most lights the shader reads: its number of light positions.
    std::uint32_t light_position_count() const { return instance_counts_[C_LIGHTPOS]; }

    // Sends the value of every constant to the device's constant shadow for a
    // draw with these transforms (row vectors) and the world positions of the
    // lights chosen for it, best first; light positions beyond those given
    // read (0, 0, 0, 0). Throws std::runtime_error "Unrecognized constant
    // encountered during update_parameters." for a matrix column met without
    // its first column.
    void write_constants(D3DRenderDevice& device, const Matrix& world, const Matrix& view, const Matrix& projection,
                         std::span<const Vector3> light_positions) const;

private:
    void write_listing() const;

    std::unique_ptr<vplink::LinkedProgram> linked_;
    std::array<std::uint32_t, 11> instance_counts_{};
    std::vector<ConstantRecord> constants_;
    std::array<int, kVertexComponentCount> input_slots_;
};

}  // namespace qrn
