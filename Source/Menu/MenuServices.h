#pragma once

#include <stdexcept>

#include "Source/Multiplayer/ConnectionManager.h"
#include "Source/Shell/context.h"

// The game's services a menu cannot run without, shared by the menu's files;
// std::logic_error when one is missing.

inline Context& context()
{
    Context* context = Context::instance();
    if (context == nullptr) throw std::logic_error("A menu needs the game context");
    return *context;
}

inline ConnectionManager& connection_manager()
{
    ConnectionManager* connection = ConnectionManager::instance();
    if (connection == nullptr) throw std::logic_error("A menu needs the connection manager");
    return *connection;
}
