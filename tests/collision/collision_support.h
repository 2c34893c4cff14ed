#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <ostream>

#include "Source/Physics/Collision/collision_box.h"
#include "Source/Physics/Collision/contact_list.h"
#include "Source/Physics/Collision/terrain_query.h"
#include "engine/math/matrix.h"
#include "engine/math/vector3.h"

namespace qrn {
inline std::ostream& operator<<(std::ostream& os, const Vector3& v)
{
    return os << "(" << v.x << ", " << v.y << ", " << v.z << ")";
}
}  // namespace qrn

MATCHER_P2(Vector3Near, expected, tolerance, "")
{
    return std::abs(arg.x - expected.x) <= tolerance && std::abs(arg.y - expected.y) <= tolerance &&
           std::abs(arg.z - expected.z) <= tolerance;
}

inline ::testing::Matcher<const qrn::Vector3&> Near(qrn::Vector3 expected, float tolerance = 1e-5f)
{
    return Vector3Near(expected, tolerance);
}

// A contact list with its own storage.
template <int N>
struct ContactBuffer {
    std::array<ContactRecord, N> storage{};
    ContactList list{storage};

    ContactBuffer() = default;
    ContactBuffer(const ContactBuffer&) = delete;
    ContactBuffer& operator=(const ContactBuffer&) = delete;

    const ContactRecord& operator[](int i) const { return storage[static_cast<std::size_t>(i)]; }
};

// The corners of the axis-aligned box min..max in the box numbering.
inline CollisionBox::Corners corners_of_bounds(const qrn::Vector3& lo, const qrn::Vector3& hi)
{
    return {{{lo.x, lo.y, hi.z},
             {lo.x, hi.y, hi.z},
             {hi.x, hi.y, hi.z},
             {hi.x, lo.y, hi.z},
             {lo.x, lo.y, lo.z},
             {lo.x, hi.y, lo.z},
             {hi.x, hi.y, lo.z},
             {hi.x, lo.y, lo.z}}};
}

// A box of the given half extents about the origin of its frame, placed by
// pose, with its half sizes set as a group would.
inline std::unique_ptr<CollisionBox> make_box(const qrn::Vector3& half, const qrn::Matrix& pose = qrn::Matrix(),
                                              float friction = 0.5f)
{
    auto box = std::make_unique<CollisionBox>(corners_of_bounds(-half, half), friction);
    box->set_half_size(half);
    box->set_transform(pose);
    box->update_world();
    return box;
}

inline qrn::Matrix translation(const qrn::Vector3& t)
{
    qrn::Matrix m;
    m.set_translation(t);
    return m;
}

// A rotation by a about x, b about y, c about z, then a translation.
inline qrn::Matrix pose(float a, float b, float c, const qrn::Vector3& t)
{
    qrn::Matrix m;
    m.set_rotation(a, b, c);
    m.set_translation(t);
    return m;
}

// A smooth analytic ground for the shape and group tests:
//   height = base + slope_x x + slope_z z + amplitude sin(x / wave) cos(z / wave)
// with the surface value constant. Its cell planes and triangles are built on
// the terrain grid (a sample every 250 units, row r at z = -250 r) from the
// heights at the samples, as the map's terrain builds them.
class AnalyticTerrain : public TerrainQuery {
public:
    float base = 0.0f;
    float slope_x = 0.0f;
    float slope_z = 0.0f;
    float amplitude = 0.0f;
    float wave = 1000.0f;
    float surface = 0.9f;
    bool gives_triangles = true;

    float height_at(float x, float z) const override
    {
        return base + slope_x * x + slope_z * z + amplitude * std::sin(x / wave) * std::cos(z / wave);
    }

    qrn::Vector3 normal_at(float x, float z) const override
    {
        const float dx = slope_x + amplitude / wave * std::cos(x / wave) * std::cos(z / wave);
        const float dz = slope_z - amplitude / wave * std::sin(x / wave) * std::sin(z / wave);
        const qrn::Vector3 n{-dx, 1.0f, -dz};
        return n * (1.0f / n.length());
    }

    float surface_at(float, float) const override { return surface; }

    void collect_triangles(float x, float, float z, float size_x, float size_z,
                           TerrainTriangleList& list) const override
    {
        list.count = 0;
        if (!gives_triangles) return;
        const int c0 = cell(x - size_x / 2);
        const int c1 = cell(x + size_x / 2);
        const int r0 = row(z + size_z / 2);
        const int r1 = row(z - size_z / 2);
        for (int c = c0; c <= c1; ++c) {
            for (int r = r0; r <= r1; ++r) {
                const qrn::Vector3 p00 = sample(c, r), p10 = sample(c + 1, r);
                const qrn::Vector3 p11 = sample(c + 1, r + 1), p01 = sample(c, r + 1);
                add_triangle(list, p00, p11, p10);
                add_triangle(list, p00, p01, p11);
            }
        }
    }

    int collide_sphere(float x, float z, float radius, std::span<TerrainCellPlane> out) const override
    {
        const int cx = floor_cell(x * 0.004f);
        const int cz = floor_cell(z * -0.004f);
        const int reach = floor_cell(radius * 0.004f) + 1;
        int count = 0;
        for (int r = cz - reach; r < cz + reach; ++r) {
            for (int c = cx - reach; c < cx + reach; ++c) {
                if (count >= static_cast<int>(out.size())) return count;
                TerrainCellPlane& cell = out[static_cast<std::size_t>(count++)];
                const float h00 = sample(c, r).y, h10 = sample(c + 1, r).y;
                const float h11 = sample(c + 1, r + 1).y, h01 = sample(c, r + 1).y;
                cell.heights[0] = h00;
                cell.heights[1] = h10;
                cell.heights[2] = h11;
                cell.heights[3] = h01;
                cell.x_min = 250.0f * c;
                cell.z_far = -250.0f * (r + 1);
                cell.x_max = 250.0f * (c + 1);
                cell.z_near = -250.0f * r;
                const qrn::Vector3 n{-250.0f * (h10 - h00), 62500.0f, 250.0f * (h11 - h10)};
                cell.normal = n * (1.0f / n.length());
                cell.d = dot(cell.normal, qrn::Vector3{cell.x_max, h11, cell.z_far});
            }
        }
        return count;
    }

private:
    static int floor_cell(float v) { return static_cast<int>(std::floor(v)); }
    static int cell(float x) { return floor_cell(x / 250.0f); }
    static int row(float z) { return floor_cell(-z / 250.0f); }
    qrn::Vector3 sample(int c, int r) const
    {
        const float x = 250.0f * c;
        const float z = -250.0f * r;
        return {x, height_at(x, z), z};
    }
    static void add_triangle(TerrainTriangleList& list, const qrn::Vector3& a, const qrn::Vector3& b,
                             const qrn::Vector3& c)
    {
        if (list.count >= list.capacity) return;
        qrn::Vector3 n = cross(b - a, c - a);
        n = n * (1.0f / n.length());
        if (n.y < 0.0f) n = -n;
        const auto i = static_cast<std::size_t>(list.count++);
        list.vertices[3 * i] = a;
        list.vertices[3 * i + 1] = b;
        list.vertices[3 * i + 2] = c;
        for (std::size_t k = 0; k < 3; ++k) list.vertex_normals[3 * i + k] = n;
        list.face_normals[i] = n;
    }
};
