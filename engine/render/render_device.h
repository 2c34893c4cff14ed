#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/smart_handle.h"

namespace qrn {

class GeometryProducer;
class IndexProducer;
class Light;
class ParameterBlock;
class ShaderParameterSource;
class Texture;
struct RenderItem;

// One layer of a device's render list. mode is kept with the entry and handed
// back unchanged; the device does not interpret it.
struct RenderListEntry {
    std::uint32_t layer = 0;
    std::uint32_t mode = 0;

    friend bool operator==(const RenderListEntry&, const RenderListEntry&) = default;
};

// Red, green and blue ramps of 256 entries, handed to the display unchanged.
struct GammaRamp {
    std::uint16_t red[256];
    std::uint16_t green[256];
    std::uint16_t blue[256];
};

// The renderer as the engine and the game see it. A device is in the engine
// context's device set from the end of its constructor to the start of its
// destructor, so that resources can tell it they are gone (DeviceSet). An
// engine context must exist while any device does.
//
// Frame order: begin_scene, clear, draw / draw_indexed, end_scene, present.
// set_render_list, go_fullscreen, go_windowed, apply_parameter_block and
// release_device are called only between frames.
class RenderDevice {
public:
    // Enters the engine context's device set; throws AssertionException when no
    // engine context exists.
    RenderDevice();
    // Leaves the device set.
    virtual ~RenderDevice();

    RenderDevice(const RenderDevice&) = delete;
    RenderDevice& operator=(const RenderDevice&) = delete;

    // Display modes and the device's life.
    virtual void go_fullscreen(std::uint32_t width, std::uint32_t height) = 0;
    virtual void go_windowed() = 0;
    virtual void release_device() = 0;
    virtual SmartHandle<ParameterBlock> create_parameter_block() = 0;
    virtual void apply_parameter_block(ParameterBlock* block) = 0;

    // Viewport as fractions of the back buffer; get_viewport writes only the
    // pointers that are not null.
    virtual void set_viewport(float x, float y, float width, float height) = 0;
    virtual void get_viewport(float* x, float* y, float* width, float* height) = 0;
    virtual void save_screenshot(const std::string& file_name) = 0;

    // Make device-side objects now rather than at first use. Only textures have
    // anything to make; the others do nothing unless a device overrides them.
    virtual void prepare_index_producer(IndexProducer*) {}
    virtual void prepare_geometry_producer(GeometryProducer*) {}
    virtual void prepare_texture(Texture* texture) = 0;
    virtual void prepare_light(Light*) {}

    // Resource-gone notices (see DeviceSet): the device drops what it keeps for
    // the resource, and ignores one it never used. They must not throw.
    virtual void index_producer_destroyed(IndexProducer* producer) = 0;
    virtual void geometry_producer_destroyed(GeometryProducer* producer) = 0;
    virtual void texture_destroyed(Texture* texture) = 0;
    virtual void light_destroyed(Light* light) = 0;

    // The parameter parts that apply where a draw's own source has none.
    virtual void set_environment(ShaderParameterSource* environment) = 0;
    virtual void set_clear_colour(std::uint32_t argb) = 0;
    virtual std::uint32_t get_clear_colour() = 0;
    virtual void set_gamma_ramp(const GammaRamp* ramp) = 0;

    // The layers of the render list, drawn in this order at end_scene.
    virtual void get_render_list(std::vector<RenderListEntry>& entries) = 0;
    virtual void set_render_list(const std::vector<RenderListEntry>& entries) = 0;

    // Counters since creation, and what the device currently holds.
    virtual std::uint32_t frame_count() = 0;
    virtual std::uint64_t primitive_count() = 0;
    virtual std::uint64_t vertex_count() = 0;
    virtual std::uint32_t texture_count() = 0;
    virtual std::uint32_t texture_memory() = 0;
    virtual std::uint32_t vertex_buffer_count() = 0;
    virtual std::uint32_t buffer_memory() = 0;

    // true: draws happen at once; false: they wait in the render list until end_scene.
    virtual void set_immediate(bool immediate) = 0;
    virtual void set_wireframe(bool wireframe) = 0;
    virtual bool is_wireframe() = 0;

    // Renders into a render-target texture, or back into the back buffer (null).
    virtual void set_render_target(Texture* target) = 0;

    virtual void begin_scene() = 0;
    // flags are Direct3D clear bits; clears with the clear colour, depth 1, stencil 0.
    virtual void clear(std::uint32_t flags) = 0;
    // The item must stay alive until end_scene (it may be queued).
    virtual void draw_indexed(RenderItem* item) = 0;
    virtual void draw(RenderItem* item) = 0;
    virtual void end_scene() = 0;
    // Shows the frame; restores a lost device.
    virtual bool present(std::uint32_t unused) = 0;
    // Shows the frame and, when presenting reports the device lost and it can be
    // reset, frees the device-bound resources and resets it; answers whether it
    // did. After a movie the device may have lost the screen to the movie.
    virtual bool restore_lost_device(bool unused) = 0;
};

}  // namespace qrn
