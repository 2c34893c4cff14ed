#include "Source/ai/SteeringWorld.h"

#include "Source/GameWorld/GameWorld.h"
#include "Source/GameWorld/PlayFieldDescription.h"
#include "Source/InGame/Core/Target.h"
#include "Source/Landscape/ObjectManager.h"

namespace steering_world {

Target* resolve(ObjectHandle handle)
{
    GameWorld* world = GameWorld::instance();
    if (world == nullptr) return nullptr;
    ObjectManager* objects = world->playfield().object_manager();
    return objects != nullptr ? objects->object_from_handle(handle) : nullptr;
}

Target* resolve_alive(ObjectHandle handle)
{
    Target* target = resolve(handle);
    return target != nullptr && target->health > 0.0f ? target : nullptr;
}

float game_time()
{
    GameWorld* world = GameWorld::instance();
    return world != nullptr ? world->game_time() : 0.0f;
}

const ObstacleMap* obstacles()
{
    GameWorld* world = GameWorld::instance();
    return world != nullptr ? world->playfield().obstacle_map() : nullptr;
}

const WaypointGraph* graph()
{
    GameWorld* world = GameWorld::instance();
    return world != nullptr ? world->playfield().waypoint_graph() : nullptr;
}

}  // namespace steering_world
