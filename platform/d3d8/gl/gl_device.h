#pragma once

// The OpenGL device. It renders into frame buffers of its own, always with
// rows top-down (row 0 is Direct3D's top row), so that render-target
// textures sample upright and read-backs need no reversal; Present copies the
// back buffer to the window. Fixed-function state is turned into generated
// GLSL cached by key; states reach GL only when they differ from what GL
// holds, and uniforms only when their group changed since the program last
// saw it.

#include <SDL.h>

#include <array>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/d3d8/d3d8.h"
#include "platform/d3d8/gl/fixed_function.h"
#include "platform/d3d8/gl/gl_api.h"
#include "platform/d3d8/gl/gl_program.h"
#include "platform/d3d8/gl/gl_resources.h"
#include "platform/d3d8/gl/retrace_pacer.h"
#include "platform/d3d8/ref_counted.h"
#include "platform/d3d8/shader/shader_program.h"
#include "platform/d3d8/vertex_declaration.h"

namespace d3d8::gl {

class GlDevice final : public RefCounted<IDirect3DDevice8> {
public:
    // Creates the context on `window`; check ok() before use.
    // `dxt`: the driver has S3TC compression.
    GlDevice(IDirect3D8* parent, SDL_Window* window, const D3DPRESENT_PARAMETERS& parameters, const D3DCAPS8& caps,
             bool dxt);
    ~GlDevice() override;

    // D3D_OK when the context and the back buffer were made.
    HRESULT status() const { return status_; }
    // The parameters in use (a zero back-buffer size filled in from the window).
    const D3DPRESENT_PARAMETERS& parameters() const { return parameters_; }
    // How presents are paced: a zero period for immediate presents.
    const RetracePacer& retrace_pacer() const { return retrace_; }
    // Another context became current behind the devices' backs.
    static void forget_current();

    HRESULT TestCooperativeLevel() override { return D3D_OK; }
    HRESULT GetDeviceCaps(D3DCAPS8* caps) override;
    HRESULT Reset(D3DPRESENT_PARAMETERS* parameters) override;
    HRESULT Present(const RECT* source, const RECT* dest, HWND override_window, const void* dirty) override;
    HRESULT GetBackBuffer(UINT index, D3DBACKBUFFER_TYPE type, IDirect3DSurface8** surface) override;
    void SetGammaRamp(DWORD flags, const D3DGAMMARAMP* ramp) override;

    HRESULT CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                          IDirect3DTexture8** texture) override;
    HRESULT CreateCubeTexture(UINT edge, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                              IDirect3DCubeTexture8** texture) override;
    HRESULT CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                               IDirect3DVertexBuffer8** buffer) override;
    HRESULT CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                              IDirect3DIndexBuffer8** buffer) override;
    HRESULT CreateRenderTarget(UINT width, UINT height, D3DFORMAT format, DWORD multisample, BOOL lockable,
                               IDirect3DSurface8** surface) override;
    HRESULT CreateDepthStencilSurface(UINT width, UINT height, D3DFORMAT format, DWORD multisample,
                                      IDirect3DSurface8** surface) override;
    HRESULT CreateImageSurface(UINT width, UINT height, D3DFORMAT format, IDirect3DSurface8** surface) override;
    HRESULT UpdateTexture(IDirect3DBaseTexture8* source, IDirect3DBaseTexture8* destination) override;
    HRESULT GetFrontBuffer(IDirect3DSurface8* destination) override;
    HRESULT SetRenderTarget(IDirect3DSurface8* colour, IDirect3DSurface8* depth) override;
    HRESULT GetRenderTarget(IDirect3DSurface8** surface) override;
    HRESULT GetDepthStencilSurface(IDirect3DSurface8** surface) override;

    HRESULT BeginScene() override;
    HRESULT EndScene() override;
    HRESULT Clear(DWORD rect_count, const D3DRECT* rects, DWORD flags, D3DCOLOR colour, float z,
                  DWORD stencil) override;

    HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) override;
    HRESULT GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) override;
    HRESULT SetViewport(const D3DVIEWPORT8* viewport) override;
    HRESULT GetViewport(D3DVIEWPORT8* viewport) override;
    HRESULT SetMaterial(const D3DMATERIAL8* material) override;
    HRESULT GetMaterial(D3DMATERIAL8* material) override;
    HRESULT SetLight(DWORD index, const D3DLIGHT8* light) override;
    HRESULT GetLight(DWORD index, D3DLIGHT8* light) override;
    HRESULT LightEnable(DWORD index, BOOL enable) override;
    HRESULT GetLightEnable(DWORD index, BOOL* enable) override;
    HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override;
    HRESULT GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) override;
    HRESULT SetTexture(DWORD stage, IDirect3DBaseTexture8* texture) override;
    HRESULT GetTexture(DWORD stage, IDirect3DBaseTexture8** texture) override;
    HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) override;
    HRESULT GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value) override;
    HRESULT ValidateDevice(DWORD* passes) override;

    HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, UINT start_vertex, UINT primitive_count) override;
    HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, UINT min_index, UINT vertex_count, UINT start_index,
                                 UINT primitive_count) override;
    HRESULT SetStreamSource(UINT stream, IDirect3DVertexBuffer8* buffer, UINT stride) override;
    HRESULT SetIndices(IDirect3DIndexBuffer8* buffer, UINT base_vertex_index) override;

    HRESULT CreateVertexShader(const DWORD* declaration, const DWORD* function, DWORD* handle, DWORD usage) override;
    HRESULT SetVertexShader(DWORD handle) override;
    HRESULT GetVertexShader(DWORD* handle) override;
    HRESULT DeleteVertexShader(DWORD handle) override;
    HRESULT SetVertexShaderConstant(DWORD first_register, const void* data, DWORD register_count) override;
    HRESULT GetVertexShaderConstant(DWORD first_register, void* data, DWORD register_count) override;
    HRESULT CreatePixelShader(const DWORD* function, DWORD* handle) override;
    HRESULT SetPixelShader(DWORD handle) override;
    HRESULT GetPixelShader(DWORD* handle) override;
    HRESULT DeletePixelShader(DWORD handle) override;
    HRESULT SetPixelShaderConstant(DWORD first_register, const void* data, DWORD register_count) override;

    // For the resources.
    void make_current();
    // A resource is going away: drop every binding of it.
    void forget(const void* object);
    // The unit uploads bind textures on, outside the stages' units.
    static constexpr GLenum kScratchUnit = GL_TEXTURE0 + 15;
    void scratch_bind(GLenum target, GLuint texture);
    HRESULT hand_out(IDirect3DDevice8** device);

private:
    struct VertexShader {
        bool used = false;
        VertexDeclaration declaration;
        std::uint32_t texcoord_sizes = 0;
        GLuint program_shader = 0;  // translated vs.1.1 (0: fixed function)
    };
    struct PixelShader {
        bool used = false;
        shader::Program program;
        std::uint32_t sampled_stages = 0;
        // Fragment shaders by texture kinds of the sampled stages and epilogue.
        std::unordered_map<std::uint32_t, GLuint> variants;
    };
    struct Stream {
        GlVertexBuffer* buffer = nullptr;
        UINT stride = 0;
    };
    struct Light {
        D3DLIGHT8 light{};
        bool enabled = false;
    };

    HRESULT create_back_buffer();
    // Waits out the rest of the retrace period after a present (see retrace_).
    void wait_for_retrace();
    void destroy_back_buffer();
    void set_defaults();
    void bind_render_target();
    GLuint framebuffer_for(GlSurface* colour, GlSurface* depth);
    void drop_framebuffers_of(const GlSurface* surface);
    // Makes the back buffer's storage the presented copy and the copy's the back buffer.
    void exchange_back_and_front();

    // The draw path.
    HRESULT prepare_draw();
    void apply_render_states();
    void apply_samplers();
    HRESULT choose_program();
    void upload_uniforms(GlProgram& program);
    void bind_vertex_layout(UINT base_vertex);
    bool streams_hold(UINT first_vertex, UINT vertex_count) const;
    GLuint vertex_shader_object(const VertexKey& key);
    GLuint fragment_shader_object(const FragmentKey& key);
    GlProgram* program_for(GLuint vertex_shader, GLuint fragment_shader);
    GLuint pixel_shader_object(PixelShader& shader, const std::array<TextureKind, kTextureStageCount>& kinds);
    void update_light_uniform_values();
    void note_render_state(DWORD state);

    IDirect3D8* parent_;
    SDL_Window* window_;
    SDL_GLContext context_ = nullptr;
    HRESULT status_ = D3D_OK;
    D3DPRESENT_PARAMETERS parameters_;
    D3DCAPS8 caps_;
    bool dxt_;

    // Back buffer (possibly multisampled), the presented copy, the automatic depth buffer.
    std::unique_ptr<GlSurface> back_buffer_;
    std::unique_ptr<GlSurface> auto_depth_;
    GLuint front_renderbuffer_ = 0;
    GLuint front_framebuffer_ = 0;
    bool front_bottom_up_ = false;  // the presented copy's rows are stored bottom-up
    GLuint vertex_array_ = 0;
    std::array<GLuint, kTextureStageCount> samplers_{};

    // Bound surfaces and their frame buffers.
    GlSurface* render_target_ = nullptr;
    GlSurface* depth_surface_ = nullptr;
    struct FramebufferEntry {
        const GlSurface* colour;
        const GlSurface* depth;
        GLuint framebuffer;
    };
    std::vector<FramebufferEntry> framebuffers_;
    bool render_target_dirty_ = true;

    // Presents that wait for the vertical retrace keep to the display's
    // refresh period even where the driver cannot wait; immediate ones do not.
    RetracePacer retrace_;

    // Direct3D state.
    std::array<DWORD, kRenderStateCount> render_states_{};
    std::array<std::array<DWORD, kStageStateCount>, kTextureStageCount> stage_states_{};
    std::array<IDirect3DBaseTexture8*, kTextureStageCount> textures_{};
    std::array<D3DMATRIX, 11> transforms_{};  // view, projection, world, texture 0..7
    D3DVIEWPORT8 viewport_{};
    D3DMATERIAL8 material_{};
    std::unordered_map<DWORD, Light> lights_;
    std::vector<DWORD> enabled_lights_;  // indices, in enabling order
    std::array<Stream, kMaxStreams> streams_{};
    GlIndexBuffer* indices_ = nullptr;
    UINT base_vertex_index_ = 0;
    std::vector<VertexShader> vertex_shaders_;
    std::vector<PixelShader> pixel_shaders_;
    DWORD vertex_shader_ = 0;
    DWORD pixel_shader_ = 0;
    std::vector<float> vs_constants_;
    std::array<float, 32> ps_constants_{};
    bool in_scene_ = false;

    // What changed since the last draw.
    enum Dirty : std::uint32_t {
        kDirtyDepth = 1u << 0,
        kDirtyBlend = 1u << 1,
        kDirtyRaster = 1u << 2,
        kDirtyStencil = 1u << 3,
        kDirtyVertexKey = 1u << 4,
        kDirtyFragmentKey = 1u << 5,
        kDirtyLayout = 1u << 6,
        kDirtyIndices = 1u << 7,
        kDirtyTextures = 1u << 8,
    };
    std::uint32_t dirty_ = ~0u;
    std::uint32_t dirty_samplers_ = 0xFF;  // one bit per stage

    // Versions of the uniform groups; a program uploads a group when its copy differs.
    std::array<std::uint32_t, kUniformGroupCount> versions_{};
    void bump(UniformGroup group) { ++versions_[group]; }

    // Light values in camera space, rebuilt when lights or the view change.
    bool light_values_dirty_ = true;
    std::array<std::array<float, 4>, kMaxLights> light_position_{}, light_direction_{}, light_diffuse_{},
        light_specular_{}, light_ambient_{}, light_attenuation_{}, light_spot_{};
    int active_light_count_ = 0;

    // Programs.
    std::unordered_map<VertexKey, GLuint, KeyHash> ff_vertex_shaders_;
    std::unordered_map<FragmentKey, GLuint, KeyHash> ff_fragment_shaders_;
    std::unordered_map<std::uint64_t, std::unique_ptr<GlProgram>> programs_;
    GlProgram* program_ = nullptr;
    GLuint bound_program_ = 0;

    // GL state as last set, so that unchanged values are not sent again.
    struct GlState {
        std::array<GLuint, kTextureStageCount> textures{};
        std::array<GLenum, kTextureStageCount> targets{};
        GLuint array_buffer = 0;
        GLuint element_buffer = ~0u;
        std::uint32_t enabled_attributes = 0;
        UINT layout_base_vertex = ~0u;
        // Fixed-function raster state; ~0u: not known.
        std::uint32_t depth_test = ~0u, depth_function = ~0u, depth_mask = ~0u;
        std::uint32_t blend = ~0u, blend_source = ~0u, blend_destination = ~0u, blend_equation = ~0u;
        std::uint32_t colour_mask = ~0u, stencil_mask = ~0u;
    } gl_;
};

}  // namespace d3d8::gl
