#include "engine/D3DDriver/d3d_pixel_shaders.h"

#include <bit>
#include <stdexcept>

#include "engine/D3DDriver/d3d_render_device.h"
#include "engine/render/shader_parameter_source.h"

namespace qrn {

using namespace d3d8;

namespace {

// The programs. Register t<n> samples stage n at coordinate set n; v0 is the
// interpolated vertex colour.
constexpr const char* kWhiteProgram = "ps.1.0\ndef c0, 1.0, 1.0, 1.0, 1.0\nmov r0, c0\n";
constexpr const char* kGouraudProgram = "ps.1.0\nmov r0, v0\n";
constexpr const char* kGouraudDiffuseProgram = "ps.1.0\ntex t0\nmul r0, t0, v0\n";
constexpr const char* kSelfillumProgram = "ps.1.0\ntex t0\nmov r0, t0\n";
constexpr const char* kGouraudDiffuseSelfillumProgram = "ps.1.0\ntex t0\ntex t1\nmul r0, t0, v0\nadd r0, r0, t1\n";
constexpr const char* kReflectionProgram = "ps.1.0\ntex t1\nmov r0.rgb, t1\nmov r0.a, v0\n";
constexpr const char* kGouraudDiffuseReflectionProgram =
    "ps.1.0\ntex t0\ntex t1\nmul r0.rgb, v0, t0\nmov r0.a, t0\nmad r0.rgb, t1, r0.a, r0\n";
constexpr const char* kGouraudTextureBlendProgram =
    "ps.1.0\ntex t0\ntex t1\nmul r0, t1, v0\nmul r1, t0, v0\nlrp r0, v0.a, r0, r1\n";
constexpr const char* kPerpixelDiffuse1Program =
    "ps.1.1\ntex t0\ntex t1\ntexcoord t2\nmov r0, t1_bx2\ndp3_sat r0.rgb, r0, t2\nmul r0, r0, t0\n";
constexpr const char* kPerpixelCubicReflectionProgram =
    "ps.1.0\ntex t0\ntexm3x3pad t1, t0_bx2\ntexm3x3pad t2, t0_bx2\ntexm3x3vspec t3, t0_bx2\nmov r0, t3\n";
constexpr const char* kSelfillumEMBMDistortedProgram = "ps.1.0\ntex t0\ntexbem t1, t0\nmov r0, t1\n";

constexpr std::uint32_t kVersion10 = 0x0100;
constexpr std::uint32_t kVersion11 = 0x0101;

// A description with a fixed-function fallback taking the texture operations `caps`.
D3DPixelShader::Description with_fallback(const char* program, DWORD caps, std::uint32_t stages, std::uint32_t textures,
                                          bool cube_maps = false)
{
    return {program, kVersion10, true, caps, stages, textures, cube_maps};
}

D3DPixelShader::Description program_only(const char* program, std::uint32_t version, std::uint32_t stages,
                                         std::uint32_t textures)
{
    return {program, version, false, 0, stages, textures, false};
}

// The fallback caps are those each setup below uses, including the ones the
// shader table names for it.
constexpr DWORD kModulate = D3DTEXOPCAPS_MODULATE;

}  // namespace

std::unique_ptr<D3DPixelShader> make_pixel_shader(D3DRenderDevice& device, std::int32_t id)
{
    switch (id) {
        case 0:
            return std::make_unique<D3DWhitePS>(device);
        case 1:
            return std::make_unique<D3DGouraudPS>(device);
        case 2:
            return std::make_unique<D3DGouraudDiffusePS>(device);
        case 3:
            return std::make_unique<D3DGouraudDiffuseClampPS>(device);
        case 4:
            return std::make_unique<D3DSelfillumPS>(device);
        case 5:
            return std::make_unique<D3DGouraudDiffuseSelfillumPS>(device);
        case 6:
            return std::make_unique<D3DReflectionPS>(device);
        case 7:
            return std::make_unique<D3DGouraudDiffuseReflectionPS>(device);
        case 8:
            return std::make_unique<D3DGouraudTextureBlendPS>(device);
        case 9:
            return std::make_unique<D3DPerpixelDiffuse1PS>(device);
        case 11:
            return std::make_unique<D3DPerpixelCubicReflectionPS>(device);
        case 12:
            return std::make_unique<D3DSelfillumEMBMDistortedPS>(device);
        default:
            throw std::logic_error("Attempt to use an unrecognized pixel shader.");
    }
}

// ---- 0 White ----

D3DWhitePS::D3DWhitePS(D3DRenderDevice& device)
    : D3DPixelShader(device, with_fallback(kWhiteProgram, D3DTEXOPCAPS_SELECTARG2, 1, 0))
{
}

void D3DWhitePS::set_up_stages()
{
    device_.set_render_state(D3DRS_TEXTUREFACTOR, 0xFFFFFFFF);
    colour_op(0, D3DTOP_SELECTARG2, D3DTA_TEXTURE, D3DTA_TFACTOR);
    alpha_op(0, D3DTOP_SELECTARG2, D3DTA_TEXTURE, D3DTA_TFACTOR);
    colour_op(1, D3DTOP_DISABLE);
    alpha_op(1, D3DTOP_DISABLE);
}

// ---- 1 Gouraud ----

D3DGouraudPS::D3DGouraudPS(D3DRenderDevice& device) : D3DPixelShader(device, with_fallback(kGouraudProgram, 0, 0, 0)) {}

void D3DGouraudPS::set_up_stages()
{
    // With stage 0 off, the vertex colour passes.
    colour_op(0, D3DTOP_DISABLE);
    alpha_op(0, D3DTOP_DISABLE);
}

// ---- 2 GouraudDiffuse and 3 GouraudDiffuseShadow ----

D3DGouraudDiffusePS::D3DGouraudDiffusePS(D3DRenderDevice& device, DWORD address)
    : D3DPixelShader(device, with_fallback(kGouraudDiffuseProgram, kModulate, 1, 1)), address_(address)
{
}

void D3DGouraudDiffusePS::bind_textures(ShaderParameterSource& source) { bind(0, source.diffuse_map(), address_); }

void D3DGouraudDiffusePS::set_up_stages()
{
    colour_op(0, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_CURRENT);
    alpha_op(0, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_CURRENT);
    colour_op(1, D3DTOP_DISABLE);
    alpha_op(1, D3DTOP_DISABLE);
}

// ---- 4 SelfIllumination ----

D3DSelfillumPS::D3DSelfillumPS(D3DRenderDevice& device)
    : D3DPixelShader(device, with_fallback(kSelfillumProgram, D3DTEXOPCAPS_SELECTARG1 | D3DTEXOPCAPS_SELECTARG2, 1, 1))
{
}

void D3DSelfillumPS::bind_textures(ShaderParameterSource& source)
{
    Texture* map = source.self_illumination_map();
    bind(0, map ? map : source.diffuse_map(), D3DTADDRESS_WRAP);
}

void D3DSelfillumPS::set_up_stages()
{
    colour_op(0, D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_CURRENT);
    alpha_op(0, D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_CURRENT);
    colour_op(1, D3DTOP_DISABLE);
    alpha_op(1, D3DTOP_DISABLE);
}

// ---- 5 GouraudDiffuseSelfIllumination ----

D3DGouraudDiffuseSelfillumPS::D3DGouraudDiffuseSelfillumPS(D3DRenderDevice& device)
    : D3DPixelShader(device, with_fallback(kGouraudDiffuseSelfillumProgram,
                                           kModulate | D3DTEXOPCAPS_ADD | D3DTEXOPCAPS_SELECTARG1, 2, 2))
{
}

void D3DGouraudDiffuseSelfillumPS::bind_textures(ShaderParameterSource& source)
{
    bind(0, source.diffuse_map(), D3DTADDRESS_WRAP);
    bind(1, source.self_illumination_map(), D3DTADDRESS_WRAP);
}

void D3DGouraudDiffuseSelfillumPS::set_up_stages()
{
    colour_op(0, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_CURRENT);
    alpha_op(0, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_CURRENT);
    colour_op(1, D3DTOP_ADD, D3DTA_TEXTURE, D3DTA_CURRENT);
    alpha_op(1, D3DTOP_SELECTARG1, D3DTA_CURRENT, D3DTA_TEXTURE);
    colour_op(2, D3DTOP_DISABLE);
    alpha_op(2, D3DTOP_DISABLE);
}

// ---- 6 Reflection ----

D3DReflectionPS::D3DReflectionPS(D3DRenderDevice& device)
    : D3DPixelShader(device,
                     with_fallback(kReflectionProgram, D3DTEXOPCAPS_SELECTARG1 | D3DTEXOPCAPS_SELECTARG2, 2, 1, true))
{
}

void D3DReflectionPS::bind_textures(ShaderParameterSource& source)
{
    bind(1, source.environment_map(), D3DTADDRESS_WRAP);
}

void D3DReflectionPS::set_up_stages()
{
    // Stage 0 passes the vertex colour; stage 1 replaces its colour by the map.
    colour_op(0, D3DTOP_SELECTARG1, D3DTA_CURRENT, D3DTA_TEXTURE);
    alpha_op(0, D3DTOP_SELECTARG1, D3DTA_CURRENT, D3DTA_TEXTURE);
    colour_op(1, D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_CURRENT);
    alpha_op(1, D3DTOP_SELECTARG1, D3DTA_CURRENT, D3DTA_TEXTURE);
    colour_op(2, D3DTOP_DISABLE);
    alpha_op(2, D3DTOP_DISABLE);
}

// ---- 7 GouraudDiffuseReflection ----

D3DGouraudDiffuseReflectionPS::D3DGouraudDiffuseReflectionPS(D3DRenderDevice& device)
    : D3DPixelShader(device, with_fallback(kGouraudDiffuseReflectionProgram,
                                           D3DTEXOPCAPS_SELECTARG1 | D3DTEXOPCAPS_SELECTARG2 | kModulate |
                                               D3DTEXOPCAPS_MODULATEALPHA_ADDCOLOR,
                                           2, 2, true))
{
}

void D3DGouraudDiffuseReflectionPS::bind_textures(ShaderParameterSource& source)
{
    bind(0, source.diffuse_map(), D3DTADDRESS_WRAP);
    bind(1, source.environment_map(), D3DTADDRESS_WRAP);
}

void D3DGouraudDiffuseReflectionPS::set_up_stages()
{
    colour_op(0, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_CURRENT);
    alpha_op(0, D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_CURRENT);
    // current + current alpha x map, and the diffuse map's alpha carried on.
    colour_op(1, D3DTOP_MODULATEALPHA_ADDCOLOR, D3DTA_CURRENT, D3DTA_TEXTURE);
    alpha_op(1, D3DTOP_SELECTARG1, D3DTA_CURRENT, D3DTA_TEXTURE);
    colour_op(2, D3DTOP_DISABLE);
    alpha_op(2, D3DTOP_DISABLE);
}

// ---- 8 GouraudTextureBlend ----

D3DGouraudTextureBlendPS::D3DGouraudTextureBlendPS(D3DRenderDevice& device)
    : D3DPixelShader(device, with_fallback(kGouraudTextureBlendProgram,
                                           D3DTEXOPCAPS_SELECTARG1 | D3DTEXOPCAPS_SELECTARG2 | kModulate |
                                               D3DTEXOPCAPS_BLENDDIFFUSEALPHA,
                                           3, 2))
{
}

void D3DGouraudTextureBlendPS::bind_textures(ShaderParameterSource& source)
{
    bind(0, source.second_map(), D3DTADDRESS_WRAP);
    bind(1, source.diffuse_map(), D3DTADDRESS_WRAP);
}

void D3DGouraudTextureBlendPS::set_up_stages()
{
    colour_op(0, D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_CURRENT);
    alpha_op(0, D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_CURRENT);
    // diffuse map x vertex alpha + second map x (1 - vertex alpha), then lit.
    colour_op(1, D3DTOP_BLENDDIFFUSEALPHA, D3DTA_TEXTURE, D3DTA_CURRENT);
    alpha_op(1, D3DTOP_DISABLE);
    colour_op(2, D3DTOP_MODULATE, D3DTA_DIFFUSE, D3DTA_CURRENT);
    alpha_op(2, D3DTOP_DISABLE);
    colour_op(3, D3DTOP_DISABLE);
}

// ---- 9 PerPixelDiffuse1 ----

D3DPerpixelDiffuse1PS::D3DPerpixelDiffuse1PS(D3DRenderDevice& device)
    : D3DPixelShader(device, program_only(kPerpixelDiffuse1Program, kVersion11, 3, 2))
{
}

void D3DPerpixelDiffuse1PS::bind_textures(ShaderParameterSource& source)
{
    bind(0, source.diffuse_map(), D3DTADDRESS_WRAP);
    bind(1, source.bump_map(), D3DTADDRESS_WRAP);
}

// ---- 11 PerPixelCubicReflection ----

D3DPerpixelCubicReflectionPS::D3DPerpixelCubicReflectionPS(D3DRenderDevice& device)
    : D3DPixelShader(device, program_only(kPerpixelCubicReflectionProgram, kVersion10, 5, 2))
{
}

void D3DPerpixelCubicReflectionPS::bind_textures(ShaderParameterSource& source)
{
    bind(0, source.bump_map(), D3DTADDRESS_WRAP);
    bind(3, source.environment_map(), D3DTADDRESS_WRAP);
}

// ---- 12 SelfIlluminationEMBMDistorted ----

D3DSelfillumEMBMDistortedPS::D3DSelfillumEMBMDistortedPS(D3DRenderDevice& device)
    : D3DPixelShader(device, program_only(kSelfillumEMBMDistortedProgram, kVersion10, 1, 2))
{
}

void D3DSelfillumEMBMDistortedPS::bind_textures(ShaderParameterSource& source)
{
    // The source's matrix, else the environment's, else no distortion of the offsets.
    static constexpr float kIdentity[4] = {1.0f, 0.0f, 0.0f, 1.0f};
    BumpEnvironmentSP* part = source.bump_environment();
    if (!part) part = device_.environment().bump_environment;
    const float* matrix = part ? part->matrix() : kIdentity;
    device_.set_stage_state(1, D3DTSS_BUMPENVMAT00, std::bit_cast<DWORD>(matrix[0]));
    device_.set_stage_state(1, D3DTSS_BUMPENVMAT01, std::bit_cast<DWORD>(matrix[1]));
    device_.set_stage_state(1, D3DTSS_BUMPENVMAT10, std::bit_cast<DWORD>(matrix[2]));
    device_.set_stage_state(1, D3DTSS_BUMPENVMAT11, std::bit_cast<DWORD>(matrix[3]));
    bind(0, source.distortion_map(), D3DTADDRESS_WRAP);
    bind(1, source.self_illumination_map(), D3DTADDRESS_WRAP);
}

}  // namespace qrn
