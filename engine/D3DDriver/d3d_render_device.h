#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/D3DDriver/d3d_buffers.h"
#include "engine/D3DDriver/d3d_holder.h"
#include "engine/D3DDriver/d3d_resource_cache.h"
#include "engine/D3DDriver/linker_binding.h"
#include "engine/D3DDriver/state_caches.h"
#include "engine/render/default_parameters.h"
#include "engine/render/render_device.h"
#include "platform/d3d8/d3d8.h"

namespace qrn {

class D3DParameterBlock;
class D3DPixelShader;
class D3DTexture;
class Matrix;
class RenderMethod;

// The render device over Direct3D 8. It is made on a window that it renders to
// and that must outlive it; it creates no Direct3D device until go_fullscreen,
// go_windowed or apply_parameter_block, and each of those releases the previous
// device first (call release_device before switching, so that nothing of the
// old device survives). Every newly created or restored device gets the same
// default states through the device set-up. Only the main thread may call it.
//
// States, stage states, vertex-shader constants and light switches never go to
// Direct3D directly: they are requested through the state caches and sent by
// flush, only when they change. Shaders, textures, transforms, material,
// lights, vertex streams and indices are likewise sent only when they change,
// so a draw that shares everything with the one before it sends the draw call
// alone.
//
// A draw tries the alternatives of its item's render method in order: the
// first whose vertex processor and pixel shader this device can make (and
// whose state Direct3D validates, once) draws, and the item keeps it.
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
    // How long the device set-up waits once a device is made or restored, for the
    // driver to settle: 100 ms. Tests that make hundreds of devices shorten it.
    void set_settle_time(std::chrono::milliseconds time) noexcept { settle_time_ = time; }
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

    // Makes the texture's device texture now; a texture this device cannot
    // have is left for later draws to skip. Throws what the upload throws otherwise.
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
    std::uint32_t texture_count() override { return std::uint32_t(resources_.textures.size()); }
    // Bytes of the device textures made so far (not lowered when one goes).
    std::uint32_t texture_memory() override { return texture_memory_; }
    std::uint32_t vertex_buffer_count() override { return std::uint32_t(resources_.vertex_buffers.size()); }
    // A second memory counter that this device never advances.
    std::uint32_t buffer_memory() override { return 0; }

    void set_immediate(bool immediate) override { immediate_ = immediate; }
    // Requests the fill mode: wireframe when on, solid when off.
    void set_wireframe(bool wireframe) override;
    bool is_wireframe() override { return wireframe_; }

    // A render-target texture, or null for the back buffer and its depth
    // surface. Throws AssertionException for a texture of another kind, what
    // the render target's creation throws otherwise.
    void set_render_target(Texture* target) override;

    void begin_scene() override;
    void clear(std::uint32_t flags) override;
    // Queue the item under its layer, or draw it now in immediate mode. A draw
    // throws std::logic_error "Attempt to use an unrecognized pixel shader."
    // for a pixel-shader id outside 0..9, 11, 12, and what making a device
    // texture, a buffer or a processor throws; a failure inside an indexed
    // draw only moves the item on to its next alternative.
    void draw_indexed(RenderItem* item) override;
    void draw(RenderItem* item) override;
    // Draws what the render list holds, layer by layer, then ends the scene.
    // When a draw throws, the scene ends, the queues are emptied and the
    // exception passes on.
    void end_scene() override;
    // Shows the frame. When Direct3D reports the device lost and ready to be
    // reset, frees the device-side resources, resets and runs the set-up again;
    // they are made again by the draws that need them. Always returns false.
    bool present(std::uint32_t unused) override;
    // Presents as present does and answers whether the device was reset.
    bool restore_lost_device(bool unused) override;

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

    // The pixel shader of an id, made at first use; null when this device can
    // have none (the next draw tries again). Throws std::logic_error "Attempt
    // to use an unrecognized pixel shader." for an id outside 0..9, 11, 12.
    D3DPixelShader* pixel_shader_by_id(std::int32_t id);
    // Sets the Direct3D pixel shader (0: none) when it is not the one set.
    void set_pixel_shader(d3d8::DWORD handle);
    // Binds the texture's device texture on a stage when the stage holds
    // another texture. A texture the device cannot have leaves the stage as it
    // is. Throws AssertionException "texture!=0" for null.
    void set_texture(std::uint32_t stage, Texture* texture);
    // The device texture of a texture, made and filled at first need; null for
    // a texture of no drawable kind or without its images.
    D3DTexture* device_texture(Texture* texture);
    // The parameter parts taken from the environment's source.
    const EnvironmentParts& environment() const { return environment_; }

    // The buffers of the draw path (see d3d_buffers.h).
    StaticVertexBuffer& static_vertex_buffer(GeometryProducer& producer, const StreamEntry& entry);
    StaticIndexBuffer& static_index_buffer(IndexProducer& producer);
    const DynamicVertexBuffer* dynamic_vertex_buffer() const { return dynamic_vertices_.get(); }
    const DynamicIndexBuffer* dynamic_index_buffer() const { return dynamic_indices_.get(); }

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
    // Forgets which shaders, textures, streams and indices Direct3D holds.
    void forget_bindings();

    // The draw path.
    void queue(RenderItem* item, bool indexed);
    void draw_item(RenderItem& item, bool indexed);
    bool prepare(RenderItem& item, const RenderMethod& alternative);
    void apply_rasterizer(ShaderParameterSource& source);
    static bool streamed(const RenderItem& item);
    // Binds the vertex streams; false when a streamed source has no vertices.
    bool bind_vertices(const RenderItem& item, std::uint32_t streamed_count, std::uint32_t& first_vertex);
    bool draw_primitive(const RenderItem& item);
    bool draw_indexed_primitive(const RenderItem& item);
    void bind_stream(d3d8::UINT stream, d3d8::IDirect3DVertexBuffer8* buffer, d3d8::UINT stride);
    void bind_indices(d3d8::IDirect3DIndexBuffer8* buffer, d3d8::UINT base_vertex);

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
    std::chrono::milliseconds settle_time_{100};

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
    // The rasterizer part applied last.
    RasterizerSP* current_rasterizer_ = nullptr;

    struct QueuedDraw {
        RenderItem* item;
        bool indexed;
    };
    // One layer of the render list with the draws queued under it; the queues
    // keep their room from frame to frame.
    struct RenderLayer {
        RenderListEntry entry;
        std::vector<QueuedDraw> queue;
    };
    std::vector<RenderLayer> render_list_;
    bool in_scene_ = false;

    // What the draw being prepared wants of its streams.
    StreamTable stream_table_;
    std::unique_ptr<DynamicVertexBuffer> dynamic_vertices_;
    std::unique_ptr<DynamicIndexBuffer> dynamic_indices_;

    // What Direct3D holds of ours.
    d3d8::DWORD current_vertex_shader_ = 0;
    D3DPixelShader* current_pixel_shader_ = nullptr;
    d3d8::DWORD sent_pixel_shader_ = 0;
    bool pixel_shader_known_ = false;
    std::array<Texture*, d3d8::kTextureStageCount> stage_textures_{};
    // A bound buffer is held, so its address cannot be reused while it is bound.
    struct BoundStream {
        D3DHolder<d3d8::IDirect3DVertexBuffer8> buffer;
        d3d8::UINT stride = 0;
        bool known = false;
    };
    struct BoundIndices {
        D3DHolder<d3d8::IDirect3DIndexBuffer8> buffer;
        d3d8::UINT base_vertex = 0;
        bool known = false;
    };
    std::array<BoundStream, StreamTable::kMaxStreams> bound_streams_;
    BoundIndices bound_indices_;

    std::uint32_t texture_memory_ = 0;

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
