#pragma once

#include <memory>
#include <vector>

#include "engine/math/vector3.h"

namespace qrn {
class Object3D;
}
class Landscape;
class ObjectManager;

// The map's 25 named waypoint paths 'a' to 'y', built from the map's "wp_"
// nodes. Index i of a path is waypoint number i; a ground point is (x, 0, z).
// Owned by the object manager.
class WaypointPaths {
public:
    static constexpr int kPaths = 25;

    WaypointPaths();
    ~WaypointPaths();
    WaypointPaths(const WaypointPaths&) = delete;
    WaypointPaths& operator=(const WaypointPaths&) = delete;

    // Enters the waypoint of a "wp_" node (its letter and number name the path and place;
    // the ground point is (x, -y) of the z-up local position). Other names change nothing.
    // A malformed name throws std::runtime_error ("Bad wp-name", "Bad wp-name (3) no
    // Capitals", "Bad wp-number (4)", "Bad wp-number (5)", "Bad wp-name (3) no path z").
    void add_waypoint(qrn::Object3D* node, ObjectManager* objects, Landscape* landscape);
    // False (after telling the first missing one in a message box) when a path misses a
    // waypoint below its highest one.
    bool check_complete();
    // Waypoint index of path letter_index (0 = 'a'), or null outside the paths. An
    // entry never defined is an unset placeholder (see is_unset).
    const qrn::Vector3* waypoint(int letter_index, int index) const;
    int waypoint_count(int letter_index) const;
    // The whole path of a letter index; outside 0 .. 24 throws std::runtime_error
    // "illegal waypoint name".
    const std::vector<qrn::Vector3>& path(int letter_index) const;
    // Whether a path entry is the placeholder of a waypoint not defined (yet).
    static bool is_unset(const qrn::Vector3& point);

    struct State;

private:
    friend struct TestAccess;
    std::unique_ptr<State> state_;
};
