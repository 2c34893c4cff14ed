#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <vector>

#include "engine/D3DDriver/d3d_vertex_shader.h"

namespace qrn {

class D3DRenderDevice;

// Makes the processor of a linked-fragment program (first instruction id below
// 23) for a device that reports programmable vertex shaders. It may throw
// CapabilityViolationException (the program does not link), which the cache
// turns into "no processor", or answer null for the same.
using LinkedProcessorFactory =
    std::function<std::unique_ptr<D3DVertexShader>(D3DRenderDevice& device, std::span<const std::int32_t> program)>;

// A device's vertex processors by program (instruction ids compared element by
// element). The first instruction decides the kind: 23 to 26 fixed function,
// below 23 a linked program (through the factory, on devices with vertex
// shaders only), anything else none. A processor that cannot be made is not
// remembered, so the next draw tries again.
class VertexProcessorCache {
public:
    // The processor of `program`, made now when it is new; null when the
    // program cannot run on the device. Throws what a processor's
    // construction throws besides CapabilityViolationException.
    D3DVertexShader* get(D3DRenderDevice& device, const std::vector<std::int32_t>& program);

    // Destroys every processor (they delete their vertex shaders on the device
    // while it still exists).
    void clear() { processors_.clear(); }
    std::size_t size() const { return processors_.size(); }

    // Without a factory, linked programs have no processor.
    void set_linked_factory(LinkedProcessorFactory factory) { linked_factory_ = std::move(factory); }
    bool has_linked_factory() const { return bool(linked_factory_); }

private:
    std::map<std::vector<std::int32_t>, std::unique_ptr<D3DVertexShader>> processors_;
    LinkedProcessorFactory linked_factory_;
};

}  // namespace qrn
