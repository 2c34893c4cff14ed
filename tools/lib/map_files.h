#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tools/lib/map_recipe.h"

namespace qrn::tools {

// The files of one map made from its recipe, in memory: the terrain blocks, the
// obstacle image and the waypoint graph, plus the values they were made from, so
// checks can compare what the game's loaders read with what was meant.
struct MapFiles {
    // file name (in the map's folder) -> bytes, in writing order
    std::vector<std::pair<std::string, std::string>> files;

    int size = 0;
    // Per map sample (column c, row r of the map block's image, index r * size + c):
    // the composed height step (0..254; world height 25 step - 3200), and whether the
    // sample lies out of bounds. The game reads image column c + 1 and row r + 1 for
    // recipe sample (c, r).
    std::vector<std::uint8_t> level;
    std::vector<std::uint8_t> out_of_bounds;
    // Per obstacle cell (index row * size + column): 0 blocked, 255 free.
    std::vector<std::uint8_t> obstacle;

    struct Node {
        int column, row;
    };
    struct Edge {
        std::uint32_t from, to;
        float cost;  // samples
    };
    std::vector<Node> nodes;
    std::vector<Edge> edges;  // grouped by `from` in node order

    // The composed height step at recipe sample (c, r); the out-of-bounds step off the image.
    int level_at(int column, int row) const;
    const std::string& file(const std::string& name) const;  // throws std::out_of_range
};

// Makes every file. Throws SourceError naming the recipe and line for what it
// cannot honour: more than 32767 waypoint nodes, first and last node without a
// connection, a spawn node on a blocked cell.
MapFiles make_map_files(const MapRecipe& recipe, const ScenePlacements& placements);

// Writes every file into `folder` (made when missing) and answers their paths in
// writing order; throws std::runtime_error "cannot write <path>".
std::vector<std::string> write_map_files(const std::string& folder, const MapFiles& files);

// The world position of a waypoint node: the middle of its cell, so that rounding
// in the reader never moves it into a neighbouring cell.
inline float node_world_x(const MapFiles::Node& n) { return 250.0f * (static_cast<float>(n.column) + 0.5f); }
inline float node_world_z(const MapFiles::Node& n) { return -250.0f * (static_cast<float>(n.row) + 0.5f); }

}  // namespace qrn::tools
