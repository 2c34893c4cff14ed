#pragma once

// GLSL 330 from decoded vs.1.1 and ps.1.x programs, talking through the same
// varyings and uniforms as the fixed-function shaders (fixed_function.h):
// vertex constants are uC[96], pixel constants uPC[8], textures uTex0..3.

#include <array>
#include <cstdint>
#include <string>

#include "platform/d3d8/gl/fixed_function.h"
#include "platform/d3d8/shader/shader_program.h"

namespace d3d8::gl {

// A vertex shader; `inputs`: the input registers the declaration provides
// (the others read as (0, 0, 0, 1)). Input register r is attribute r.
std::string vertex_glsl(const shader::Program& program, std::uint32_t inputs);

// The texture stages a pixel shader samples (bit per stage).
std::uint32_t sampled_stages(const shader::Program& program);

// A fragment shader with these texture kinds on its stages and this fog and
// alpha-test tail (fixed_function.h's epilogue bits).
std::string pixel_glsl(const shader::Program& program, const std::array<TextureKind, 4>& kinds, std::uint32_t epilogue);

}  // namespace d3d8::gl
