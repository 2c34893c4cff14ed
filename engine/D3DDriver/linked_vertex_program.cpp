#include "engine/D3DDriver/linked_vertex_program.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "engine/D3DDriver/d3d_render_device.h"
#include "engine/D3DDriver/linker_binding.h"
#include "engine/core/exceptions.h"
#include "engine/math/matrix.h"
#include "engine/render/render_exceptions.h"
#include "engine/render/render_method.h"

namespace qrn {

namespace {

using Code = LinkedVertexProgram::ConstantCode;

// The constants a fragment reads, by instruction id.
std::span<const std::uint32_t> fragment_constants(std::int32_t instruction)
{
    static constexpr std::uint32_t kUnits[] = {Code::C_UNITS1};
    static constexpr std::uint32_t kProjection[] = {5, 6, 7, 8};
    static constexpr std::uint32_t kTextureSpace[] = {1, 2, 3, 5, 6, 7, 8};
    static constexpr std::uint32_t kLight[] = {Code::C_LIGHTPOS};
    static constexpr std::uint32_t kCamera[] = {Code::C_CAMERAPOS};
    switch (instruction) {
        case 13:  // position_clipspace_to_texcoord1
        case 21:  // scale_texcoord2_signed_to_unsigned
            return kUnits;
        case 15:  // xform_position_objspace_clipspace_4x4
            return kProjection;
        case 17:  // xform_texspacematrix_objspace_worldspace
            return kTextureSpace;
        case 18:  // make_lightdir_objspace
            return kLight;
        case 20:  // make_eyevector_worldspace
            return kCamera;
        default:
            return {};
    }
}

// The vertex component a fetch instruction reads, VC_NONE for the others.
VertexComponent fetched_component(std::int32_t instruction)
{
    static constexpr VertexComponent kFetched[] = {VC_POSITION, VC_NORMAL, VC_COLOR0, VC_TEXCOORD0, VC_S, VC_T};
    return instruction >= 0 && instruction < 6 ? kFetched[instruction] : VC_NONE;
}

}  // namespace

LinkedVertexProgram::LinkedVertexProgram(LinkerBinding& binding, std::span<const std::int32_t> program)
{
    // The linker takes the list without a terminator: its id 0 is a fragment.
    std::vector<int> fragments;
    fragments.reserve(program.size());
    for (const std::int32_t instruction : program) {
        if (instruction < 0 || instruction >= RenderMethod::kFixedFunctionBegin) throw CapabilityViolationException();
        fragments.push_back(binding.fragment_ids()[std::size_t(instruction)]);
    }
    linked_ = binding.linker().link(fragments);
    if (!linked_) throw CapabilityViolationException();
    write_listing();

    for (const std::int32_t instruction : program) {
        for (const std::uint32_t code : fragment_constants(instruction)) {
            constants_.push_back({code, instance_counts_[code], 0});
            if (code == C_LIGHTPOS) ++instance_counts_[code];
        }
    }
    const auto by_code_and_offset = [](const ConstantRecord& a, const ConstantRecord& b) {
        return a.code != b.code ? a.code < b.code : a.offset < b.offset;
    };
    std::sort(constants_.begin(), constants_.end(), by_code_and_offset);
    constants_.erase(std::unique(constants_.begin(), constants_.end()), constants_.end());
    for (ConstantRecord& record : constants_) {
        const auto slot = linked_->constant_slot(binding.constant_ids()[record.code], record.offset);
        if (!slot) {
            throw AssertionException(
                "0==linker->GetConstantSlot(cid_lut[_constants[i].id], _constants[i].offset, &_constants[i].slot)",
                __FILE__, __LINE__);
        }
        record.slot = *slot;
    }

    input_slots_.fill(-1);
    for (const std::int32_t instruction : program) {
        if (const VertexComponent component = fetched_component(instruction)) {
            input_slots_[component] = linked_->input_slot(binding.input_ids()[component - 1]);
        }
    }
}

void LinkedVertexProgram::write_listing() const
{
    const char* folder = std::getenv("CORVANE_SHADER_LISTING");
    if (!folder || !*folder) return;
    std::ofstream file(std::filesystem::path(folder) / "out_code.txt", std::ios::binary | std::ios::trunc);
    if (!file) return;
    const std::string& listing = linked_->listing();
    file.write(listing.data(), std::streamsize(listing.size()));
}

void LinkedVertexProgram::write_constants(D3DRenderDevice& device, const Matrix& world, const Matrix& view,
                                          const Matrix& projection, std::span<const Vector3> light_positions) const
{
    // Columns 0 to 2, and 3 when the shader reads it, of a matrix to the records from i.
    std::size_t i = 0;
    const auto write_columns = [&](const Matrix& m, std::uint32_t last_code) {
        const std::size_t columns = i + 3 < constants_.size() && constants_[i + 3].code == last_code ? 4 : 3;
        for (std::size_t k = 0; k < columns; ++k, ++i) {
            if (!(i < constants_.size())) throw AssertionException("i<_constants.size()", __FILE__, __LINE__);
            const float column[4] = {m.m[0][k], m.m[1][k], m.m[2][k], m.m[3][k]};
            device.set_vertex_shader_constant(constants_[i].slot, column);
        }
    };

    Matrix world_inverse = world;
    world_inverse.invert_rigid();
    while (i < constants_.size()) {
        const ConstantRecord& record = constants_[i];
        switch (record.code) {
            case C_UNITS1: {
                static constexpr float kUnits[4] = {0.0f, 0.25f, 0.5f, 1.0f};
                device.set_vertex_shader_constant(record.slot, kUnits);
                ++i;
                break;
            }
            case C_WORLDINV_0:
                write_columns(world_inverse, C_WORLDINV_3);
                break;
            case C_WORLDVIEWPROJECTION_0:
                write_columns(world * view * projection, C_WORLDVIEWPROJECTION_3);
                break;
            case C_LIGHTPOS: {
                float position[4] = {0.0f, 0.0f, 0.0f, 0.0f};
                if (record.offset < light_positions.size()) {
                    const Vector3 p = world_inverse.transform_point(light_positions[record.offset]);
                    position[0] = p.x;
                    position[1] = p.y;
                    position[2] = p.z;
                    position[3] = 1.0f;
                }
                device.set_vertex_shader_constant(record.slot, position);
                ++i;
                break;
            }
            case C_CAMERAPOS: {
                Matrix camera = view;
                camera.invert();
                const float position[4] = {camera.m[3][0], camera.m[3][1], camera.m[3][2], 1.0f};
                device.set_vertex_shader_constant(record.slot, position);
                ++i;
                break;
            }
            default:
                throw std::runtime_error("Unrecognized constant encountered during update_parameters.");
        }
    }
}

}  // namespace qrn
