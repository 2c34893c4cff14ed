#include "tools/lib/map_check.h"

#include <cmath>
#include <stdexcept>
#include <vector>

#include "Source/Landscape/Landscape.h"
#include "Source/Shell/data_file_index.h"
#include "Source/ai/ObstacleMap.h"
#include "Source/ai/WaypointGraph.h"
#include "engine/io/file_archive_locator.h"
#include "platform/win32/path.h"
#include "tools/lib/memory_store.h"
#include "tools/lib/output_file.h"

namespace qrn::tools {
namespace {

[[noreturn]] void differs(const MapRecipe& recipe, const std::string& what)
{
    throw std::runtime_error(recipe.name + " self-check: " + what);
}

std::string at(int c, int r) { return " at (" + std::to_string(c) + ", " + std::to_string(r) + ")"; }

}  // namespace

void check_map(const MapRecipe& recipe, const MapFiles& files)
{
    const DataFileIndex index("data");
    std::string folder;
    if (!DataFileIndex::find_file("maps", recipe.name, folder)) differs(recipe, "no folder data/maps/" + recipe.name);

    FileArchiveLocator locator;
    Landscape land(locator, nullptr);
    land.load(recipe.name);
    const float side = 250.0f * static_cast<float>(recipe.size);
    const auto [size_x, size_z] = land.world_size();
    if (size_x != side || size_z != side)
        differs(recipe, "world size " + std::to_string(size_x) + " x " + std::to_string(size_z));
    for (int r = 0; r + 1 < recipe.size; ++r)
        for (int c = 0; c + 1 < recipe.size; ++c) {
            const float x = 250.0f * static_cast<float>(c), z = -250.0f * static_cast<float>(r);
            const float wanted = static_cast<float>(files.level_at(c, r)) * 25.0f - 3200.0f;
            if (land.height_at(x, z) != wanted)
                differs(recipe, "height " + std::to_string(land.height_at(x, z)) + " instead of " +
                                    std::to_string(wanted) + at(c, r));
            const bool inside = files.out_of_bounds[std::size_t(r + 1) * recipe.size + std::size_t(c + 1)] == 0;
            if (land.contains(x, z) != inside) differs(recipe, "contains is " + std::to_string(!inside) + at(c, r));
        }

    ObstacleMap obstacles;
    Archive image = reading_archive("obstacles", read_file(win32::resolve_path(folder + recipe.name + "_obst.tga")));
    obstacles.load(image, land.heightmap_data(), land.world_size());
    for (int r = 0; r < recipe.size; ++r)
        for (int c = 0; c < recipe.size; ++c)
            if (obstacles.blocked_cell(c, r) != (files.obstacle[std::size_t(r) * recipe.size + c] == 0))
                differs(recipe, "obstacle cell" + at(c, r) + " reads back otherwise");

    WaypointGraph graph;
    Archive wp = reading_archive("graph", read_file(win32::resolve_path(folder + recipe.name + ".wp")));
    graph.load(&wp, land.world_size(), obstacles);
    if (graph.node_count() != static_cast<int>(files.nodes.size()) ||
        graph.edge_count() != static_cast<int>(files.edges.size()))
        differs(recipe, "the graph reads back with " + std::to_string(graph.node_count()) + " nodes and " +
                            std::to_string(graph.edge_count()) + " edges");
    for (std::size_t i = 0; i < files.nodes.size(); ++i) {
        const WaypointNode& node = graph.node(static_cast<int>(i));
        if (std::fabs(node.x - node_world_x(files.nodes[i])) > 0.5f ||
            std::fabs(node.z - node_world_z(files.nodes[i])) > 0.5f || obstacles.blocked(node.x, node.z))
            differs(recipe, "node " + std::to_string(i) + " reads back at (" + std::to_string(node.x) + ", " +
                                std::to_string(node.z) + ")");
    }
    for (const auto& edge : files.edges) {
        const WaypointNode& a = graph.node(static_cast<int>(edge.from));
        const WaypointNode& b = graph.node(static_cast<int>(edge.to));
        if (!obstacles.line_clear(a.x, a.z, b.x, b.z))
            differs(recipe, "edge " + std::to_string(edge.from) + " -> " + std::to_string(edge.to) + " is blocked");
    }
    const WaypointNode& first = graph.node(0);
    const WaypointNode& last = graph.node(graph.node_count() - 1);
    std::vector<std::int16_t> path;
    if (!graph.find_path(first.x, first.z, last.x, last.z, path))
        differs(recipe, "no path from the first node to the last");
}

}  // namespace qrn::tools
