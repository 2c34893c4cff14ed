#pragma once

#include "engine/mesh/mesh_producer.h"

namespace qrn {

// Draws a stored geometry with a smoothed normal added to every vertex: the
// geometry's channels with {CT_FLOAT3, VC_NORMAL} inserted behind the first
// bone-weight channel, else behind the last position channel, else first.
// Static: the device fills its buffer once.
class NormalManagingGP final : public MeshProducer {
public:
    static constexpr std::uint32_t type_id = 0x2c1f096f;

    bool is_a(std::uint32_t id) const override { return id == type_id || MeshProducer::is_a(id); }
    std::uint32_t class_id() const override { return type_id; }

    void vertex_format(VertexFormat& format, std::uint32_t& count) const override;
    // Copies the stored channels and writes the normals: area-weighted face
    // normals summed over each run of equal normal-group bytes, normalised
    // (a sum shorter than 0.0001 gives (0, 0, 0)).
    void fill(void* destination, std::uint32_t first, std::uint32_t count) override;
};

}  // namespace qrn
