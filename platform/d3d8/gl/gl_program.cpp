#include "platform/d3d8/gl/gl_program.h"

#include <vector>

namespace d3d8::gl {

namespace {

const char* const kUniformNames[kUniformCount] = {
    "uWorldView",
    "uWorldViewProjection",
    "uNormalMatrix",
    "uPixelOffset",
    "uTexMatrix",
    "uMatDiffuse",
    "uMatAmbient",
    "uMatSpecular",
    "uMatEmissive",
    "uMatPower",
    "uAmbient",
    "uLightPosition",
    "uLightDirection",
    "uLightDiffuse",
    "uLightSpecular",
    "uLightAmbient",
    "uLightAttenuation",
    "uLightSpot",
    "uFog",
    "uFogColor",
    "uTFactor",
    "uAlphaRef",
    "uBumpEnv",
    "uC",
    "uPC",
};

std::string info_log(GLuint object, bool program)
{
    GLint length = 0;
    program ? glGetProgramiv(object, GL_INFO_LOG_LENGTH, &length) : glGetShaderiv(object, GL_INFO_LOG_LENGTH, &length);
    std::vector<char> text(std::size_t(length) + 1, '\0');
    program ? glGetProgramInfoLog(object, length, nullptr, text.data())
            : glGetShaderInfoLog(object, length, nullptr, text.data());
    return text.data();
}

}  // namespace

GLuint compile_shader(GLenum type, const std::string& source, std::string& log)
{
    const GLuint shader = glCreateShader(type);
    const char* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok != GL_TRUE) {
        log = info_log(shader, false);
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

std::unique_ptr<GlProgram> GlProgram::link(GLuint vertex_shader, GLuint fragment_shader, std::string& log)
{
    auto program = std::unique_ptr<GlProgram>(new GlProgram);
    program->id_ = glCreateProgram();
    glAttachShader(program->id_, vertex_shader);
    glAttachShader(program->id_, fragment_shader);
    glLinkProgram(program->id_);
    GLint ok = GL_FALSE;
    glGetProgramiv(program->id_, GL_LINK_STATUS, &ok);
    glDetachShader(program->id_, vertex_shader);
    glDetachShader(program->id_, fragment_shader);
    if (ok != GL_TRUE) {
        log = info_log(program->id_, true);
        return nullptr;
    }
    for (int u = 0; u < kUniformCount; ++u)
        program->locations_[u] = glGetUniformLocation(program->id_, kUniformNames[u]);
    // Samplers read the texture unit of their stage; uploads happen once here.
    glUseProgram(program->id_);
    for (int stage = 0; stage < 8; ++stage) {
        const std::string name = "uTex" + std::to_string(stage);
        const GLint location = glGetUniformLocation(program->id_, name.c_str());
        if (location >= 0) glUniform1i(location, stage);
    }
    // Version 0 is never current, so every group is uploaded at first use.
    program->versions_.fill(~0u);
    return program;
}

GlProgram::~GlProgram()
{
    if (id_) glDeleteProgram(id_);
}

}  // namespace d3d8::gl
