#pragma once

#include <cstdint>
#include <vector>

#include "engine/math/vector3.h"
#include "engine/persist/persistent_object.h"
#include "engine/render/vertex_format.h"

namespace qrn {

class Topology;

// Typed vertex channels of a fixed number of vertices, one array per channel
// (not interleaved; producers interleave when they fill).
//
// Record: u32 vertex count, u32 channel count N, N x (u32 type, u32 component),
// the channel arrays in channel order, then the name when bytes are left.
class Geometry : public PersistentObject {
public:
    static constexpr std::uint32_t type_id = 0x7ab072d3;

    bool is_a(std::uint32_t id) const override { return id == type_id || PersistentObject::is_a(id); }
    std::uint32_t class_id() const override { return type_id; }
    // Throws std::runtime_error for an unknown channel type or counts the record cannot hold.
    void load(Archive& archive, ReferenceMap& references) override;
    void save(Archive& archive, ReferenceMap& references) const override;

    // Gives the geometry `size` vertices of `format`, keeping the data of every
    // channel whose type and component both match an old channel (the first
    // min(old size, size) vertices). Other values start as zero.
    void set_format(std::uint32_t size, const VertexFormat& format);

    // Fills this geometry's last normal channel with smoothed normals of the
    // positions of `geometry` (its last position channel) over the triangles
    // of `topology`: area-weighted face normals summed per vertex, then summed
    // and normalised per run of equal normal-group bytes. Throws
    // AssertionException for a missing channel, a vertex-count mismatch, or a
    // topology that is no triangle list; std::runtime_error for indices or
    // normal groups that do not fit the geometry.
    void generate_normals(const Geometry& geometry, const Topology& topology);

    std::uint32_t size() const noexcept { return size_; }
    const VertexFormat& format() const noexcept { return format_; }
    std::uint32_t vertex_size() const noexcept { return vertex_size_; }

    // The array of channel j: size() elements of its type's size.
    const std::uint8_t* channel_data(std::size_t j) const { return data_.data() + offsets_[j]; }
    std::uint8_t* channel_data(std::size_t j) { return data_.data() + offsets_[j]; }
    // Channel j's array as three floats per vertex; the channel must be CT_FLOAT3.
    const Vector3* vectors(std::size_t j) const;
    Vector3* vectors(std::size_t j);

    // The first or last channel with the component, or -1.
    int first_channel(VertexComponent component) const;
    int last_channel(VertexComponent component) const;

private:
    void lay_out(std::uint32_t size, const VertexFormat& format);

    std::uint32_t size_ = 0;
    VertexFormat format_;
    std::vector<std::uint32_t> offsets_;
    std::uint32_t vertex_size_ = 0;
    std::vector<std::uint8_t> data_;
};

}  // namespace qrn
