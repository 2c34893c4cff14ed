#pragma once

#include <cstdint>
#include <vector>

namespace qrn {

class GeometryProducer;
class IndexProducer;
class RenderMethod;
class ShaderParameterSource;

// One draw as a renderable describes it; renderables embed one per batch. A
// queued draw keeps a plain pointer to the item, so its owner keeps it alive
// until the frame has ended. Nothing here is owned.
struct RenderItem {
    // The render-list layer the draw is queued under.
    std::uint32_t layer = 0;
    // The object's view-space depth, set by its owner at each render; the device does not read it.
    float depth_key = 0.0f;
    // A primitive type code of IndexProducer (0 point list .. 5 triangle fan).
    std::uint32_t primitive_type = 0;
    // The alternative to try first; the device moves it on to the next one for
    // good when an alternative cannot be used, so it names the one that draws.
    RenderMethod* method = nullptr;
    ShaderParameterSource* parameters = nullptr;
    // Vertex sources, stream 0 first, at most 16.
    std::vector<GeometryProducer*> streams;
    std::uint32_t first_vertex = 0;
    std::uint32_t primitive_count = 0;
    // Indexed draws only: the index source, its first index, and the number of
    // vertices the draw spans from first_vertex.
    IndexProducer* indices = nullptr;
    std::uint32_t first_index = 0;
    std::uint32_t vertex_count = 0;
};

}  // namespace qrn
