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
    // Loads the model "<name>.quorin" from the interface data ("marker_friend" ...).
    // Throws std::runtime_error with that file name when it is missing.
    void load(const std::string& name);
    // Draws the marker at a world position, as opaque as the point lies close
    // to the view direction and within 40000 units; nothing behind the camera.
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
    // As HUDMarker::load ("target01").
    void load(const std::string& name);
    // Draws the marker half opaque at a target's position; nothing behind the camera.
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
    // As HUDMarker::load ("CrossHair").
    void load(const std::string& name);
    // Draws the crosshair half opaque at the centre of the view whatever the
    // camera does; the position is not used.
    void render(const qrn::Vector3& position);

    struct State;

private:
    friend struct TestAccess;
    std::unique_ptr<State> state_;
};
