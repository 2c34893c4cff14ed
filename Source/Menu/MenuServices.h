#pragma once

#include <stdexcept>

#include "Source/Multiplayer/ConnectionManager.h"
#include "Source/Shell/context.h"
#include "engine/script/constant_values.h"

// What the menu's files share: the game's services a menu cannot run without
// (std::logic_error when one is missing) and the value of a script method that
// gives back nothing.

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

inline qrn::ValueHandle nothing() { return qrn::Void::instance(); }
