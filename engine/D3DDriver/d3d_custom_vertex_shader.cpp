#include "engine/D3DDriver/d3d_custom_vertex_shader.h"

#include <algorithm>

#include "engine/D3DDriver/d3d_render_device.h"
#include "engine/core/exceptions.h"
#include "engine/render/geometry_producer.h"
#include "engine/render/light.h"
#include "engine/render/render_exceptions.h"
#include "engine/render/shader_parameter_source.h"

namespace qrn {

using namespace d3d8;

D3DCustomVertexShader::D3DCustomVertexShader(D3DRenderDevice& device, LinkerBinding& linker,
                                             std::span<const std::int32_t> program)
    : device_(device), linked_(linker, program)
{
}

D3DCustomVertexShader::~D3DCustomVertexShader() { declarations_.release(device_.direct3d_device()); }

DWORD D3DCustomVertexShader::shader_for_streams(D3DRenderDevice& device, std::span<GeometryProducer* const> streams,
                                                StreamTable& table)
{
    QRN_ASSERT(streams.size() <= StreamTable::kMaxStreams);
    const auto& input_slots = linked_.input_slots();
    declaration_.clear();
    for (std::size_t i = 0; i < streams.size(); ++i) {
        QRN_ASSERT(streams[i] != nullptr);
        StreamEntry& entry = table.streams[i];
        streams[i]->vertex_format(entry.format, entry.vertex_count);
        entry.repacked = false;
        entry.fixed_order = true;
        std::uint32_t previous_order = 0;
        for (const VertexChannel& channel : entry.format) {
            const std::uint32_t order = fixed_function_order(channel.component);
            if (order <= previous_order) entry.fixed_order = false;
            previous_order = order;
        }

        // The stream token leads the stream's tokens, skips included, so that
        // every skip counts in its own stream.
        const bool read = std::any_of(entry.format.begin(), entry.format.end(), [&](const VertexChannel& channel) {
            return channel.component < kVertexComponentCount && input_slots[channel.component] >= 0;
        });
        if (!read) continue;
        declaration_.push_back(D3DVSD_STREAM(DWORD(i)));
        for (const VertexChannel& channel : entry.format) {
            const int slot = channel.component < kVertexComponentCount ? input_slots[channel.component] : -1;
            if (slot < 0) {
                declaration_.push_back(D3DVSD_SKIP(element_size(channel.type) / 4));
                continue;
            }
            const int type = declaration_type(channel.type);
            if (type < 0) return 0;
            declaration_.push_back(D3DVSD_REG(DWORD(slot), DWORD(type)));
        }
    }
    declaration_.push_back(D3DVSD_END());

    if (const DWORD handle = declarations_.find(declaration_)) return handle;
    DWORD handle = 0;
    const HRESULT result =
        device.direct3d_device()->CreateVertexShader(declaration_.data(), linked_.function_tokens().data(), &handle, 0);
    if (result == D3DERR_INVALIDCALL) return 0;
    if (FAILED(result)) {
        throw D3DCallFailedException("Could not render object because IDirect3D8::CreateVertexShader call failed.",
                                     result);
    }
    declarations_.add(declaration_, handle);
    return handle;
}

void D3DCustomVertexShader::update_parameters(D3DRenderDevice& device, ShaderParameterSource& source)
{
    TransformSP* const transform = source.transform();
    if (!transform) throw AssertionException("tsp!=0", __FILE__, __LINE__);
    const Matrix& world = *transform->world();

    light_positions_.clear();
    if (LightSP* const light = source.light()) {
        const LightSet* const lights = light->lights();
        const std::size_t available = lights ? lights->lights.size() : 0;
        const std::size_t n = std::min<std::size_t>(linked_.light_position_count(), available);
        object_position_ = world.translation();
        if (n != 0) {
            choose_lights(*lights, n);
        } else {
            selected_lights_.clear();
        }
        for (const SelectedLight& selected : selected_lights_) {
            light_positions_.push_back(selected.light->world_matrix().translation());
        }
    }
    linked_.write_constants(device, world, *transform->view(), *transform->projection(), light_positions_);
}

}  // namespace qrn
