#pragma once

#include "engine/D3DDriver/vertex_processor_cache.h"
#include "engine/render/light_indices.h"

namespace qrn {

// What a Direct3D device makes for the engine's resources and programs, kept
// until the resource goes, the device is released or it is recovered after
// being lost. Light indices outlive both: a light keeps its index.
struct D3DResourceCache {
    LightIndices light_indices;
    VertexProcessorCache vertex_processors;

    // Frees everything made on the Direct3D device (not the light indices).
    void release() { vertex_processors.clear(); }
};

}  // namespace qrn
