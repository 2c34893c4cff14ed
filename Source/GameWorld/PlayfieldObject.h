#pragma once

#include "Source/GameWorld/ScriptPlayFieldDescription.h"
#include "Source/Shell/context.h"

// The context's "Playfield" script object; null without a context or when the
// context holds no such object.
inline ScriptPlayFieldDescription* playfield_object()
{
    Context* context = Context::instance();
    return context != nullptr ? dynamic_cast<ScriptPlayFieldDescription*>(context->playfield_object()) : nullptr;
}
