#pragma once

#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/render/render_device.h"

namespace qrn::testing {

// A render device that draws nothing and records the resource-gone notices it
// hears as "<operation> <resource address>" lines; when given a shared log, it
// also appends itself there for every notice, so tests can see the order in
// which devices were told. It keeps the items handed to its draws.
class RecordingDevice : public RenderDevice {
public:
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
    void set_wireframe(bool) override {}
    bool is_wireframe() override { return false; }
    void set_render_target(Texture*) override {}
    void begin_scene() override {}
    void clear(std::uint32_t) override {}
    void draw_indexed(RenderItem* item) override { indexed_draws.push_back(item); }
    void draw(RenderItem* item) override { draws.push_back(item); }
    void end_scene() override {}
    bool present(std::uint32_t) override { return false; }

private:
    void record(const char* operation, const void* resource)
    {
        heard.push_back(line(operation, resource));
        if (order_) order_->push_back(this);
    }

    std::vector<const RenderDevice*>* order_;
};

}  // namespace qrn::testing
