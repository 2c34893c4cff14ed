// The device-free core of a terrain area: sector levels, crack removal, index
// emission, the vertex fill and the full-resolution triangles.
#include "Source/Landscape/LscpArea.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "Source/Landscape/LscpAreaTables.h"
#include "engine/scene/camera.h"

namespace {

constexpr float kCell = 250.0f;
constexpr float kArea = 4000.0f;
constexpr float kUvScale = 0.00066666666f;  // 1 / 1500

// The area index of local sector vertex k for a sector whose first vertex is base.
constexpr int area_vertex(int base, int k) { return base + (k / 5) * 17 + k % 5; }

// The first area vertex of sector (column i, row j).
constexpr int sector_base(int i, int j) { return j * 68 + i * 4; }

}  // namespace

// ---- Sector ----

void LscpArea::Sector::set_level(float factor)
{
    if (std::isnan(factor)) factor = 5.0f;
    factor = std::clamp(factor, 1.0f, 5.0f);
    // Nearest integer, halves to the even one.
    int level = static_cast<int>(std::floor(factor + 0.5f));
    if (static_cast<float>(level) - factor == 0.5f && (level & 1) != 0) --level;
    active_ = lscp::level_mask(level);
}

bool LscpArea::Sector::split_below(int node) const noexcept
{
    for (int n = node; n < lscp::kFirstLeaf;) {
        n = lscp::first_child(n);
        if (active(n)) return true;
    }
    return false;
}

void LscpArea::Sector::force_split(int node, int came_from)
{
    if (node >= lscp::kFirstLeaf) return;  // leaves are never split
    if (!active(node)) {
        if (split_below(node)) return;
        const int parent = lscp::kParent[static_cast<std::size_t>(node)];
        if (parent < 0) return;  // not a cut of the tree: nothing to split
        force_split(parent, -1);
        if (!active(node)) return;
    }
    const lscp::BaseNeighbour base = lscp::kBaseNeighbour[node];
    if (base.node != came_from) {
        if (base.side == 0) {
            force_split(base.node, node);
        } else if (Sector* other = neighbour(base.side)) {
            other->force_split(base.node, node);
        }
    }
    active_ &= ~(std::uint64_t{1} << node);
    active_ |= (std::uint64_t{1} << lscp::first_child(node)) | (std::uint64_t{1} << lscp::second_child(node));
}

void LscpArea::Sector::conform()
{
    for (const lscp::ConformRule& rule : lscp::kConformRules) {
        const Sector* other = neighbour(rule.side);
        if (other == nullptr) continue;
        if (other->active(rule.test[0]) || other->active(rule.test[1])) continue;
        force_split(rule.split, -1);
        for (const auto& more : rule.more)
            if (!other->active(more.test[0]) && !other->active(more.test[1])) force_split(more.split, -1);
    }
}

int LscpArea::Sector::emit_indices(int base, std::uint16_t* out) const
{
    int count = 0;
    for (std::uint64_t set = active_; set != 0; set &= set - 1) {
        const int node = std::countr_zero(set);
        if (node >= lscp::kNodeCount) break;
        for (const std::uint8_t k : lscp::kNodeVertices[node])
            out[count++] = static_cast<std::uint16_t>(area_vertex(base, k));
    }
    return count;
}

// ---- Area ----

void LscpArea::set_neighbour(int side, LscpArea* area)
{
    if (side < 0 || side > 3) return;
    neighbours_[static_cast<std::size_t>(side)] = area;
    for (int k = 0; k < 4; ++k) {
        // This area's edge sector, the facing sector of the neighbour, and the sector side.
        switch (side) {
        case 0: sector(k, 0).set_neighbour(1, area ? &area->sector(k, 3) : nullptr); break;
        case 1: sector(3, k).set_neighbour(2, area ? &area->sector(0, k) : nullptr); break;
        case 2: sector(k, 3).set_neighbour(3, area ? &area->sector(k, 0) : nullptr); break;
        default: sector(0, k).set_neighbour(4, area ? &area->sector(3, k) : nullptr); break;
        }
    }
}

void LscpArea::set_tile(const qrn::Vector3& origin, const std::uint8_t* heights, const std::uint8_t* blend,
                        const std::uint8_t* light)
{
    origin_ = origin;
    heights_ = heights;
    blend_ = blend;
    light_ = light;
    changed_ = true;
    rebuild_surface();
}

void LscpArea::update_lod(const qrn::Camera& camera, float detail)
{
    const qrn::Vector3 box_min(origin_.x, min_height_, origin_.z - 4250.0f);
    const qrn::Vector3 box_max(origin_.x + 4250.0f, max_height_, origin_.z);
    if (!camera.frustum().contains_box(box_min, box_max)) {
        visible_ = false;
        lod_factor_ = 5.0f;
        for (Sector& s : sectors_) s.set_level(5.0f);
        return;
    }
    visible_ = true;
    const qrn::Vector3 centre = (box_min + box_max) * 0.5f;
    const qrn::Matrix& world = camera.object_to_world();
    const qrn::Vector3 position(world.m[3][0], world.m[3][1], world.m[3][2]);
    const qrn::Vector3 back(world.m[2][0], world.m[2][1], world.m[2][2]);
    const float depth = qrn::dot(position - centre, back);
    float factor = 5.0f;
    if (depth > camera.near_distance)
        factor = camera.far_distance /
                 ((3.25f - 3.0f * std::sqrt(detail)) * std::tan(camera.field_of_view * 0.5f) * depth);
    lod_factor_ = factor;
    for (Sector& s : sectors_) s.set_level(factor);
}

void LscpArea::conform_sectors()
{
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) sector(i, j).conform();
}

int LscpArea::build_indices()
{
    index_count_ = 0;
    if (!visible_) return 0;
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i)
            index_count_ += sector(i, j).emit_indices(sector_base(i, j), indices_.data() + index_count_);
    return index_count_ / 3;
}

int LscpArea::select_decal_triangles(const qrn::Vector3& box_min, const qrn::Vector3& box_max,
                                     std::uint16_t* out) const
{
    if (!visible_ || box_max.x < origin_.x || box_min.x > origin_.x + 4250.0f || box_max.z < origin_.z - 4250.0f ||
        box_min.z > origin_.z)
        return 0;
    int count = 0;
    for (int t = 0; t + 2 < index_count_; t += 3) {
        const qrn::Vector3& a = positions_[indices_[static_cast<std::size_t>(t)]];
        const qrn::Vector3& b = positions_[indices_[static_cast<std::size_t>(t + 1)]];
        const qrn::Vector3& c = positions_[indices_[static_cast<std::size_t>(t + 2)]];
        if (std::max({a.x, b.x, c.x}) < box_min.x || std::min({a.x, b.x, c.x}) > box_max.x ||
            std::max({a.z, b.z, c.z}) < box_min.z || std::min({a.z, b.z, c.z}) > box_max.z)
            continue;
        for (int k = 0; k < 3; ++k) out[count++] = indices_[static_cast<std::size_t>(t + k)];
    }
    return count;
}

void LscpArea::rebuild_surface()
{
    min_height_ = 65536.0f;
    max_height_ = -65536.0f;
    for (int c = 0; c < 17; ++c)
        for (int r = 0; r < 17; ++r) {
            const int index = r * 17 + c;
            const int h = heights_ ? heights_[index] : 0;
            const qrn::Vector3 p(origin_.x + kCell * static_cast<float>(c),
                                 static_cast<float>(h - 128) * 0.25f * 100.0f + origin_.y,
                                 origin_.z - kCell * static_cast<float>(r));
            min_height_ = std::min(min_height_, p.y);
            max_height_ = std::max(max_height_, p.y);
            positions_[static_cast<std::size_t>(index)] = p;
        }
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            const int position = 4 * j + i;
            for (int leaf = 0; leaf < lscp::kLeafCount; ++leaf) {
                const int id = position * 32 + leaf;
                auto& corners = corners_[static_cast<std::size_t>(id)];
                for (int k = 0; k < 3; ++k)
                    corners[static_cast<std::size_t>(k)] = static_cast<std::uint16_t>(
                        area_vertex(sector_base(i, j), lscp::kNodeVertices[lscp::kFirstLeaf + leaf][k]));
                const qrn::Vector3& p0 = positions_[corners[0]];
                const qrn::Vector3& p1 = positions_[corners[1]];
                const qrn::Vector3& p2 = positions_[corners[2]];
                const qrn::Vector3 n = qrn::cross(p1 - p0, p2 - p0);
                const float length = n.length();
                const qrn::Vector3 unit = length > 0.0f ? n * (1.0f / length) : qrn::Vector3();
                normals_[static_cast<std::size_t>(id)] = unit;
                distances_[static_cast<std::size_t>(id)] = qrn::dot(unit, p2);
            }
        }
}

void LscpArea::link_inner_sectors()
{
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            Sector& s = sector(i, j);
            if (j > 0) s.set_neighbour(1, &sector(i, j - 1));
            if (i < 3) s.set_neighbour(2, &sector(i + 1, j));
            if (j < 3) s.set_neighbour(3, &sector(i, j + 1));
            if (i > 0) s.set_neighbour(4, &sector(i - 1, j));
        }
}

void LscpArea::fill_vertices(TerrainVertex* out, std::uint32_t count)
{
    changed_ = false;
    const std::uint32_t n = std::min(count, static_cast<std::uint32_t>(kVertexCount));
    for (std::uint32_t index = 0; index < n; ++index) {
        const int r = static_cast<int>(index) / 17, c = static_cast<int>(index) % 17;
        const qrn::Vector3& p = positions_[index];
        TerrainVertex& v = out[index];
        v.x = p.x;
        v.y = p.y;
        v.z = p.z;
        for (int k = 0; k < 3; ++k) v.colour[k] = light_ ? light_[r * 51 + 3 * c + k] : 127;
        v.colour[3] = blend_ ? blend_[index] : 0;
        v.u = p.x * kUvScale;
        v.v = p.z * kUvScale;
    }
    if (count < static_cast<std::uint32_t>(kVertexCount)) return;
    link_inner_sectors();
    for (Sector& s : sectors_) s.set_level(1.0f);
}

void LscpArea::fill_decal_vertices(DecalVertex* out, std::uint32_t count, const qrn::Vector3& box_min,
                                   const qrn::Vector3& box_max, const qrn::Matrix& m, std::uint8_t brightness) const
{
    const float width = box_max.x - box_min.x;
    const float depth = box_max.z - box_min.z;
    const std::uint32_t n = std::min(count, static_cast<std::uint32_t>(kVertexCount));
    for (std::uint32_t i = 0; i < n; ++i) {
        const qrn::Vector3& p = positions_[i];
        DecalVertex& v = out[i];
        v.x = p.x;
        v.y = p.y + 5.0f;
        v.z = p.z;
        v.nx = 0.0f;
        v.ny = 1.0f;
        v.nz = 0.0f;
        for (std::uint8_t& byte : v.colour) byte = brightness;
        const float sx = (p.x - box_min.x) / width - 0.5f;
        const float sz = (p.z - box_min.z) / depth - 0.5f;
        v.u = m.m[0][0] * sx + m.m[2][0] * sz + 0.5f;
        v.v = m.m[0][2] * sx + m.m[2][2] * sz + 0.5f;
    }
}

bool LscpArea::cell_triangles(float x, float z, int ids[2]) const
{
    // Compared as floats first, so far-away and non-finite points never reach a conversion.
    const float fx = (x - origin_.x) * 0.004f;
    const float fz = (origin_.z - z) * 0.004f;
    if (!(fx > -1.0f && fx < 16.0f && fz > -1.0f && fz < 16.0f)) return false;
    const int cx = static_cast<int>(fx);
    const int cz = static_cast<int>(fz);
    if (cx < 0 || cx > 15 || cz < 0 || cz > 15) return false;
    const int position = 4 * (cz / 4) + cx / 4;
    const auto& leaves = lscp::kCellLeaves[cz % 4][cx % 4];
    ids[0] = position * 32 + leaves[0];
    ids[1] = position * 32 + leaves[1];
    return true;
}

LscpArea::Triangle LscpArea::triangle(int id) const
{
    Triangle t{};
    if (id < 0 || id >= kTriangleCount) return t;
    const auto& corners = corners_[static_cast<std::size_t>(id)];
    for (int k = 0; k < 3; ++k) t.corners[k] = positions_[corners[static_cast<std::size_t>(k)]];
    t.normal = normals_[static_cast<std::size_t>(id)];
    t.distance = distances_[static_cast<std::size_t>(id)];
    return t;
}
