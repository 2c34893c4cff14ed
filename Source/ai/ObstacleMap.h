#pragma once

#include <memory>
#include <utility>

#include "engine/math/vector3.h"

namespace qrn {
class Archive;
}
class TerrainBlock;

// The blocked cells of a map for the AI's navigation, read from the map's
// obstacle image, with a signed distance field (positive in blocked cells,
// zero or negative in free ones, in cells) and straight-line visibility walks.
// World (x, z) lies in column trunc(x * width / size x) and row
// trunc(-z * height / size z). A member of the play field.
class ObstacleMap {
public:
    ObstacleMap();
    ~ObstacleMap();
    ObstacleMap(const ObstacleMap&) = delete;
    ObstacleMap& operator=(const ObstacleMap&) = delete;

    // Reads the obstacle image from archive, sized by the terrain's heightmap
    // block and the world size (x, -z extent); throws std::runtime_error on a
    // bad image header and the archive's errors on a short file. On a throw the
    // cells of the previous load stay.
    void load(qrn::Archive& archive, const TerrainBlock* heightmap, std::pair<float, float> world_size);
    // The same with the heightmap's size (columns, rows) given directly.
    void load(qrn::Archive& archive, int width, int height, std::pair<float, float> world_size);

    // Whether the cell under world (x, z) is blocked; outside the map (or
    // before a load) it is free.
    bool blocked(float x, float z) const;
    // Whether cell (column, row) is blocked; outside the grid it is free.
    bool blocked_cell(int column, int row) const;
    // The distance-field value of the cell under (x, z); 0 outside the grid or
    // before a load.
    float distance_at(float x, float z) const;
    // The unit field gradient at the cell under (x, z), pointing from blocked
    // toward free ground; (0, 1, 0) outside the grid or before a load.
    qrn::Vector3 gradient_at(float x, float z) const;
    // The same for a cell index (row * width + column); neighbours wrap around
    // the grid's ends. (0, 1, 0) for a negative index or before a load.
    qrn::Vector3 gradient_at_cell(int index) const;
    // True when the straight cell walk from a's cell to b's cell meets no
    // blocked cell (cells outside the grid are free; equal cells are clear).
    bool line_clear(float ax, float az, float bx, float bz) const;
    // True when both walks parallel to a -> b, shifted sideways by
    // max(half_width, 250) world units, are clear.
    bool corridor_clear(float ax, float az, float bx, float bz, float half_width) const;
    int width() const;
    int height() const;

    struct State;

private:
    friend struct TestAccess;
    std::unique_ptr<State> state_;
};
