#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/D3DDriver/d3d_holder.h"
#include "engine/D3DDriver/d3d_resource_cache.h"
#include "engine/D3DDriver/linker_binding.h"
#include "engine/D3DDriver/state_caches.h"
#include "engine/render/default_parameters.h"
#include "engine/render/render_device.h"
#include "platform/d3d8/d3d8.h"

namespace qrn {

class D3DParameterBlock;
class Matrix;

// The render device over Direct3D 8. It is made on a window that it renders to
// and that must outlive it; it creates no Direct3D device until go_fullscreen,
// go_windowed or apply_parameter_block, and each of those releases the previous
// device first (call release_device before switching, so that nothing of the
// old device survives). Every newly created or restored device gets the same
// default states through the device set-up. Only the main thread may call it.
//
// States, stage states, vertex-shader constants and light switches never go to
// Direct3D directly: they are requested through the state caches and sent by
// flush, only when they change.
class D3DRenderDevice final : public RenderDevice {
public:
    // Makes the Direct3D object for an SDK version (Direct3DCreate8 of a back end).
    using Direct3DFactory = std::function<d3d8::IDirect3D8*(d3d8::UINT sdk_version)>;

    // Over the OpenGL back end. First binds the vertex-program linker to the
    // fragment file of `data_folder` (its std::runtime_error failures, see
    // LinkerBinding, end the construction). Throws RenderAPIException "Could
    // not initialize Direct3D (did you forget to install DirectX 8?)" when the
    // back end cannot start.
    D3DRenderDevice(d3d8::HWND window, std::string data_folder);
    // Over the back end that `create_direct3d` starts; throws as above when it gives none.
    D3DRenderDevice(d3d8::HWND window, std::string data_folder, const Direct3DFactory& create_direct3d);
    ~D3DRenderDevice() override;

    // Creation. Each throws D3DCallFailedException when Direct3D refuses the
    // device; the device holder is then empty and one of them must succeed
    // before drawing.
    // Full screen at the display mode nearest to width x height.
    void go_fullscreen(std::uint32_t width, std::uint32_t height) override;
    // Windowed at the window's client size.
    void go_windowed() override;
    // Frees every device-side resource and the Direct3D device.
    void release_device() override;
    SmartHandle<ParameterBlock> create_parameter_block() override;
    // Fits the window to the block's mode and creates the device from it. Throws
    // std::runtime_error "Parameter block is not D3DRenderDevice compatible" for a
    // block of another device kind.
    void apply_parameter_block(ParameterBlock* block) override;

    void set_viewport(float x, float y, float width, float height) override;
    void get_viewport(float* x, float* y, float* width, float* height) override;
    // Writes the front buffer as a 24-bit TGA file, in full screen only. Throws
    // D3DCallFailedException when the frame cannot be read, std::runtime_error
    // when the file cannot be written.
    void save_screenshot(const std::string& file_name) override;

    void prepare_texture(Texture* texture) override;
    void index_producer_destroyed(IndexProducer* producer) override;
    void geometry_producer_destroyed(GeometryProducer* producer) override;
    void texture_destroyed(Texture* texture) override;
    void light_destroyed(Light* light) override;

    void set_environment(ShaderParameterSource* environment) override;
    void set_clear_colour(std::uint32_t argb) override { clear_colour_ = argb; }
    std::uint32_t get_clear_colour() override { return clear_colour_; }
    void set_gamma_ramp(const GammaRamp* ramp) override;

    void get_render_list(std::vector<RenderListEntry>& entries) override;
    // Throws AssertionException between begin_scene and end_scene.
    void set_render_list(const std::vector<RenderListEntry>& entries) override;

    std::uint32_t frame_count() override { return frames_; }
    std::uint64_t primitive_count() override { return primitives_; }
    std::uint64_t vertex_count() override { return vertices_; }
    std::uint32_t texture_count() override { return 0; }
    std::uint32_t texture_memory() override { return 0; }
    std::uint32_t vertex_buffer_count() override { return 0; }
    std::uint32_t buffer_memory() override { return 0; }

    void set_immediate(bool immediate) override { immediate_ = immediate; }
    // Requests the fill mode: wireframe when on, solid when off.
    void set_wireframe(bool wireframe) override;
    bool is_wireframe() override { return wireframe_; }

    void set_render_target(Texture* target) override;

    void begin_scene() override;
    void clear(std::uint32_t flags) override;
    void draw_indexed(RenderItem* item) override;
    void draw(RenderItem* item) override;
    void end_scene() override;
    // Shows the frame. When Direct3D reports the device lost and ready to be
    // reset, frees the device-side resources, resets and runs the set-up again;
    // they are made again by the draws that need them. Always returns false.
    bool present(std::uint32_t unused) override;

    // ---- For the vertex processors, pixel shaders and textures ----

    // Request a render state (0..171), a texture-stage state (stage 0..7, type
    // 0..31) or four floats of a vertex-shader constant register; they reach
    // Direct3D at the next flush. Out-of-range keys throw AssertionException.
    void set_render_state(std::uint32_t state, std::uint32_t value) { render_states_.request(state, value); }
    void set_stage_state(std::uint32_t stage, std::uint32_t type, std::uint32_t value);
    void set_vertex_shader_constant(std::uint32_t reg, const float* four_floats) { constants_.set(reg, four_floats); }
    void enable_light(std::uint32_t index) { lights_.enable_light(index); }
    void disable_lights() { lights_.disable_lights(); }
    // Sends everything pending: constants as one range, then render states,
    // stage states and light switches. Nothing is sent while no device exists.
    void flush();
    // Sends the pending stage states only.
    void flush_stage_states();

    // Fixed-function transforms, material and lights. Each is sent at once,
    // and only when it differs from what the device last sent for it.
    void set_transform(d3d8::D3DTRANSFORMSTATETYPE state, const Matrix& matrix);
    void set_material(const d3d8::D3DMATERIAL8& material);
    // Sends the light under its light index (handed out at its first upload,
    // freed when the light is destroyed), clears its changed flag and answers
    // the index to enable. Throws std::runtime_error "LightType not supported"
    // for a light that is neither a point nor a directional light.
    std::uint32_t upload_light(Light& light);

    // The vertex processor of a render-method program, made at first use; null
    // when the program cannot run on this device (see VertexProcessorCache).
    D3DVertexShader* vertex_processor(const std::vector<std::int32_t>& program)
    {
        return resources_.vertex_processors.get(*this, program);
    }
    // How processors of linked-fragment programs are made: by the device's
    // linker from its construction. Without a factory the device reports no
    // vertex-shader version and linked programs have no processor; set it
    // before the Direct3D device is created.
    void set_linked_processor_factory(LinkedProcessorFactory factory)
    {
        resources_.vertex_processors.set_linked_factory(std::move(factory));
    }

    // The Direct3D format for a texture of pixel-format code `code`, and the code
    // that format stands for. Throws CapabilityViolationException when the device
    // supports none of the code's formats, D3DCallFailedException on any answer
    // other than supported or not available.
    struct TextureFormat {
        d3d8::D3DFORMAT format;
        std::uint32_t code;
    };
    TextureFormat choose_texture_format(d3d8::D3DRESOURCETYPE type, d3d8::DWORD usage, std::uint32_t code);
    // The first depth-stencil format usable with the back-buffer format; throws as above.
    d3d8::D3DFORMAT choose_depth_format(d3d8::D3DFORMAT back_buffer_format, d3d8::D3DRESOURCETYPE type);

    // The created device's capabilities (valid once a device was created).
    const d3d8::D3DCAPS8& caps() const { return caps_; }
    bool caps_valid() const { return caps_valid_; }
    int texture_filtering() const { return texture_filtering_; }
    bool reduced_texture_size() const { return reduced_texture_size_; }
    // The Direct3D device, null while none is created.
    d3d8::IDirect3DDevice8* direct3d_device() const { return device_.get(); }
    d3d8::IDirect3D8* direct3d() const { return d3d_.get(); }
    const d3d8::D3DPRESENT_PARAMETERS& present_parameters() const { return present_parameters_; }
    std::uint32_t width() const { return width_; }
    std::uint32_t height() const { return height_; }
    d3d8::UINT adapter() const { return adapter_; }
    d3d8::D3DDEVTYPE device_type() const { return device_type_; }
    d3d8::D3DFORMAT display_format() const { return display_format_; }
    d3d8::D3DFORMAT back_buffer_format() const { return back_buffer_format_; }

private:
    struct AdapterChoice;

    AdapterChoice search_adapter(bool windowed);
    // Stores the adapter and device type; answers the behaviour flags their caps allow.
    d3d8::DWORD prepare_creation(d3d8::UINT adapter, d3d8::D3DDEVTYPE type);
    // Releases the old device and creates one with present_parameters_; in full
    // screen a refused first attempt is retried with DISCARD and IMMEDIATE.
    void create_device(d3d8::DWORD behaviour_flags, bool fullscreen);
    d3d8::D3DFORMAT depth_format_for(d3d8::D3DFORMAT back_buffer_format, const char* failure);
    void set_up_device();
    // Frees the resource cache and forgets what the fixed-function caches know.
    void release_resources();

    d3d8::HWND window_;
    std::string data_folder_;
    LinkerBinding linker_;
    d3d8::UINT adapter_ = 0;
    d3d8::D3DDEVTYPE device_type_ = d3d8::D3DDEVTYPE_HAL;
    D3DHolder<d3d8::IDirect3D8> d3d_;
    D3DHolder<d3d8::IDirect3DDevice8> device_;
    d3d8::D3DCAPS8 caps_{};
    bool caps_valid_ = false;
    D3DHolder<d3d8::IDirect3DSurface8> back_buffer_;
    D3DHolder<d3d8::IDirect3DSurface8> depth_surface_;
    d3d8::D3DFORMAT display_format_ = d3d8::D3DFMT_UNKNOWN;
    d3d8::D3DFORMAT back_buffer_format_ = d3d8::D3DFMT_UNKNOWN;
    std::uint32_t width_ = 0;
    std::uint32_t height_ = 0;
    d3d8::D3DPRESENT_PARAMETERS present_parameters_{};

    StateCache<d3d8::kRenderStateCount> render_states_;
    StateCache<d3d8::kTextureStageCount * d3d8::kStageStateCount> stage_states_;
    VertexConstantShadow constants_;
    LightSwitches lights_;

    // What the device was last sent; a slot that is not known is sent again.
    static constexpr std::size_t kTransformSlots = 11;  // view, projection, world, texture 0..7
    std::array<d3d8::D3DMATRIX, kTransformSlots> sent_transforms_{};
    std::array<bool, kTransformSlots> transform_known_{};
    d3d8::D3DMATERIAL8 sent_material_{};
    bool material_known_ = false;
    std::vector<d3d8::D3DLIGHT8> sent_lights_;
    std::vector<std::uint8_t> light_known_;

    D3DResourceCache resources_;

    EnvironmentParts environment_;
    std::vector<RenderListEntry> render_list_;
    bool in_scene_ = false;

    int texture_filtering_ = 2;
    bool reduced_texture_size_ = false;
    std::array<float, 4> viewport_{0.0f, 0.0f, 1.0f, 1.0f};
    std::uint32_t frames_ = 0;
    std::uint64_t primitives_ = 0;
    std::uint64_t vertices_ = 0;
    bool immediate_ = false;
    bool wireframe_ = false;
    std::uint32_t clear_colour_ = 0x00000060;
};

}  // namespace qrn
