#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "engine/math/matrix.h"
#include "engine/math/vector3.h"

namespace qrn {
class Camera;
class RenderDevice;
class RenderingEnvironment;
class Texture;
}  // namespace qrn

// One square of the visible terrain: 16 x 16 cells of 250 units (17 x 17 vertices,
// vertex (row r, column c) at x0 + 250 c, z0 - 250 r, index 17 r + c), cut into 4 x 4
// sectors of 4 x 4 cells. Each sector is a bintree of right triangles with five
// levels; a per-frame level of detail picks the level of every sector and a
// force-split pass removes the cracks between sectors (and areas) of different
// levels. The area's data come from a tile of 17 x 17 composed samples that the
// window owns. The mesh core (levels, splits, indices, vertices, full-resolution
// triangles) needs no device; render and render_decal hand draws to one. Main
// thread only.
class LscpArea {
public:
    static constexpr int kVertexCount = 289;
    static constexpr int kMaxIndices = 1536;
    static constexpr int kTriangleCount = 512;

    // Position, colour (the tile's three light bytes, then the blend value) and
    // texture coordinates x / 1500, z / 1500.
    struct TerrainVertex {
        float x, y, z;
        std::uint8_t colour[4];
        float u, v;
    };
    // Position 5 units above the ground, normal (0, 1, 0), the brightness byte four
    // times and projected texture coordinates.
    struct DecalVertex {
        float x, y, z;
        float nx, ny, nz;
        std::uint8_t colour[4];
        float u, v;
    };

    // A bintree over 5 x 5 local vertices: the set of active nodes (bit n = node n)
    // and the neighbour sectors on sides 1 (previous row), 2 (next column), 3 (next
    // row) and 4 (previous column), none at the window's edge. Starts at level 1.
    class Sector {
    public:
        // Makes the active set exactly one level's set: the factor clamped to 1..5,
        // rounded to the nearest integer (halves to even); a factor that is not a
        // number counts as 5.
        void set_level(float factor);
        // Splits the nodes along each neighbour's shared edge that the neighbour has
        // split further, so both sides carry the same vertices.
        void conform();
        // Splits node n (first its parent path, then across its longest edge, except
        // back into `came_from`, -1 for none) unless it is already split.
        void force_split(int node, int came_from);
        // Appends the three area vertex indices of every active node in node order;
        // `base` is the area index of the sector's first vertex. Answers the count.
        int emit_indices(int base, std::uint16_t* out) const;

        bool active(int node) const noexcept { return (active_ >> node) & 1u; }
        std::uint64_t active_set() const noexcept { return active_; }
        void set_active_set(std::uint64_t set) noexcept { active_ = set; }
        // Side 1..4; null for none.
        Sector* neighbour(int side) const noexcept { return neighbours_[static_cast<std::size_t>(side)]; }
        void set_neighbour(int side, Sector* sector) noexcept { neighbours_[static_cast<std::size_t>(side)] = sector; }

    private:
        bool split_below(int node) const noexcept;

        std::array<Sector*, 5> neighbours_{};
        std::uint64_t active_ = 3;  // level 1
    };

    // One full-resolution triangle: corners, unit face normal (zero for a
    // degenerate one) and plane distance normal . third corner.
    struct Triangle {
        qrn::Vector3 corners[3];
        qrn::Vector3 normal;
        float distance;
    };

    LscpArea();
    ~LscpArea();
    LscpArea(const LscpArea&) = delete;
    LscpArea& operator=(const LscpArea&) = delete;

    // Side 0 previous window row, 1 next column, 2 next row, 3 previous column;
    // links this area's edge sectors on that side to the facing sectors of `area`
    // (none: unlinks them). The neighbour's own links are its caller's business.
    void set_neighbour(int side, LscpArea* area);
    LscpArea* neighbour(int side) const noexcept { return neighbours_[static_cast<std::size_t>(side)]; }

    // Gives the area its origin and its tile: heights and blend values 17 per row,
    // light colours 51 per row (three bytes a sample), none owned; they must stay
    // valid while the area shows them. Marks the vertices changed.
    void set_tile(const qrn::Vector3& origin, const std::uint8_t* heights, const std::uint8_t* blend,
                  const std::uint8_t* light);
    // The diffuse and second maps of the terrain draw; not owned.
    void set_textures(qrn::Texture* diffuse, qrn::Texture* second);

    // Chooses the level of every sector from the camera (its frustum, position, view
    // direction, near and far distances and field of view) and the landscape detail
    // (0..1): an area the frustum misses is invisible and takes level 5.
    void update_lod(const qrn::Camera& camera, float detail);
    // Conforms every sector, columns outer.
    void conform_sectors();
    // Rebuilds the current index list from the sectors' active sets (empty when
    // invisible). Answers the triangle count.
    int build_indices();

    // Builds the index list and queues the terrain draw when it is not empty, with
    // the environment's camera and fog; restarts the frame's decal draws. The
    // environment must outlive the frame. Answers the triangles queued.
    int render(qrn::RenderDevice& device, const qrn::RenderingEnvironment& environment);
    // Queues one decal draw of the current triangles the box touches (from a pool
    // reset by render), with its own box, texture, projection and brightness (0..1).
    // Answers the triangles queued.
    int render_decal(qrn::RenderDevice& device, const qrn::Vector3& box_min, const qrn::Vector3& box_max,
                     qrn::Texture* texture, const qrn::Matrix& projection, float brightness);
    // Writes into `out` the indices of the current triangles a decal box touches
    // (none unless the area is visible and the box overlaps it); answers the count.
    int select_decal_triangles(const qrn::Vector3& box_min, const qrn::Vector3& box_max,
                               std::uint16_t* out) const;

    // Writes the terrain vertices below `count` (of 289); with all 289, relinks the
    // sectors inside the area and restarts them at level 1. Clears the changed flag.
    // The positions, height range and full-resolution triangles follow the tile at
    // once (set_tile), so the ground queries never wait for a draw.
    void fill_vertices(TerrainVertex* out, std::uint32_t count);
    // The decal vertices below `count`, from the positions of the last fill.
    void fill_decal_vertices(DecalVertex* out, std::uint32_t count, const qrn::Vector3& box_min,
                             const qrn::Vector3& box_max, const qrn::Matrix& projection,
                             std::uint8_t brightness) const;

    // The ids of the two full-resolution triangles of the cell holding world (x, z);
    // false when the point lies outside the area or is not finite.
    bool cell_triangles(float x, float z, int ids[2]) const;
    // Triangle id 0..511 (sector position * 32 + leaf) of the current tile; a zero
    // triangle for any other id.
    Triangle triangle(int id) const;

    const qrn::Vector3& origin() const noexcept { return origin_; }
    bool visible() const noexcept { return visible_; }
    bool changed() const noexcept { return changed_; }
    float lod_factor() const noexcept { return lod_factor_; }
    float min_height() const noexcept { return min_height_; }
    float max_height() const noexcept { return max_height_; }
    int index_count() const noexcept { return index_count_; }
    const std::uint16_t* indices() const noexcept { return indices_.data(); }
    // Sector column i, row j (0..3).
    Sector& sector(int i, int j) noexcept { return sectors_[static_cast<std::size_t>(4 * j + i)]; }
    const qrn::Vector3& vertex_position(int index) const noexcept { return positions_[static_cast<std::size_t>(index)]; }
    const std::uint8_t* heights() const noexcept { return heights_; }

private:
    struct Drawing;
    friend struct Drawing;

    // Positions, height range, and the corners, normals and planes of the 512
    // full-resolution triangles, from the tile.
    void rebuild_surface();
    void link_inner_sectors();

    qrn::Vector3 origin_;
    std::array<LscpArea*, 4> neighbours_{};
    std::array<Sector, 16> sectors_;
    std::array<qrn::Vector3, kTriangleCount> normals_{};
    std::array<float, kTriangleCount> distances_{};
    std::array<qrn::Vector3, kVertexCount> positions_{};
    std::array<std::array<std::uint16_t, 3>, kTriangleCount> corners_{};
    const std::uint8_t* heights_ = nullptr;
    const std::uint8_t* light_ = nullptr;
    const std::uint8_t* blend_ = nullptr;
    float lod_factor_ = 5.0f;
    bool visible_ = false;
    float min_height_ = -65536.0f;
    float max_height_ = 65536.0f;
    int index_count_ = 0;
    std::array<std::uint16_t, kMaxIndices> indices_{};
    bool changed_ = true;
    std::unique_ptr<Drawing> drawing_;
};
