#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/d3d8/gl/gl_api.h"

namespace d3d8::gl {

// Uniforms the generated and translated shaders may declare.
enum Uniform : int {
    kWorldView,
    kWorldViewProjection,
    kNormalMatrix,
    kPixelOffset,
    kTexMatrix,
    kMatDiffuse,
    kMatAmbient,
    kMatSpecular,
    kMatEmissive,
    kMatPower,
    kAmbient,
    kLightPosition,
    kLightDirection,
    kLightDiffuse,
    kLightSpecular,
    kLightAmbient,
    kLightAttenuation,
    kLightSpot,
    kFog,
    kFogColor,
    kTFactor,
    kAlphaRef,
    kBumpEnv,
    kVertexConstants,
    kPixelConstants,
    kUniformCount
};

// Uniforms are uploaded by group, each when the device's version of the group
// differs from the one the program last received.
enum UniformGroup : int {
    kGroupTransform,
    kGroupViewport,
    kGroupTextureMatrices,
    kGroupMaterial,
    kGroupLights,
    kGroupFog,
    kGroupFragment,
    kGroupBumpEnv,
    kGroupVertexConstants,
    kGroupPixelConstants,
    kUniformGroupCount
};

class GlProgram {
public:
    // Links the two shader objects; null with the link log in `log` on failure.
    static std::unique_ptr<GlProgram> link(GLuint vertex_shader, GLuint fragment_shader, std::string& log);
    ~GlProgram();

    GLuint id() const { return id_; }
    GLint location(Uniform uniform) const { return locations_[uniform]; }
    std::array<std::uint32_t, kUniformGroupCount>& versions() { return versions_; }

private:
    GLuint id_ = 0;
    std::array<GLint, kUniformCount> locations_{};
    std::array<std::uint32_t, kUniformGroupCount> versions_{};
};

// Compiles one shader; 0 with the compile log in `log` on failure.
GLuint compile_shader(GLenum type, const std::string& source, std::string& log);

}  // namespace d3d8::gl
