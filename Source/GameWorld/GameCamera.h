#pragma once

#include <cstdint>
#include <memory>

#include "engine/math/vector3.h"

namespace qrn {
class Camera;
class Object3D;
}  // namespace qrn
class CarController;
class GameWorld;

// Places the scene camera of a running game once per frame: it follows the
// local player's car, flies freely as a spectator, hands the view to a camera
// flight of the map, or circles a car. It also computes the point the player
// aims at and feeds the sound listener and the radar. One lives in the play
// field. Main thread only.
class GameCamera {
public:
    // Modes.
    static constexpr std::int32_t kFollow = 1;
    static constexpr std::int32_t kSpectator = 2;
    static constexpr std::int32_t kFlight = 3;
    static constexpr std::int32_t kCirculate = 4;

    // Spectator mode, zoom 1; takes the look controls from the context.
    explicit GameCamera(GameWorld* world);
    ~GameCamera();
    GameCamera(const GameCamera&) = delete;
    GameCamera& operator=(const GameCamera&) = delete;

    // Once per frame with the frame time (the map loader calls it once with 0).
    void update(float dt);
    // Switches mode without a jump of the view.
    void set_mode(std::int32_t mode);
    std::int32_t mode() const;
    // set_mode(kFollow).
    void follow();
    // The driver to follow, or null (the game loop clears it before deleting that driver).
    void set_car(CarController* driver);
    CarController* car() const;
    // Makes object the flight camera, restarted at time 0; the caller then selects kFlight.
    void start_flight(qrn::Object3D* object, float end_time);
    // Radians per second of the circulate mode (0.5 at first).
    void set_circulation_speed(float speed);
    // The other circling parameters, kept in any mode: the distance from the
    // car, the current angle around it and the tilt (radians), and the height
    // added to the car's position.
    void set_circulation_radius(float radius);
    void set_circulation_angle(float angle);
    void set_circulation_tilt(float tilt);
    void set_circulation_height(float height);
    struct Circulation {
        float radius, speed, angle, tilt, height;
    };
    Circulation circulation() const;
    // The zoom the view closes on (the field of view is 85 degrees times the zoom).
    void set_target_zoom(float zoom);
    // The point the local player aims at, updated each frame.
    const qrn::Vector3& aim_point() const;
    // The rendering environment's current camera, null when there is none.
    qrn::Camera* scene_camera() const;
    // The look speed set from the "mouse_speed" setting.
    void set_look_speed(float speed);

    struct State;

private:
    friend struct TestAccess;
    std::unique_ptr<State> state_;
};
