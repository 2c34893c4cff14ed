#pragma once

#include "Source/InGame/Core/ObjectHandle.h"

class ObstacleMap;
class Target;
class WaypointGraph;

// How the steering reaches the running game: targets by handle, the game
// clock and the map's navigation data. Every answer is null (or 0) outside a
// game, so the steering then sees an empty world.
namespace steering_world {

// The target registered under handle, or null when it is gone.
Target* resolve(ObjectHandle handle);
// The target under handle when its health is above 0, else null.
Target* resolve_alive(ObjectHandle handle);
// Game seconds since the game started.
float game_time();
const ObstacleMap* obstacles();
const WaypointGraph* graph();

}  // namespace steering_world
