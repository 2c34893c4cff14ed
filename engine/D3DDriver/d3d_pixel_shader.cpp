#include "engine/D3DDriver/d3d_pixel_shader.h"

#include <stdexcept>
#include <string>

#include "engine/D3DDriver/d3d_render_device.h"
#include "engine/render/render_exceptions.h"
#include "platform/d3d8/shader/shader_assembler.h"

namespace qrn {

using namespace d3d8;

namespace {

std::string version_text(std::uint32_t version)
{
    return std::to_string((version >> 8) & 0xFF) + "." + std::to_string(version & 0xFF);
}

}  // namespace

std::vector<DWORD> D3DPixelShader::program_tokens(const char* program)
{
    shader::AssemblyResult assembled = shader::assemble(program);
    if (!assembled.ok()) throw std::logic_error("Pixel shader program does not assemble: " + assembled.error);
    return std::move(assembled.tokens);
}

D3DPixelShader::D3DPixelShader(D3DRenderDevice& device, const Description& description)
    : device_(device), description_(description)
{
    const D3DCAPS8& caps = device.caps();
    const std::uint32_t supported = caps.PixelShaderVersion & 0xFFFF;
    if (description.version <= supported) {
        const std::vector<DWORD> tokens = program_tokens(description.program);
        const HRESULT result = device.direct3d_device()->CreatePixelShader(tokens.data(), &handle_);
        if (FAILED(result) || handle_ == 0) {
            handle_ = 0;
            throw D3DCallFailedException("IDirect3D8::CreatePixelShader call failed.\nRequired Pixel Shader Version: " +
                                             version_text(description.version) +
                                             "\nSupported Pixel Shader Version: " + version_text(supported) + "\n",
                                         FAILED(result) ? result : E_FAIL);
        }
    } else if (!description.has_fallback ||
               (caps.TextureOpCaps & description.fallback_caps) != description.fallback_caps) {
        throw CapabilityViolationException();
    }
    if (description.needs_cube_maps && !(caps.TextureCaps & D3DPTEXTURECAPS_CUBEMAP)) {
        if (handle_ != 0) device.direct3d_device()->DeletePixelShader(handle_);
        handle_ = 0;
        throw CapabilityViolationException();
    }
}

D3DPixelShader::~D3DPixelShader()
{
    if (handle_ != 0) {
        if (IDirect3DDevice8* d3d = device_.direct3d_device()) d3d->DeletePixelShader(handle_);
    }
}

void D3DPixelShader::apply()
{
    device_.set_pixel_shader(handle_);
    if (handle_ == 0) set_up_stages();
}

void D3DPixelShader::bind(std::uint32_t stage, Texture* texture, DWORD address)
{
    if (!texture) return;
    device_.set_texture(stage, texture);
    device_.set_stage_state(stage, D3DTSS_ADDRESSU, address);
    device_.set_stage_state(stage, D3DTSS_ADDRESSV, address);
}

void D3DPixelShader::colour_op(std::uint32_t stage, DWORD op, DWORD arg1, DWORD arg2)
{
    device_.set_stage_state(stage, D3DTSS_COLOROP, op);
    if (op == D3DTOP_DISABLE) return;
    device_.set_stage_state(stage, D3DTSS_COLORARG1, arg1);
    device_.set_stage_state(stage, D3DTSS_COLORARG2, arg2);
}

void D3DPixelShader::alpha_op(std::uint32_t stage, DWORD op, DWORD arg1, DWORD arg2)
{
    device_.set_stage_state(stage, D3DTSS_ALPHAOP, op);
    if (op == D3DTOP_DISABLE) return;
    device_.set_stage_state(stage, D3DTSS_ALPHAARG1, arg1);
    device_.set_stage_state(stage, D3DTSS_ALPHAARG2, arg2);
}

}  // namespace qrn
