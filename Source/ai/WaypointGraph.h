#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "engine/math/vector3.h"

namespace qrn {
class Archive;
}
class ObstacleMap;

// The map's waypoint graph and its path search. A member of the play field.
class WaypointGraph {
public:
    WaypointGraph();
    ~WaypointGraph();
    WaypointGraph(const WaypointGraph&) = delete;
    WaypointGraph& operator=(const WaypointGraph&) = delete;

    // Reads the map's ".wp" file; a null archive throws std::runtime_error "missing .wp-file".
    void load(qrn::Archive* archive, std::pair<float, float> world_size, ObstacleMap& obstacles);
    // The waypoints from start to goal (empty when none connects them).
    std::vector<qrn::Vector3> find_path(const qrn::Vector3& start, const qrn::Vector3& goal) const;

    struct State;

private:
    friend struct TestAccess;
    std::unique_ptr<State> state_;
};
