#pragma once

#include "engine/mesh/mesh_producer.h"

namespace qrn {

// Draws a stored geometry with a texture-space frame per vertex for per-pixel
// lighting: the geometry's channels followed by {CT_FLOAT3, VC_S},
// {CT_FLOAT3, VC_T} and {CT_FLOAT3, VC_NORMAL}. The s and t axes follow the
// texture coordinates of the last VC_TEXCOORD0 channel (CT_FLOAT2); within a
// run of equal normal-group bytes they are averaged, and the normal is s x t,
// turned to the side of each vertex's geometric normal. Static.
class TextureSpaceGP final : public MeshProducer {
public:
    static constexpr std::uint32_t type_id = 0x5ed2532f;

    bool is_a(std::uint32_t id) const override { return id == type_id || MeshProducer::is_a(id); }
    std::uint32_t class_id() const override { return type_id; }

    void vertex_format(VertexFormat& format, std::uint32_t& count) const override;
    void fill(void* destination, std::uint32_t first, std::uint32_t count) override;

protected:
    // Also requires the mapping channel.
    void check_sources() const override;
};

}  // namespace qrn
