#pragma once

#include <memory>
#include <string>

#include "engine/math/vector3.h"

class GameWorld;

// The markers drawn into the 3D view: friend, enemy and waypoint markers,
// the target marker and the crosshair. The play field owns them.
class HUDMarker {
public:
    explicit HUDMarker(GameWorld* world);
    ~HUDMarker();
    // Loads the marker's images by name ("marker_friend" ...).
    void load(const std::string& name);
    // Draws the marker at a world position.
    void render(const qrn::Vector3& position);

    struct State;

private:
    friend struct TestAccess;
    std::unique_ptr<State> state_;
};

class HUDTarget {
public:
    explicit HUDTarget(GameWorld* world);
    ~HUDTarget();
    void load(const std::string& name);
    void render(const qrn::Vector3& position);

    struct State;

private:
    friend struct TestAccess;
    std::unique_ptr<State> state_;
};

class HUDCrossHair {
public:
    explicit HUDCrossHair(GameWorld* world);
    ~HUDCrossHair();
    void load(const std::string& name);
    void render(const qrn::Vector3& position);

    struct State;

private:
    friend struct TestAccess;
    std::unique_ptr<State> state_;
};
