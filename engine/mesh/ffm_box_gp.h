#pragma once

#include <cstdint>
#include <vector>

#include "engine/math/matrix.h"
#include "engine/mesh/geometry.h"
#include "engine/render/geometry_producer.h"

namespace qrn {

class Object3D;
class Topology;

// Deforms a mesh between two shapes of it (same vertices in the same order):
// a lattice of nx x ny x nz blend values laid over the mesh's box is
// interpolated trilinearly at every vertex; 0 keeps the primary shape, 1 gives
// the secondary one. Normals blend the same way from normals computed once for
// both shapes. Made by code, not stored: load reads only the name, save writes nothing.
//
// Use: set_primary, set_secondary, set_source, set_lattice_size, fit_to_bounds,
// then any number of set_lattice_value; each change makes the producer
// CHANGED until the device's next fill.
class FFMBoxGP final : public GeometryProducer {
public:
    static constexpr std::uint32_t type_id = 0x04eb51ca;

    FFMBoxGP();

    bool is_a(std::uint32_t id) const override { return id == type_id || GeometryProducer::is_a(id); }
    std::uint32_t class_id() const override { return type_id; }
    void save(Archive&, ReferenceMap&) const override {}

    // The two shapes (not owned).
    void set_primary(Geometry* primary) { primary_ = primary; }
    void set_secondary(Geometry* secondary) { secondary_ = secondary; }
    // Computes the normals of both shapes over the topology's triangles.
    // Throws AssertionException "_primary", "_secondary",
    // "_secondary->size()==_primary->size()" or "!have_normal" (the primary
    // has normals of its own), and what Geometry::generate_normals throws.
    void set_source(const Topology& topology);

    // A new lattice with every value 0; does not mark the producer changed.
    // Throws std::runtime_error "FFMBox must have positive sides" for a side
    // below 1 (and "FFMBox lattice is too large" past 2^24 points), keeping
    // the old lattice.
    void set_lattice_size(int nx, int ny, int nz);
    // Lays the lattice over the node's box, from point (0, 0, 0) at its minimum
    // to (nx - 1, ny - 1, nz - 1) at its maximum; an axis without extent maps to 0.
    void fit_to_bounds(const Object3D& node);
    // Throws std::out_of_range for a point outside the lattice.
    void set_lattice_value(std::uint32_t i, std::uint32_t j, std::uint32_t k, float value);
    float lattice_value(std::uint32_t i, std::uint32_t j, std::uint32_t k) const;

    // CHANGED after a lattice value was set, STATIC after a fill.
    Volatility volatility() const override { return changed_ ? Volatility::CHANGED : Volatility::STATIC; }
    // The primary's channels with {CT_FLOAT3, VC_NORMAL} behind the first
    // bone-weight channel, else the last position channel, else first.
    void vertex_format(VertexFormat& format, std::uint32_t& count) const override;
    // Vertices outside the fitted box take the value of the nearest lattice cell.
    void fill(void* destination, std::uint32_t first, std::uint32_t count) override;

private:
    std::size_t index(std::uint32_t i, std::uint32_t j, std::uint32_t k) const;
    // The blend value at lattice coordinates q.
    float blend_at(const Vector3& q) const;

    Geometry* primary_ = nullptr;
    Geometry* secondary_ = nullptr;
    Geometry primary_normals_;
    Geometry secondary_normals_;
    std::uint32_t changed_ = 0;
    std::uint32_t nx_ = 1, ny_ = 1, nz_ = 1;
    std::vector<float> lattice_values_;
    // Maps a primary position to lattice coordinates; all zero until fitted.
    Matrix lattice_transform_;
};

}  // namespace qrn
