// The draw path of the OpenGL device: state application, program choice,
// uniform upload, vertex layout and the draw calls.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/d3d8/format_info.h"
#include "platform/d3d8/gl/gl_device.h"
#include "platform/d3d8/gl/shader_translator.h"

namespace d3d8::gl {

namespace {

float bits_float(DWORD bits)
{
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

GLenum compare_function(DWORD function)
{
    switch (function) {
        case D3DCMP_NEVER:
            return GL_NEVER;
        case D3DCMP_LESS:
            return GL_LESS;
        case D3DCMP_EQUAL:
            return GL_EQUAL;
        case D3DCMP_LESSEQUAL:
            return GL_LEQUAL;
        case D3DCMP_GREATER:
            return GL_GREATER;
        case D3DCMP_NOTEQUAL:
            return GL_NOTEQUAL;
        case D3DCMP_GREATEREQUAL:
            return GL_GEQUAL;
        default:
            return GL_ALWAYS;
    }
}

GLenum blend_factor(DWORD blend)
{
    switch (blend) {
        case D3DBLEND_ZERO:
            return GL_ZERO;
        case D3DBLEND_ONE:
            return GL_ONE;
        case D3DBLEND_SRCCOLOR:
            return GL_SRC_COLOR;
        case D3DBLEND_INVSRCCOLOR:
            return GL_ONE_MINUS_SRC_COLOR;
        case D3DBLEND_SRCALPHA:
            return GL_SRC_ALPHA;
        case D3DBLEND_INVSRCALPHA:
            return GL_ONE_MINUS_SRC_ALPHA;
        case D3DBLEND_DESTALPHA:
            return GL_DST_ALPHA;
        case D3DBLEND_INVDESTALPHA:
            return GL_ONE_MINUS_DST_ALPHA;
        case D3DBLEND_DESTCOLOR:
            return GL_DST_COLOR;
        case D3DBLEND_INVDESTCOLOR:
            return GL_ONE_MINUS_DST_COLOR;
        case D3DBLEND_SRCALPHASAT:
            return GL_SRC_ALPHA_SATURATE;
        default:
            return GL_ONE;
    }
}

GLenum blend_equation(DWORD op)
{
    switch (op) {
        case D3DBLENDOP_SUBTRACT:
            return GL_FUNC_SUBTRACT;
        case D3DBLENDOP_REVSUBTRACT:
            return GL_FUNC_REVERSE_SUBTRACT;
        case D3DBLENDOP_MIN:
            return GL_MIN;
        case D3DBLENDOP_MAX:
            return GL_MAX;
        default:
            return GL_FUNC_ADD;
    }
}

GLenum stencil_op(DWORD op)
{
    switch (op) {
        case D3DSTENCILOP_ZERO:
            return GL_ZERO;
        case D3DSTENCILOP_REPLACE:
            return GL_REPLACE;
        case D3DSTENCILOP_INCRSAT:
            return GL_INCR;
        case D3DSTENCILOP_DECRSAT:
            return GL_DECR;
        case D3DSTENCILOP_INVERT:
            return GL_INVERT;
        case D3DSTENCILOP_INCR:
            return GL_INCR_WRAP;
        case D3DSTENCILOP_DECR:
            return GL_DECR_WRAP;
        default:
            return GL_KEEP;
    }
}

GLint address_mode(DWORD mode)
{
    switch (mode) {
        case D3DTADDRESS_MIRROR:
            return GL_MIRRORED_REPEAT;
        case D3DTADDRESS_CLAMP:
            return GL_CLAMP_TO_EDGE;
        case D3DTADDRESS_BORDER:
            return GL_CLAMP_TO_BORDER;
        case D3DTADDRESS_MIRRORONCE:
            return GL_MIRROR_CLAMP_TO_EDGE;
        default:
            return GL_REPEAT;
    }
}

// Vertices drawn for `primitives` primitives of the type; 0 for an unknown type.
UINT vertices_for(D3DPRIMITIVETYPE type, UINT primitives)
{
    switch (type) {
        case D3DPT_POINTLIST:
            return primitives;
        case D3DPT_LINELIST:
            return primitives * 2;
        case D3DPT_LINESTRIP:
            return primitives + 1;
        case D3DPT_TRIANGLELIST:
            return primitives * 3;
        case D3DPT_TRIANGLESTRIP:
        case D3DPT_TRIANGLEFAN:
            return primitives + 2;
        default:
            return 0;
    }
}

GLenum primitive_mode(D3DPRIMITIVETYPE type)
{
    switch (type) {
        case D3DPT_POINTLIST:
            return GL_POINTS;
        case D3DPT_LINELIST:
            return GL_LINES;
        case D3DPT_LINESTRIP:
            return GL_LINE_STRIP;
        case D3DPT_TRIANGLELIST:
            return GL_TRIANGLES;
        case D3DPT_TRIANGLESTRIP:
            return GL_TRIANGLE_STRIP;
        default:
            return GL_TRIANGLE_FAN;
    }
}

struct AttributeFormat {
    GLint size;
    GLenum type;
    GLboolean normalized;
};

AttributeFormat attribute_format(D3DVSDT_TYPE type)
{
    switch (type) {
        case D3DVSDT_FLOAT1:
            return {1, GL_FLOAT, GL_FALSE};
        case D3DVSDT_FLOAT2:
            return {2, GL_FLOAT, GL_FALSE};
        case D3DVSDT_FLOAT3:
            return {3, GL_FLOAT, GL_FALSE};
        case D3DVSDT_FLOAT4:
            return {4, GL_FLOAT, GL_FALSE};
        case D3DVSDT_D3DCOLOR:
            return {GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE};
        case D3DVSDT_UBYTE4:
            return {4, GL_UNSIGNED_BYTE, GL_FALSE};
        case D3DVSDT_SHORT2:
            return {2, GL_SHORT, GL_FALSE};
        default:
            return {4, GL_SHORT, GL_FALSE};
    }
}

using Matrix = D3DMATRIX;

Matrix multiply(const Matrix& a, const Matrix& b)
{
    Matrix r{};
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k) sum += a.m[i][k] * b.m[k][j];
            r.m[i][j] = sum;
        }
    }
    return r;
}

// The matrix that takes normals along with `m` (row vectors): the inverse
// transpose of its upper 3x3, returned so that GLSL's mat3 * n computes n·M'.
void normal_matrix(const Matrix& m, float out[9])
{
    const float a = m.m[0][0], b = m.m[0][1], c = m.m[0][2];
    const float d = m.m[1][0], e = m.m[1][1], f = m.m[1][2];
    const float g = m.m[2][0], h = m.m[2][1], i = m.m[2][2];
    const float A = e * i - f * h, B = -(d * i - f * g), C = d * h - e * g;
    const float det = a * A + b * B + c * C;
    const float s = std::fabs(det) > 1e-30f ? 1.0f / det : 0.0f;
    // Cofactor matrix / det = inverse transpose; stored row-major as GLSL reads it (columns = rows).
    const float cof[9] = {
        A, B, C, -(b * i - c * h), a * i - c * g, -(a * h - b * g), b * f - c * e, -(a * f - c * d), a * e - b * d};
    for (int k = 0; k < 9; ++k) out[k] = cof[k] * s;
}

void colour4(const D3DCOLORVALUE& c, float out[4])
{
    out[0] = c.r;
    out[1] = c.g;
    out[2] = c.b;
    out[3] = c.a;
}

void argb4(DWORD argb, float out[4])
{
    out[0] = float((argb >> 16) & 0xFF) / 255.0f;
    out[1] = float((argb >> 8) & 0xFF) / 255.0f;
    out[2] = float(argb & 0xFF) / 255.0f;
    out[3] = float(argb >> 24) / 255.0f;
}

}  // namespace

namespace {

// Stores `value` in `shadow`; true when it differs from what was there.
bool changed(std::uint32_t& shadow, std::uint32_t value)
{
    if (shadow == value) return false;
    shadow = value;
    return true;
}

}  // namespace

void GlDevice::apply_render_states()
{
    const auto& rs = render_states_;
    if (dirty_ & kDirtyDepth) {
        const bool test = rs[D3DRS_ZENABLE] != 0;
        if (changed(gl_.depth_test, test)) test ? glEnable(GL_DEPTH_TEST) : glDisable(GL_DEPTH_TEST);
        if (test && changed(gl_.depth_function, compare_function(rs[D3DRS_ZFUNC]))) glDepthFunc(gl_.depth_function);
        if (changed(gl_.depth_mask, rs[D3DRS_ZWRITEENABLE] ? 1 : 0)) glDepthMask(GLboolean(gl_.depth_mask));
    }
    if (dirty_ & kDirtyBlend) {
        const bool blend = rs[D3DRS_ALPHABLENDENABLE] != 0;
        if (changed(gl_.blend, blend)) blend ? glEnable(GL_BLEND) : glDisable(GL_BLEND);
        if (blend) {
            GLenum source = blend_factor(rs[D3DRS_SRCBLEND]);
            GLenum destination = blend_factor(rs[D3DRS_DESTBLEND]);
            // The two "both" factors set the destination from the source.
            if (rs[D3DRS_SRCBLEND] == D3DBLEND_BOTHSRCALPHA) {
                source = GL_SRC_ALPHA;
                destination = GL_ONE_MINUS_SRC_ALPHA;
            } else if (rs[D3DRS_SRCBLEND] == D3DBLEND_BOTHINVSRCALPHA) {
                source = GL_ONE_MINUS_SRC_ALPHA;
                destination = GL_SRC_ALPHA;
            }
            const bool source_changed = changed(gl_.blend_source, source);
            if (changed(gl_.blend_destination, destination) || source_changed) glBlendFunc(source, destination);
            if (changed(gl_.blend_equation, blend_equation(rs[D3DRS_BLENDOP]))) glBlendEquation(gl_.blend_equation);
        }
        const DWORD mask = rs[D3DRS_COLORWRITEENABLE] & 0xF;
        if (changed(gl_.colour_mask, mask)) glColorMask(mask & 1, (mask >> 1) & 1, (mask >> 2) & 1, (mask >> 3) & 1);
    }
    if (dirty_ & kDirtyRaster) {
        // Rows are stored top-down, so a triangle clockwise on Direct3D's
        // screen is counter-clockwise in GL's window coordinates.
        switch (rs[D3DRS_CULLMODE]) {
            case D3DCULL_CW:
                glEnable(GL_CULL_FACE);
                glFrontFace(GL_CW);
                glCullFace(GL_BACK);  // back = counter-clockwise in GL = clockwise on screen
                break;
            case D3DCULL_CCW:
                glEnable(GL_CULL_FACE);
                glFrontFace(GL_CW);
                glCullFace(GL_FRONT);
                break;
            default:
                glDisable(GL_CULL_FACE);
                break;
        }
        const DWORD fill = rs[D3DRS_FILLMODE];
        glPolygonMode(GL_FRONT_AND_BACK,
                      fill == D3DFILL_POINT ? GL_POINT : (fill == D3DFILL_WIREFRAME ? GL_LINE : GL_FILL));
        if (rs[D3DRS_ZBIAS]) {
            glEnable(GL_POLYGON_OFFSET_FILL);
            glPolygonOffset(0.0f, -float(rs[D3DRS_ZBIAS]));
        } else {
            glDisable(GL_POLYGON_OFFSET_FILL);
        }
        glViewport(GLint(viewport_.X), GLint(viewport_.Y), GLsizei(viewport_.Width), GLsizei(viewport_.Height));
        glDepthRange(viewport_.MinZ, viewport_.MaxZ);
    }
    if (dirty_ & kDirtyStencil) {
        if (rs[D3DRS_STENCILENABLE]) {
            glEnable(GL_STENCIL_TEST);
            glStencilFunc(compare_function(rs[D3DRS_STENCILFUNC]), GLint(rs[D3DRS_STENCILREF]), rs[D3DRS_STENCILMASK]);
            glStencilOp(stencil_op(rs[D3DRS_STENCILFAIL]), stencil_op(rs[D3DRS_STENCILZFAIL]),
                        stencil_op(rs[D3DRS_STENCILPASS]));
            if (changed(gl_.stencil_mask, rs[D3DRS_STENCILWRITEMASK])) glStencilMask(gl_.stencil_mask);
        } else {
            glDisable(GL_STENCIL_TEST);
        }
    }
    dirty_ &= ~(kDirtyDepth | kDirtyBlend | kDirtyRaster | kDirtyStencil);
}

void GlDevice::apply_samplers()
{
    for (DWORD stage = 0; dirty_samplers_ && stage < kTextureStageCount; ++stage) {
        if (!(dirty_samplers_ & (1u << stage))) continue;
        const auto& ts = stage_states_[stage];
        const GLuint sampler = samplers_[stage];
        glSamplerParameteri(sampler, GL_TEXTURE_WRAP_S, address_mode(ts[D3DTSS_ADDRESSU]));
        glSamplerParameteri(sampler, GL_TEXTURE_WRAP_T, address_mode(ts[D3DTSS_ADDRESSV]));
        glSamplerParameteri(sampler, GL_TEXTURE_WRAP_R, address_mode(ts[D3DTSS_ADDRESSW]));
        const bool mag_linear = ts[D3DTSS_MAGFILTER] >= D3DTEXF_LINEAR;
        const bool min_linear = ts[D3DTSS_MINFILTER] >= D3DTEXF_LINEAR;
        glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, mag_linear ? GL_LINEAR : GL_NEAREST);
        GLint min_filter = min_linear ? GL_LINEAR : GL_NEAREST;
        if (ts[D3DTSS_MIPFILTER] == D3DTEXF_POINT) {
            min_filter = min_linear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
        } else if (ts[D3DTSS_MIPFILTER] >= D3DTEXF_LINEAR) {
            min_filter = min_linear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
        }
        glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, min_filter);
        glSamplerParameterf(sampler, GL_TEXTURE_MIN_LOD, float(ts[D3DTSS_MAXMIPLEVEL]));
        glSamplerParameterf(sampler, GL_TEXTURE_LOD_BIAS, bits_float(ts[D3DTSS_MIPMAPLODBIAS]));
        float border[4];
        argb4(ts[D3DTSS_BORDERCOLOR], border);
        glSamplerParameterfv(sampler, GL_TEXTURE_BORDER_COLOR, border);
    }
    dirty_samplers_ = 0;
}

GLuint GlDevice::vertex_shader_object(const VertexKey& key)
{
    auto found = ff_vertex_shaders_.find(key);
    if (found != ff_vertex_shaders_.end()) return found->second;
    std::string log;
    const GLuint shader = compile_shader(GL_VERTEX_SHADER, vertex_shader_source(key), log);
    if (!shader) std::fprintf(stderr, "Direct3D: fixed-function vertex shader failed:\n%s\n", log.c_str());
    ff_vertex_shaders_.emplace(key, shader);
    return shader;
}

GLuint GlDevice::fragment_shader_object(const FragmentKey& key)
{
    auto found = ff_fragment_shaders_.find(key);
    if (found != ff_fragment_shaders_.end()) return found->second;
    std::string log;
    const GLuint shader = compile_shader(GL_FRAGMENT_SHADER, fragment_shader_source(key), log);
    if (!shader) std::fprintf(stderr, "Direct3D: fixed-function fragment shader failed:\n%s\n", log.c_str());
    ff_fragment_shaders_.emplace(key, shader);
    return shader;
}

GLuint GlDevice::pixel_shader_object(PixelShader& shader, const std::array<TextureKind, kTextureStageCount>& kinds)
{
    std::array<TextureKind, shader::kPixelTextures> sampled{};
    std::uint32_t key = make_epilogue(render_states_.data(), false) << 8;
    for (std::uint32_t stage = 0; stage < shader::kPixelTextures; ++stage) {
        if (!(shader.sampled_stages & (1u << stage))) continue;
        sampled[stage] = kinds[stage];
        key |= std::uint32_t(kinds[stage]) << (2 * stage);
    }
    auto found = shader.variants.find(key);
    if (found != shader.variants.end()) return found->second;
    std::string log;
    const GLuint made = compile_shader(GL_FRAGMENT_SHADER, pixel_glsl(shader.program, sampled, key >> 8), log);
    if (!made) std::fprintf(stderr, "Direct3D: pixel shader translation failed:\n%s\n", log.c_str());
    shader.variants.emplace(key, made);
    return made;
}

GlProgram* GlDevice::program_for(GLuint vertex_shader, GLuint fragment_shader)
{
    if (!vertex_shader || !fragment_shader) return nullptr;
    const std::uint64_t key = std::uint64_t(vertex_shader) << 32 | fragment_shader;
    auto found = programs_.find(key);
    if (found != programs_.end()) return found->second.get();
    std::string log;
    std::unique_ptr<GlProgram> program = GlProgram::link(vertex_shader, fragment_shader, log);
    if (!program) std::fprintf(stderr, "Direct3D: program link failed:\n%s\n", log.c_str());
    GlProgram* made = program.get();
    if (made) bound_program_ = made->id();
    programs_.emplace(key, std::move(program));
    return made;
}

HRESULT GlDevice::choose_program()
{
    if (!(dirty_ & (kDirtyVertexKey | kDirtyFragmentKey)) && program_) return D3D_OK;
    FixedFunctionState state;
    state.render_states = render_states_.data();
    state.stage_states = stage_states_.data();
    for (DWORD stage = 0; stage < kTextureStageCount; ++stage) {
        const GlTextureStorage* storage = textures_[stage] ? texture_storage(textures_[stage]) : nullptr;
        state.textures[stage] =
            !storage ? TextureKind::none
                     : (storage->target() == GL_TEXTURE_CUBE_MAP ? TextureKind::cube : TextureKind::flat);
    }
    state.light_count = 0;
    for (DWORD index : enabled_lights_) {
        if (state.light_count == kMaxLights) break;
        state.light_types[state.light_count++] = lights_[index].light.Type;
    }
    const VertexShader& vertex = vertex_shaders_[vertex_shader_ / 2];
    state.input_mask = vertex.declaration.register_mask;
    state.texcoord_sizes = vertex.texcoord_sizes;

    GLuint fragment = 0;
    std::uint32_t stage_count = 0;
    if (pixel_shader_) {
        fragment = pixel_shader_object(pixel_shaders_[pixel_shader_ - 1], state.textures);
        stage_count = shader::kPixelTextures;  // a pixel shader reads texture coordinates 0 to 3
    } else {
        const FragmentKey fragment_key = make_fragment_key(state);
        fragment = fragment_shader_object(fragment_key);
        stage_count = fragment_key.stage_count;
    }
    GLuint vertex_object = vertex.program_shader;
    if (!vertex_object) vertex_object = vertex_shader_object(make_vertex_key(state, stage_count));
    program_ = program_for(vertex_object, fragment);
    dirty_ &= ~(kDirtyVertexKey | kDirtyFragmentKey);
    return program_ ? D3D_OK : D3DERR_DRIVERINTERNALERROR;
}

void GlDevice::update_light_uniform_values()
{
    const D3DMATRIX& view = transforms_[0];
    active_light_count_ = 0;
    for (DWORD index : enabled_lights_) {
        if (active_light_count_ == kMaxLights) break;
        const D3DLIGHT8& light = lights_[index].light;
        const int i = active_light_count_++;
        const float p[3] = {light.Position.x, light.Position.y, light.Position.z};
        const float d[3] = {light.Direction.x, light.Direction.y, light.Direction.z};
        float position[3], direction[3];
        for (int c = 0; c < 3; ++c) {
            position[c] = p[0] * view.m[0][c] + p[1] * view.m[1][c] + p[2] * view.m[2][c] + view.m[3][c];
            direction[c] = d[0] * view.m[0][c] + d[1] * view.m[1][c] + d[2] * view.m[2][c];
        }
        const float length =
            std::sqrt(direction[0] * direction[0] + direction[1] * direction[1] + direction[2] * direction[2]);
        const float scale = length > 0.0f ? 1.0f / length : 0.0f;
        light_position_[i] = {position[0], position[1], position[2], 1.0f};
        light_direction_[i] = {direction[0] * scale, direction[1] * scale, direction[2] * scale, 0.0f};
        colour4(light.Diffuse, light_diffuse_[i].data());
        colour4(light.Specular, light_specular_[i].data());
        colour4(light.Ambient, light_ambient_[i].data());
        light_attenuation_[i] = {light.Attenuation0, light.Attenuation1, light.Attenuation2, light.Range};
        light_spot_[i] = {std::cos(light.Theta * 0.5f), std::cos(light.Phi * 0.5f), light.Falloff, 0.0f};
    }
    light_values_dirty_ = false;
    bump(kGroupLights);
}

void GlDevice::upload_uniforms(GlProgram& program)
{
    auto& seen = program.versions();
    auto stale = [&](UniformGroup group) {
        if (seen[group] == versions_[group]) return false;
        seen[group] = versions_[group];
        return true;
    };
    auto location = [&](Uniform uniform) { return program.location(uniform); };

    if (stale(kGroupTransform)) {
        const D3DMATRIX world_view = multiply(transforms_[2], transforms_[0]);
        if (location(kWorldView) >= 0) glUniformMatrix4fv(location(kWorldView), 1, GL_FALSE, &world_view.m[0][0]);
        if (location(kWorldViewProjection) >= 0) {
            const D3DMATRIX world_view_projection = multiply(world_view, transforms_[1]);
            glUniformMatrix4fv(location(kWorldViewProjection), 1, GL_FALSE, &world_view_projection.m[0][0]);
        }
        if (location(kNormalMatrix) >= 0) {
            float normals[9];
            normal_matrix(world_view, normals);
            glUniformMatrix3fv(location(kNormalMatrix), 1, GL_FALSE, normals);
        }
    }
    if (stale(kGroupViewport) && location(kPixelOffset) >= 0) {
        glUniform2f(location(kPixelOffset), 1.0f / float(viewport_.Width), 1.0f / float(viewport_.Height));
    }
    if (stale(kGroupTextureMatrices) && location(kTexMatrix) >= 0) {
        glUniformMatrix4fv(location(kTexMatrix), 8, GL_FALSE, &transforms_[3].m[0][0]);
    }
    if (stale(kGroupMaterial)) {
        float value[4];
        if (location(kMatDiffuse) >= 0) {
            colour4(material_.Diffuse, value);
            glUniform4fv(location(kMatDiffuse), 1, value);
            colour4(material_.Ambient, value);
            glUniform4fv(location(kMatAmbient), 1, value);
            colour4(material_.Specular, value);
            glUniform4fv(location(kMatSpecular), 1, value);
            colour4(material_.Emissive, value);
            glUniform4fv(location(kMatEmissive), 1, value);
            glUniform1f(location(kMatPower), material_.Power);
        }
        if (location(kAmbient) >= 0) {
            argb4(render_states_[D3DRS_AMBIENT], value);
            glUniform4fv(location(kAmbient), 1, value);
        }
    }
    if (light_values_dirty_) update_light_uniform_values();
    if (stale(kGroupLights) && location(kLightDiffuse) >= 0 && active_light_count_ > 0) {
        const GLsizei n = active_light_count_;
        glUniform4fv(location(kLightPosition), n, light_position_[0].data());
        glUniform4fv(location(kLightDirection), n, light_direction_[0].data());
        glUniform4fv(location(kLightDiffuse), n, light_diffuse_[0].data());
        glUniform4fv(location(kLightSpecular), n, light_specular_[0].data());
        glUniform4fv(location(kLightAmbient), n, light_ambient_[0].data());
        glUniform4fv(location(kLightAttenuation), n, light_attenuation_[0].data());
        glUniform4fv(location(kLightSpot), n, light_spot_[0].data());
    }
    if (stale(kGroupFog)) {
        if (location(kFog) >= 0) {
            glUniform4f(location(kFog), bits_float(render_states_[D3DRS_FOGSTART]),
                        bits_float(render_states_[D3DRS_FOGEND]), bits_float(render_states_[D3DRS_FOGDENSITY]), 0.0f);
        }
        if (location(kFogColor) >= 0) {
            float colour[4];
            argb4(render_states_[D3DRS_FOGCOLOR], colour);
            glUniform4fv(location(kFogColor), 1, colour);
        }
    }
    if (stale(kGroupFragment)) {
        if (location(kTFactor) >= 0) {
            float factor[4];
            argb4(render_states_[D3DRS_TEXTUREFACTOR], factor);
            glUniform4fv(location(kTFactor), 1, factor);
        }
        if (location(kAlphaRef) >= 0) glUniform1f(location(kAlphaRef), float(render_states_[D3DRS_ALPHAREF] & 0xFF));
    }
    if (stale(kGroupBumpEnv) && location(kBumpEnv) >= 0) {
        float matrices[kTextureStageCount * 4];
        for (DWORD stage = 0; stage < kTextureStageCount; ++stage) {
            const auto& ts = stage_states_[stage];
            matrices[stage * 4 + 0] = bits_float(ts[D3DTSS_BUMPENVMAT00]);
            matrices[stage * 4 + 1] = bits_float(ts[D3DTSS_BUMPENVMAT01]);
            matrices[stage * 4 + 2] = bits_float(ts[D3DTSS_BUMPENVMAT10]);
            matrices[stage * 4 + 3] = bits_float(ts[D3DTSS_BUMPENVMAT11]);
        }
        glUniform4fv(location(kBumpEnv), kTextureStageCount, matrices);
    }
    if (stale(kGroupVertexConstants) && location(kVertexConstants) >= 0) {
        glUniform4fv(location(kVertexConstants), GLsizei(caps_.MaxVertexShaderConst), vs_constants_.data());
    }
    if (stale(kGroupPixelConstants) && location(kPixelConstants) >= 0) {
        glUniform4fv(location(kPixelConstants), 8, ps_constants_.data());
    }
}

void GlDevice::bind_vertex_layout(UINT base_vertex)
{
    if (!(dirty_ & kDirtyLayout) && gl_.layout_base_vertex == base_vertex) return;
    const VertexDeclaration& declaration = vertex_shaders_[vertex_shader_ / 2].declaration;
    std::uint32_t enabled = 0;
    for (const VertexElement& element : declaration.elements) {
        const Stream& stream = streams_[element.stream];
        if (!stream.buffer) continue;
        const GLuint buffer = stream.buffer->buffer().id();
        if (gl_.array_buffer != buffer) {
            glBindBuffer(GL_ARRAY_BUFFER, buffer);
            gl_.array_buffer = buffer;
        }
        const AttributeFormat format = attribute_format(element.type);
        const std::size_t offset = std::size_t(base_vertex) * stream.stride + element.offset;
        glVertexAttribPointer(element.reg, format.size, format.type, format.normalized, GLsizei(stream.stride),
                              reinterpret_cast<const void*>(offset));
        enabled |= 1u << element.reg;
    }
    const std::uint32_t changed = enabled ^ gl_.enabled_attributes;
    for (GLuint reg = 0; reg < kMaxVertexRegisters; ++reg) {
        if (!(changed & (1u << reg))) continue;
        if (enabled & (1u << reg)) {
            glEnableVertexAttribArray(reg);
        } else {
            glDisableVertexAttribArray(reg);
        }
    }
    gl_.enabled_attributes = enabled;
    gl_.layout_base_vertex = base_vertex;
    dirty_ &= ~kDirtyLayout;
}

bool GlDevice::streams_hold(UINT first_vertex, UINT vertex_count) const
{
    // Every declared element of every vertex drawn lies inside its buffer.
    const VertexDeclaration& declaration = vertex_shaders_[vertex_shader_ / 2].declaration;
    for (const VertexElement& element : declaration.elements) {
        const Stream& stream = streams_[element.stream];
        if (!stream.buffer) return false;
        if (vertex_count == 0) continue;
        const std::uint64_t end = (std::uint64_t(first_vertex) + vertex_count - 1) * stream.stride + element.offset +
                                  element_size(element.type);
        if (end > stream.buffer->buffer().size()) return false;
    }
    return true;
}

HRESULT GlDevice::prepare_draw()
{
    if (vertex_shader_ == 0) return D3DERR_INVALIDCALL;
    make_current();
    if (render_target_dirty_) bind_render_target();
    apply_render_states();
    if (dirty_samplers_) apply_samplers();
    if (const HRESULT result = choose_program(); FAILED(result)) return result;
    if (bound_program_ != program_->id()) {
        glUseProgram(program_->id());
        bound_program_ = program_->id();
    }
    upload_uniforms(*program_);
    if (dirty_ & kDirtyTextures) {
        for (DWORD stage = 0; stage < kTextureStageCount; ++stage) {
            GlTextureStorage* storage = textures_[stage] ? texture_storage(textures_[stage]) : nullptr;
            const GLuint texture = storage ? storage->texture() : 0;
            const GLenum target = storage ? storage->target() : GL_TEXTURE_2D;
            if (gl_.textures[stage] == texture && gl_.targets[stage] == target) continue;
            glActiveTexture(GL_TEXTURE0 + stage);
            if (gl_.textures[stage] != 0 && gl_.targets[stage] != target && gl_.textures[stage] != ~0u) {
                glBindTexture(gl_.targets[stage], 0);
            }
            glBindTexture(target, texture);
            gl_.textures[stage] = texture;
            gl_.targets[stage] = target;
        }
        dirty_ &= ~kDirtyTextures;
    }
    return D3D_OK;
}

HRESULT GlDevice::DrawPrimitive(D3DPRIMITIVETYPE type, UINT start_vertex, UINT primitive_count)
{
    const UINT count = vertices_for(type, primitive_count);
    if (count == 0)
        return primitive_count == 0 && type >= D3DPT_POINTLIST && type <= D3DPT_TRIANGLEFAN ? D3D_OK
                                                                                            : D3DERR_INVALIDCALL;
    if (const HRESULT result = prepare_draw(); FAILED(result)) return result;
    if (!streams_hold(start_vertex, count)) return D3DERR_INVALIDCALL;
    bind_vertex_layout(0);
    glDrawArrays(primitive_mode(type), GLint(start_vertex), GLsizei(count));
    return D3D_OK;
}

HRESULT GlDevice::DrawIndexedPrimitive(D3DPRIMITIVETYPE type, UINT min_index, UINT vertex_count, UINT start_index,
                                       UINT primitive_count)
{
    const UINT count = vertices_for(type, primitive_count);
    if (count == 0)
        return primitive_count == 0 && type >= D3DPT_POINTLIST && type <= D3DPT_TRIANGLEFAN ? D3D_OK
                                                                                            : D3DERR_INVALIDCALL;
    if (!indices_) return D3DERR_INVALIDCALL;
    const UINT index_size = indices_->format() == D3DFMT_INDEX32 ? 4 : 2;
    if ((std::uint64_t(start_index) + count) * index_size > indices_->buffer().size()) return D3DERR_INVALIDCALL;
    if (const HRESULT result = prepare_draw(); FAILED(result)) return result;
    // The indices must stay within the range the caller declared; it must fit the streams.
    if (!streams_hold(base_vertex_index_ + min_index, vertex_count)) return D3DERR_INVALIDCALL;
    bind_vertex_layout(0);
    const GLuint elements = indices_->buffer().id();
    if (gl_.element_buffer != elements || (dirty_ & kDirtyIndices)) {
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, elements);
        gl_.element_buffer = elements;
        dirty_ &= ~kDirtyIndices;
    }
    glDrawElementsBaseVertex(
        primitive_mode(type), GLsizei(count), index_size == 4 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT,
        reinterpret_cast<const void*>(std::size_t(start_index) * index_size), GLint(base_vertex_index_));
    return D3D_OK;
}

HRESULT GlDevice::ValidateDevice(DWORD* passes)
{
    // The current state can be drawn when its program compiles and links.
    if (passes) *passes = 0;
    if (vertex_shader_ == 0) return D3DERR_INVALIDCALL;
    make_current();
    const HRESULT result = choose_program();
    if (FAILED(result)) return D3DERR_CONFLICTINGRENDERSTATE;
    if (passes) *passes = 1;
    return D3D_OK;
}

}  // namespace d3d8::gl
