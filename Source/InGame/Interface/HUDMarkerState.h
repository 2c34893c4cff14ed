#pragma once

#include "Source/InGame/Interface/HUDMarkers.h"
#include "Source/InGame/Interface/MarkerRenderer.h"

// The renderers' state: the shared marker renderer, the world marker's with
// an opacity of its own.
struct HUDMarker::State : MarkerRenderer {
    explicit State(GameWorld* world) : MarkerRenderer(world, true) {}
};
struct HUDTarget::State : MarkerRenderer {
    explicit State(GameWorld* world) : MarkerRenderer(world, false) {}
};
struct HUDCrossHair::State : MarkerRenderer {
    explicit State(GameWorld* world) : MarkerRenderer(world, false) {}
};
