#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/D3DDriver/d3d_buffers.h"
#include "engine/D3DDriver/d3d_pixel_shader.h"
#include "engine/D3DDriver/d3d_texture.h"
#include "engine/D3DDriver/vertex_processor_cache.h"
#include "engine/render/light_indices.h"

namespace qrn {

class GeometryProducer;
class IndexProducer;
class Texture;

// What a Direct3D device makes for the engine's resources and programs, kept
// until the resource goes, the device is released or it is recovered after
// being lost. Light indices outlive both: a light keeps its index.
struct D3DResourceCache {
    LightIndices light_indices;
    VertexProcessorCache vertex_processors;
    // By pixel-shader id 0..12 (10 stays empty).
    std::array<std::unique_ptr<D3DPixelShader>, 13> pixel_shaders;
    std::unordered_map<const Texture*, std::unique_ptr<D3DTexture>> textures;
    std::unordered_map<const GeometryProducer*, StaticVertexBuffer> vertex_buffers;
    std::unordered_map<const IndexProducer*, StaticIndexBuffer> index_buffers;

    // Working space of the vertex conversions, kept to keep its room.
    std::vector<std::uint8_t> scratch;
    VertexFormat producer_format;
    std::vector<std::uint32_t> channels;

    // Frees everything made on the Direct3D device (not the light indices);
    // shaders and processors delete their Direct3D shaders while it exists.
    void release()
    {
        vertex_processors.clear();
        for (auto& shader : pixel_shaders) shader.reset();
        textures.clear();
        vertex_buffers.clear();
        index_buffers.clear();
    }
};

}  // namespace qrn
