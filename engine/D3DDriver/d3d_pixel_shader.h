#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "platform/d3d8/d3d8_types.h"

namespace qrn {

class D3DRenderDevice;
class ShaderParameterSource;
class Texture;

// How one pixel shader colours a pixel from the vertex colour and up to four
// texture maps: a ps.1.x program where the device runs programs of its
// version, otherwise an equivalent setup of Direct3D's fixed-function texture
// stages when the device has the texture operations it takes. Which of the
// two is fixed at construction. The device makes one per shader id at first
// use and keeps it (pixel_shader_by_id).
class D3DPixelShader {
public:
    // What a shader class tells the base about itself.
    struct Description {
        // The ps.1.x program in assembly text.
        const char* program;
        // Major version in the high byte, minor in the low byte.
        std::uint32_t version;
        // The texture-operation caps (D3DTEXOPCAPS_*) the fixed-function setup
        // takes; has_fallback false: no setup exists.
        bool has_fallback;
        d3d8::DWORD fallback_caps;
        // Texture stages and textures the setup uses.
        std::uint32_t stages;
        std::uint32_t textures;
        // Shaders of cube maps need cube textures on any device.
        bool needs_cube_maps;
    };

    // Deletes the Direct3D pixel shader while the device has a Direct3D device.
    virtual ~D3DPixelShader();

    D3DPixelShader(const D3DPixelShader&) = delete;
    D3DPixelShader& operator=(const D3DPixelShader&) = delete;

    // Makes this the device's pixel shader: its program, or no program and
    // the fixed-function stage setup.
    void apply();
    // Binds the maps the shader reads from `source` on their stages with their
    // addressing. A missing map leaves its stage as it is; the draw goes on.
    virtual void bind_textures(ShaderParameterSource& source) = 0;

    // The Direct3D handle, 0 when the fixed-function setup is used.
    d3d8::DWORD handle() const { return handle_; }
    const Description& description() const { return description_; }

    // The program of a description as function tokens (assembled at each call:
    // a device makes each shader once). Throws std::logic_error when the text
    // does not assemble.
    static std::vector<d3d8::DWORD> program_tokens(const char* program);

protected:
    // Creates the program when the device's pixel-shader version reaches the
    // required one; else takes the fixed-function setup when the device has
    // its texture operations. Throws CapabilityViolationException when neither
    // works (or cube maps are needed and missing), D3DCallFailedException
    // when Direct3D refuses the program.
    D3DPixelShader(D3DRenderDevice& device, const Description& description);

    // The fixed-function stage setup (only called when handle() is 0).
    virtual void set_up_stages() {}

    // Binds `texture` on `stage` with the addressing mode on u and v; a null
    // texture binds nothing.
    void bind(std::uint32_t stage, Texture* texture, d3d8::DWORD address);
    // Requests stage states: colour and alpha operations with their arguments.
    void colour_op(std::uint32_t stage, d3d8::DWORD op, d3d8::DWORD arg1 = 0, d3d8::DWORD arg2 = 0);
    void alpha_op(std::uint32_t stage, d3d8::DWORD op, d3d8::DWORD arg1 = 0, d3d8::DWORD arg2 = 0);

    D3DRenderDevice& device_;

private:
    Description description_;
    d3d8::DWORD handle_ = 0;
};

// The shader of a pixel-shader id (0 to 9, 11, 12) for the device. Throws
// std::logic_error "Attempt to use an unrecognized pixel shader." for another
// id, and what the shader's construction throws.
std::unique_ptr<D3DPixelShader> make_pixel_shader(D3DRenderDevice& device, std::int32_t id);

}  // namespace qrn
