// The dialogue check reads the dialogue file without a game world or game
// context: it plays no scene, so the game time its reader may ask for is
// always 0, and with no context (Context::instance() is null) the reader
// builds its paths itself, so the context's folders are never asked for.
#include <stdexcept>

#include "Source/GameWorld/GameWorld.h"
#include "Source/Shell/context.h"

float GameWorld::game_time() const { return 0.0f; }

std::string Context::data_path(int, const std::string&) const
{
    throw std::logic_error("the tools have no game context");
}
