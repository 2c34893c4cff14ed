#pragma once

#include <cstdint>
#include <vector>

#include "engine/math/vector3.h"

class CarController;
class GameWorld;

// The game world's simulation and scene drawing. step runs the physics in
// fixed steps of 1/64 s (at most 8 a frame, dropping game time they do not
// cover) and then updates once what is not stepped: camera, drivers and their
// removal, forts, weapons, terrain detail, effects, projectiles, pickups,
// script callbacks and sounds. render draws the 3D scene inside a begun scene.
// Main thread only.
class GameLoop {
public:
    static constexpr float kStep = 1.0f / 64.0f;
    static constexpr int kMaxSteps = 8;

    // Clears the global typing lock.
    explicit GameLoop(GameWorld* owner);
    // Resumes the application clock when a pause left it stopped.
    ~GameLoop();
    GameLoop(const GameLoop&) = delete;
    GameLoop& operator=(const GameLoop&) = delete;

    // Pausing stops the application clock and turns a follow camera into a
    // slow circling one; resuming undoes both.
    void set_paused(bool pause);
    bool paused() const { return paused_; }
    // Once per frame, after the game clock was advanced.
    void step();
    // Once per frame inside a begun scene; needs the rendering environment and
    // the context's render device.
    void render();
    // Game time up to which the fixed steps have run.
    float simulated_time() const { return simulated_time_; }

private:
    // Keyed by the driver and its handle: a new driver at a deleted one's
    // address has a new handle, so it never inherits the old position.
    struct SafePosition {
        const CarController* driver;
        std::int32_t handle;
        qrn::Vector3 position;
    };

    void record_safe_positions();
    void repair_positions();
    void update_drivers();
    void update_terrain_detail();
    SafePosition* safe_position(const CarController* driver);
    void forget_safe_position(const CarController* driver);
    void drop_stale_safe_positions();

    GameWorld* owner_;
    float simulated_time_ = 0.0f;
    bool paused_ = false;
    std::int32_t saved_camera_mode_ = 0;
    // The last position on the terrain of each local player's car; kept
    // across frames, so a car that left the terrain goes back to where it was.
    std::vector<SafePosition> safe_positions_;
};
