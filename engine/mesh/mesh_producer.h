#pragma once

#include <cstdint>

#include "engine/render/geometry_producer.h"

namespace qrn {

class Geometry;
class Topology;

// A geometry producer over a stored geometry and the topology of its
// triangles (neither owned). Record: the two object ids. Loading checks that
// the pair can be drawn: a CT_FLOAT3 position channel, a triangle list whose
// indices stay below the vertex count, and a normal-group byte per vertex.
class MeshProducer : public GeometryProducer {
public:
    void load(Archive& archive, ReferenceMap& references) override;
    void save(Archive& archive, ReferenceMap& references) const override;
    // Throws std::runtime_error when the sources cannot be drawn (see check_sources).
    void post_load() override;

    Geometry* geometry = nullptr;
    Topology* topology = nullptr;

protected:
    // Throws std::runtime_error for missing sources or channels that the
    // producer reads in the wrong type; the topology's checks as
    // Topology::check_triangles_for.
    virtual void check_sources() const;
    // The geometry, or std::runtime_error when there is none.
    const Geometry& source() const;
    // Throws std::out_of_range unless vertices first .. first + count - 1 exist.
    void check_window(std::uint32_t first, std::uint32_t count) const;
};

// Copies channel j of geometry, vertices first .. first + count - 1, into
// interleaved vertices of `stride` bytes at byte `offset` of each.
void copy_channel(const Geometry& geometry, std::size_t j, void* destination, std::uint32_t offset,
                  std::uint32_t stride, std::uint32_t first, std::uint32_t count);

// Where a generated normal goes in a stored format: behind the first
// VC_BONEWEIGHTS1 channel, else behind the last VC_POSITION channel, else first.
std::size_t normal_insertion_index(const VertexFormat& format);

}  // namespace qrn
