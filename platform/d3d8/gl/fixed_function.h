#pragma once

// Fixed-function emulation: the states that shape the generated GLSL are
// packed into small keys, and each distinct key is turned into a vertex or
// fragment shader once (the device caches the programs by key).
//
// The stages talk through a fixed set of varyings that the translated shaders
// use too: vD0 and vD1 (diffuse and specular colour), vT0..vT7 (texture
// coordinates per stage) and vFog (fog factor, 1 = no fog).

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/d3d8/d3d8_types.h"

namespace d3d8::gl {

inline constexpr int kMaxLights = 8;

enum class TextureKind : std::uint8_t { none = 0, flat = 1, cube = 2 };

// Everything that changes the generated vertex shader.
struct VertexKey {
    std::uint32_t inputs = 0;                                // bit r: input register r is declared
    std::uint32_t texcoord_sizes = 0;                        // 3 bits per texture coordinate set: its component count
    std::uint32_t lighting = 0;                              // lighting switches and material sources
    std::uint32_t lights = 0;                                // count in bits 0-3, type of light i in bits 4+2i
    std::uint32_t fog = 0;                                   // fog mode (0 none, 1 exp, 2 exp2, 3 linear), range fog
    std::array<std::uint32_t, kTextureStageCount> stages{};  // per stage: set, generation, transform flags
    std::uint32_t stage_count = 0;                           // stages whose coordinates are produced

    bool operator==(const VertexKey&) const = default;
};

// Everything that changes the generated fragment shader for the stage combiners.
struct FragmentKey {
    std::array<std::uint64_t, kTextureStageCount> stages{};  // ops, arguments, texture kind, projection
    std::uint32_t stage_count = 0;                           // stages before the first disabled colour op
    std::uint32_t epilogue = 0;                              // specular add, fog, alpha test function

    bool operator==(const FragmentKey&) const = default;
};

// Bits of VertexKey::lighting.
inline constexpr std::uint32_t kLightingOn = 1u << 0;
inline constexpr std::uint32_t kSpecularOn = 1u << 1;
inline constexpr std::uint32_t kLocalViewer = 1u << 2;
inline constexpr std::uint32_t kNormalize = 1u << 3;
inline constexpr std::uint32_t kColorVertex = 1u << 4;
// Material sources (D3DMCS_*) of diffuse, specular, ambient, emissive at 8, 10, 12, 14.
inline constexpr int kMaterialSourceShift = 8;

// Bits of FragmentKey::epilogue.
inline constexpr std::uint32_t kEpilogueSpecular = 1u << 0;
inline constexpr std::uint32_t kEpilogueFog = 1u << 1;
// Alpha-test comparison (D3DCMP_*, 0 = off) in bits 4-7.

// The device state a key is read from.
struct FixedFunctionState {
    const DWORD* render_states;                               // kRenderStateCount values
    const std::array<DWORD, kStageStateCount>* stage_states;  // kTextureStageCount stages
    std::array<TextureKind, kTextureStageCount> textures{};   // bound texture kinds
    std::array<D3DLIGHTTYPE, kMaxLights> light_types{};       // the enabled lights, in order
    int light_count = 0;
    std::uint32_t input_mask = 0;      // declared input registers
    std::uint32_t texcoord_sizes = 0;  // as VertexKey::texcoord_sizes
};

FragmentKey make_fragment_key(const FixedFunctionState& state);
// `stage_count`: the coordinate sets the fragment stage reads.
VertexKey make_vertex_key(const FixedFunctionState& state, std::uint32_t stage_count);
// The fog and alpha-test tail of any fragment shader (shared with pixel shaders).
std::uint32_t make_epilogue(const DWORD* render_states, bool specular_add);

std::string vertex_shader_source(const VertexKey& key);
std::string fragment_shader_source(const FragmentKey& key);

// The declarations and the epilogue every generated fragment shader shares.
std::string fragment_prologue();
std::string fragment_epilogue(std::uint32_t epilogue);
// The clip-space conversion every vertex shader ends with: Direct3D's depth
// range and top-down rows, and the half-pixel offset of its pixel centres.
std::string vertex_position_output(const char* clip_position);

struct KeyHash {
    std::size_t operator()(const VertexKey& key) const;
    std::size_t operator()(const FragmentKey& key) const;
};

}  // namespace d3d8::gl
