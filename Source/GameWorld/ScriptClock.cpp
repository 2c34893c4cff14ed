#include "Source/Shell/script_clock.h"

#include "Source/GameWorld/GameWorld.h"
#include "Source/Shell/clock.h"

namespace script_clock {

float now()
{
    if (const GameWorld* world = GameWorld::instance()) return world->game_time();
    const Clock* clock = Clock::application();
    return clock ? clock->seconds() : 0.0f;
}

float frame_time()
{
    if (const GameWorld* world = GameWorld::instance()) return world->frame_time();
    const Clock* clock = Clock::application();
    return clock ? clock->delta() : 0.0f;
}

}  // namespace script_clock
