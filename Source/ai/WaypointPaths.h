#pragma once

#include <memory>

#include "engine/math/vector3.h"

namespace qrn {
class Object3D;
}
class Landscape;
class ObjectManager;

// The map's 25 named waypoint paths 'a' to 'y', built from the map's "wp_"
// nodes. Owned by the object manager.
class WaypointPaths {
public:
    static constexpr int kPaths = 25;

    WaypointPaths();
    ~WaypointPaths();
    WaypointPaths(const WaypointPaths&) = delete;
    WaypointPaths& operator=(const WaypointPaths&) = delete;

    // Enters the waypoint of a "wp_" node (its letter and number name the path and place).
    void add_waypoint(qrn::Object3D* node, ObjectManager* objects, Landscape* landscape);
    // False (after telling which) when a path misses a waypoint below its highest one.
    bool check_complete();
    // Waypoint index of path letter_index (0 = 'a'), or null outside the paths.
    const qrn::Vector3* waypoint(int letter_index, int index) const;
    int waypoint_count(int letter_index) const;

    struct State;

private:
    friend struct TestAccess;
    std::unique_ptr<State> state_;
};
