#pragma once

#include <vector>

#include "Source/ai/AvoidDummy.h"
#include "Source/ai/ObstacleMap.h"
#include "Source/ai/WaypointGraph.h"
#include "Source/ai/WaypointPaths.h"
#include "tests/fakes/support/CallLog.h"
#include "tests/fakes/support/TestAccess.h"

// The AI's navigation data load nothing: the obstacle map blocks nothing (every
// walk is clear, the field 0),
// the graph finds no path (a null ".wp" archive still throws "missing .wp-file"),
// the waypoint paths record add_waypoint and answer check_complete as set, and
// AvoidDummy::create makes no volume.
struct ObstacleMap::State {
    CallLog log;
};
struct WaypointGraph::State {
    CallLog log;
};
struct WaypointPaths::State {
    CallLog log;
    bool complete = true;
};

namespace fake_navigation {

inline ObstacleMap::State& state(ObstacleMap& m) { return TestAccess::state(m); }
inline WaypointGraph::State& state(WaypointGraph& m) { return TestAccess::state(m); }
inline WaypointPaths::State& state(WaypointPaths& m) { return TestAccess::state(m); }
// Every AvoidDummy::create call, in order.
CallLog& avoid_log();

}  // namespace fake_navigation
