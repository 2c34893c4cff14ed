#pragma once

#include <span>

#include "engine/math/vector3.h"

// One terrain cell as a plane: the cell of sample column c and row r covers
// x_min = 250 c .. x_max = 250 (c + 1) and z_far = -250 (r + 1) .. z_near = -250 r.
struct TerrainCellPlane {
    // World heights of the corners (c, r), (c + 1, r), (c + 1, r + 1), (c, r + 1).
    float heights[4] = {};
    float x_min = 0.0f;
    float z_far = 0.0f;
    float x_max = 0.0f;
    float z_near = 0.0f;
    qrn::Vector3 normal;  // unit, or zero for a degenerate cell
    float d = 0.0f;       // normal . p = d on the plane
};

// Terrain triangles collected for a caller. The caller owns the three arrays,
// each sized for capacity triangles.
struct TerrainTriangleList {
    int capacity = 0;  // triangles
    int count = 0;
    qrn::Vector3* vertices = nullptr;        // three corners per triangle
    qrn::Vector3* vertex_normals = nullptr;  // three per triangle: the face normal each time
    qrn::Vector3* face_normals = nullptr;    // one per triangle, unit, pointing up
};

// The questions the collision shapes ask about the ground. The map's terrain
// implements them; none of them fails: away from the map they answer from the
// terrain's default values. World x and z; +y is up.
class TerrainQuery {
public:
    virtual ~TerrainQuery() = default;

    // The ground height at (x, z); continuous.
    virtual float height_at(float x, float z) const = 0;
    // The unit ground normal at (x, z); its y is positive.
    virtual qrn::Vector3 normal_at(float x, float z) const = 0;
    // The surface value at (x, z), 0 to 1.5: the friction of ground contacts.
    virtual float surface_at(float x, float z) const = 0;
    // Sets list.count to 0, then adds the full-resolution triangles of the cells
    // in the rectangle of size_x by size_z centred on (x, z), never more than
    // list.capacity. y is not used.
    virtual void collect_triangles(float x, float y, float z, float size_x, float size_z,
                                   TerrainTriangleList& list) const = 0;
    // Writes the planes of the square of cells around (x, z) that a sphere of the
    // given radius can reach, rows outer and columns inner, at most out.size()
    // of them; answers how many it wrote.
    virtual int collide_sphere(float x, float z, float radius, std::span<TerrainCellPlane> out) const = 0;
};
