#pragma once

#include <vector>

#include "Source/InGame/Core/ObjectHandle.h"

class AIProfile;
class CarController;
class Target;
class WaypointPaths;

// What a steering set needs of the computer driver that owns it. The driver
// implements it and outlives its steering set; every answer is read afresh at
// each use, so the driver may change it between steps.
class SteeringOwner {
public:
    virtual ~SteeringOwner() = default;
    // The driver itself: its Target answers, its car, current target and path letter.
    virtual CarController& controller() = 0;
    virtual const AIProfile& profile() const = 0;
    // Handles of the targets the driver currently sees, in its scan order.
    virtual const std::vector<ObjectHandle>& known_targets() const = 0;
    // Whether target is among the known targets (the way to it counts as clear).
    virtual bool knows_target(const Target& target) const = 0;
    // The handle of the most dangerous target near the driver (0 or -1: none).
    virtual ObjectHandle threat() const = 0;
    // The bounding radius of the car's rigid world object.
    virtual float bounding_radius() const = 0;
    // The map's lettered waypoint paths, or null when the map has none.
    virtual const WaypointPaths* waypoint_paths() const = 0;
};
