#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "engine/math/vector3.h"

namespace qrn {
class Archive;
}
class ObstacleMap;

// One node of the waypoint graph, in world units, with the search's scratch
// values (left as the last search put them).
struct WaypointNode {
    float x = 0.0f;
    float z = 0.0f;
    float g = 0.0f;  // cost from the start node
    float f = 0.0f;  // g plus the estimate to the goal node (the heap key)
    WaypointNode* parent = nullptr;
    std::uint32_t first_edge = 0;
    std::int16_t edge_count = 0;  // negative: no edges
    std::uint8_t flags = 0;       // bit 0: has been open, bit 1: closed
};

// The map's waypoint graph and its path search. A member of the play field.
class WaypointGraph {
public:
    WaypointGraph();
    ~WaypointGraph();
    WaypointGraph(const WaypointGraph&) = delete;
    WaypointGraph& operator=(const WaypointGraph&) = delete;

    // Reads the map's ".wp" file; a null archive throws std::runtime_error "missing .wp-file",
    // an inconsistent one std::runtime_error "Corrupt .wp file: ..." (the previous graph
    // stays). An edge count that does not fit the file size is shown in a message box and
    // leaves the nodes without edges. Keeps a pointer to obstacles for its sight walks.
    void load(qrn::Archive* archive, std::pair<float, float> world_size, ObstacleMap& obstacles);
    // The waypoints from start to goal (empty when none connects them).
    std::vector<qrn::Vector3> find_path(const qrn::Vector3& start, const qrn::Vector3& goal) const;
    // The node indices of a path from world (start x, z) to (goal x, z), goal first, into
    // path (emptied first); false when there is none or it would exceed 500 nodes. Reuses
    // its open list, so after the first search it allocates nothing beyond path's growth.
    bool find_path(float start_x, float start_z, float goal_x, float goal_z, std::vector<std::int16_t>& path) const;

    // Node i; an index outside the graph gives node 0 (a graph without nodes a blank one).
    const WaypointNode& node(int i) const;
    int node_count() const;
    int edge_count() const;

    struct State;

private:
    friend struct TestAccess;
    std::unique_ptr<State> state_;
};
