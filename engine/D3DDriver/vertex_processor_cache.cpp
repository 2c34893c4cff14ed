#include "engine/D3DDriver/vertex_processor_cache.h"

#include "engine/D3DDriver/d3d_fixed_function_shader.h"
#include "engine/D3DDriver/d3d_render_device.h"
#include "engine/render/render_exceptions.h"
#include "engine/render/render_method.h"

namespace qrn {

D3DVertexShader* VertexProcessorCache::get(D3DRenderDevice& device, const std::vector<std::int32_t>& program)
{
    if (const auto found = processors_.find(program); found != processors_.end()) return found->second.get();
    if (program.empty()) return nullptr;

    const std::int32_t first = program.front();
    std::unique_ptr<D3DVertexShader> processor;
    try {
        if (first >= RenderMethod::kFixedFunctionBegin && first < RenderMethod::kFixedFunctionEnd) {
            processor = std::make_unique<D3DFixedFunctionShader>(device, program);
        } else if (first >= 0 && first < RenderMethod::kFixedFunctionBegin) {
            const bool programmable = (device.caps().VertexShaderVersion & 0xFFFF) != 0;
            if (!programmable || !linked_factory_) return nullptr;
            processor = linked_factory_(device, program);
        }
    } catch (const CapabilityViolationException&) {
        return nullptr;
    }
    if (!processor) return nullptr;
    return processors_.emplace(program, std::move(processor)).first->second.get();
}

}  // namespace qrn
