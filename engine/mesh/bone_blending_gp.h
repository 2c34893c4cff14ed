#pragma once

#include <vector>

#include "engine/math/vector3.h"
#include "engine/render/geometry_producer.h"

namespace qrn {

class Bones;
class Geometry;
class Topology;

// Skins a stored geometry at every draw: each vertex is blended between the
// matrices of up to four bones (indices from the last VC_BONEINDICES1 channel,
// four bytes; weights from the last VC_BONEWEIGHTS1 channel, two to four
// floats, or one bone at full weight without it) and gets a normal recomputed
// from the skinned positions. Output: the geometry's channels without bone
// indices and weights, with {CT_FLOAT3, VC_NORMAL} behind the first position
// channel (first when there is none). Changed: refilled before every draw.
//
// Record: the persistent name, then the object ids of geometry, topology and bones.
class BoneBlendingGP final : public GeometryProducer {
public:
    static constexpr std::uint32_t type_id = 0x1bd84428;
    static constexpr std::size_t kMaxBones = 32;

    bool is_a(std::uint32_t id) const override { return id == type_id || GeometryProducer::is_a(id); }
    std::uint32_t class_id() const override { return type_id; }
    void load(Archive& archive, ReferenceMap& references) override;
    void save(Archive& archive, ReferenceMap& references) const override;
    // Checks the sources (see check_sources).
    void post_load() override;

    Volatility volatility() const override { return Volatility::CHANGED; }
    void vertex_format(VertexFormat& format, std::uint32_t& count) const override;
    void fill(void* destination, std::uint32_t first, std::uint32_t count) override;

    // Throws std::runtime_error unless the sources can be skinned: all three
    // present, float-triple positions, a four-byte bone-index channel
    // (AssertionException "bone_index_channel!=0xffffffff" when missing),
    // weights of two to four floats, every bone index a vertex uses below
    // min(bone count, 32), and a topology fit for the geometry.
    void check_sources() const;

    Geometry* geometry = nullptr;
    Topology* topology = nullptr;
    Bones* bones = nullptr;

private:
    // Reused between fills so that the per-draw refill allocates nothing.
    VertexFormat format_;
    std::vector<Vector3> skinned_;
    std::vector<Vector3> normals_;
};

}  // namespace qrn
