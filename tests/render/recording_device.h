#pragma once

#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/render/render_device.h"
#include "engine/render/render_item.h"

namespace qrn::testing {

// A render device that draws nothing and records the resource-gone notices it
// hears as "<operation> <resource address>" lines; when given a shared log, it
// also appends itself there for every notice, so tests can see the order in
// which devices were told. It keeps the items handed to its draws, and with
// every draw what the item said at the moment it was queued, so a test can tell
// a batch changed after queueing from one queued that way. It remembers the
// wireframe switch.
class RecordingDevice : public RenderDevice {
public:
    // One draw as queued: the item, which call queued it, and the item's values then.
    struct QueuedBatch {
        RenderItem* item = nullptr;
        bool indexed = false;
        std::uint32_t layer = 0;
        std::uint32_t primitive_type = 0;
        std::uint32_t primitive_count = 0;
        std::uint32_t first_vertex = 0;
        std::uint32_t first_index = 0;
        std::uint32_t vertex_count = 0;
    };

    explicit RecordingDevice(std::vector<const RenderDevice*>* order = nullptr) : order_(order) {}

    static std::string line(const char* operation, const void* resource)
    {
        char address[32];
        std::snprintf(address, sizeof address, "%p", resource);
        return std::string(operation) + " " + address;
    }

    std::vector<std::string> heard;
    std::vector<RenderItem*> indexed_draws;
    std::vector<RenderItem*> draws;
    // Every draw and indexed draw in call order.
    std::vector<QueuedBatch> batches;
    bool wireframe = false;
    // How often set_wireframe was called.
    std::uint32_t wireframe_switches = 0;
    // How often restore_lost_device was called.
    std::uint32_t restores = 0;

    void go_fullscreen(std::uint32_t, std::uint32_t) override {}
    void go_windowed() override {}
    void release_device() override {}
    SmartHandle<ParameterBlock> create_parameter_block() override { throw std::logic_error("not recorded"); }
    void apply_parameter_block(ParameterBlock*) override {}
    void set_viewport(float, float, float, float) override {}
    void get_viewport(float*, float*, float*, float*) override {}
    void save_screenshot(const std::string&) override {}
    void prepare_texture(Texture*) override {}
    void index_producer_destroyed(IndexProducer* producer) override { record("index_producer_destroyed", producer); }
    void geometry_producer_destroyed(GeometryProducer* producer) override
    {
        record("geometry_producer_destroyed", producer);
    }
    void texture_destroyed(Texture* texture) override { record("texture_destroyed", texture); }
    void light_destroyed(Light* light) override { record("light_destroyed", light); }
    void set_environment(ShaderParameterSource*) override {}
    void set_clear_colour(std::uint32_t) override {}
    std::uint32_t get_clear_colour() override { return 0; }
    void set_gamma_ramp(const GammaRamp*) override {}
    void get_render_list(std::vector<RenderListEntry>&) override {}
    void set_render_list(const std::vector<RenderListEntry>&) override {}
    std::uint32_t frame_count() override { return 0; }
    std::uint64_t primitive_count() override { return 0; }
    std::uint64_t vertex_count() override { return 0; }
    std::uint32_t texture_count() override { return 0; }
    std::uint32_t texture_memory() override { return 0; }
    std::uint32_t vertex_buffer_count() override { return 0; }
    std::uint32_t buffer_memory() override { return 0; }
    void set_immediate(bool) override {}
    void set_wireframe(bool on) override
    {
        wireframe = on;
        ++wireframe_switches;
    }
    bool is_wireframe() override { return wireframe; }
    void set_render_target(Texture*) override {}
    void begin_scene() override {}
    void clear(std::uint32_t) override {}
    void draw_indexed(RenderItem* item) override
    {
        indexed_draws.push_back(item);
        queue(item, true);
    }
    void draw(RenderItem* item) override
    {
        draws.push_back(item);
        queue(item, false);
    }
    void end_scene() override {}
    bool present(std::uint32_t) override { return false; }
    // Counts the calls; answers false (a recording device is never lost).
    bool restore_lost_device(bool) override
    {
        ++restores;
        return false;
    }

private:
    void queue(RenderItem* item, bool indexed)
    {
        batches.push_back({item, indexed, item->layer, item->primitive_type, item->primitive_count,
                           item->first_vertex, item->first_index, item->vertex_count});
    }

    void record(const char* operation, const void* resource)
    {
        heard.push_back(line(operation, resource));
        if (order_) order_->push_back(this);
    }

    std::vector<const RenderDevice*>* order_;
};

}  // namespace qrn::testing
