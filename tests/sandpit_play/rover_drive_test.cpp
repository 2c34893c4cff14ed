// The player's rover on sandpit driven with the default keys: held at full
// throttle on the open ground from its spawn it stays on its wheels, drives
// ahead and never leaves the map, in the default view and in the one Tab
// toggles to, with nitro, and as well in frames of eight steps (a slow
// machine's frames) as in frames of one. At speed A and D turn it to the
// screen's left and right, and S stops it and then backs it up.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

#include "Source/GameWorld/GameCamera.h"
#include "Source/InGame/Core/CarController.h"
#include "Source/InGame/Object/Car/Car.h"
#include "Source/Landscape/Landscape.h"
#include "engine/scene/camera.h"
#include "tests/sandpit_play/sandpit_play.h"

namespace {

using sandpit_play::SandpitPlay;

// The angle in degrees between a car's up axis (the third axis of its
// transform, the models being authored z up) and world up.
float tilt_degrees(const Car& car)
{
    const qrn::Vector3 up = car.transform().row(2);
    const float length = up.length();
    return std::acos(std::clamp(up.y / length, -1.0f, 1.0f)) * 180.0f / 3.14159265f;
}

bool finite(const qrn::Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

struct DriveCase {
    const char* name;
    bool toggle_view;  // Tab pressed before W
    bool nitro;        // F pressed with W
    double frame;      // seconds a pass of the game loop covers
    float press_at;    // game time W goes down: in the air after the spawn's drop, or landed
};

struct Drive {
    float most_tilt = 0.0f;
    bool all_finite = true;
    float distance = 0.0f;  // on the ground from where W was pressed
    float off_heading = 0.0f;  // degrees between the way driven and the spawn's facing
    float seconds = 0.0f;
    std::string track;
};

// Lets the map settle, presses the case's keys and holds W for `seconds` of
// game time, watching the player's car after every pass.
Drive drive(const DriveCase& c, float seconds)
{
    SandpitPlay game(sandpit_play::kSquadAloneMission);
    Car& car = *game.playfield().cars().at(0)->car();
    const auto run = [&](float span, const std::function<void()>& each) {
        const float end = game.world().game_time() + span;
        while (game.world().game_time() < end) {
            game.tick(c.frame);
            if (each) each();
        }
    };
    Drive d;
    const auto watch = [&] {
        for (CarController* driver : game.playfield().cars()) {
            const Car& any = *driver->car();
            d.all_finite = d.all_finite && finite(any.position()) && finite(any.transform().row(0)) &&
                           finite(any.transform().row(2));
        }
        d.most_tilt = std::max(d.most_tilt, tilt_degrees(car));
    };
    qrn::Vector3 facing = car.transform().row(0);
    run(c.press_at - 0.5f, watch);
    if (c.toggle_view) {
        game.set_key(dinput8::DIK_TAB, true);
        run(0.25f, watch);
        game.set_key(dinput8::DIK_TAB, false);
        run(0.25f, watch);
    }
    const qrn::Vector3 start = car.position();
    const float start_time = game.world().game_time();
    game.set_key(dinput8::DIK_W, true);
    if (c.nitro) game.set_key(dinput8::DIK_F, true);
    float next = start_time;
    run(seconds, [&] {
        watch();
        if (game.world().game_time() >= next) {
            const qrn::Vector3 p = car.position();
            char line[160];
            std::snprintf(line, sizeof line, "%.2f s: (%.0f, %.0f, %.0f) tilt %.1f\n", game.world().game_time(), p.x,
                          p.y, p.z, tilt_degrees(car));
            d.track += line;
            next += 1.0f;
        }
    });
    const qrn::Vector3 end = car.position();
    d.seconds = game.world().game_time() - start_time;
    d.distance = sandpit_play::ground_distance(start, end);
    const float fx = facing.x, fz = facing.z;
    const float dx = end.x - start.x, dz = end.z - start.z;
    d.off_heading = std::acos(std::clamp((fx * dx + fz * dz) / (std::hypot(fx, fz) * std::hypot(dx, dz)), -1.0f, 1.0f)) *
                    180.0f / 3.14159265f;
    return d;
}

TEST(RoverDrive, TheRoverDrivesAheadUprightAtFullThrottleInBothViewsWithNitroAndInSlowFrames)
{
    const DriveCase cases[] = {
        {"default view", false, false, 1.0 / 64, 3.5f},
        {"toggled view", true, false, 1.0 / 64, 3.5f},
        {"toggled view with nitro", true, true, 1.0 / 64, 3.5f},
        {"default view, frames of 8 steps", false, false, 8.0 / 64, 3.5f},
        {"toggled view with nitro, frames of 8 steps", true, true, 8.0 / 64, 3.5f},
        {"toggled view, W down in the drop", true, false, 1.0 / 64, 1.5f},
        {"toggled view with nitro, W down in the drop, frames of 8 steps", true, true, 8.0 / 64, 1.5f},
        {"default view, W down in the drop, frames of 4 steps", false, false, 4.0 / 64, 1.5f},
    };
    for (const DriveCase& c : cases) {
        const Drive d = drive(c, 10.0f);
        std::printf("%s: %.0f units in %.2f s (%.0f a second), %.1f degrees off the spawn's facing, most tilt %.1f\n",
                    c.name, d.distance, d.seconds, d.distance / d.seconds, d.off_heading, d.most_tilt);
        SCOPED_TRACE(std::string(c.name) + "\n" + d.track);
        EXPECT_TRUE(d.all_finite);
        EXPECT_LT(d.most_tilt, 30.0f);
        EXPECT_GT(d.distance / d.seconds, 250.0f);
        EXPECT_LT(d.off_heading, 20.0f);
    }
}

// The squad stands upright and along its spawn's heading when the map starts,
// and again once the cars have dropped onto the ground and settled.
TEST(RoverDrive, EveryCarStandsUprightAlongItsHeadingAtTheMapStart)
{
    SandpitPlay game(sandpit_play::kSquadAloneMission);
    const std::vector<CarController*>& cars = game.playfield().cars();
    ASSERT_EQ(cars.size(), 3u);
    const qrn::Vector3 heading = cars[0]->car()->transform().row(0);
    // The spawn puts a car 700 units over the ground; it lands and settles
    // within five seconds.
    for (const float at : {0.0f, 6.0f}) {
        game.play(at - game.world().game_time());
        for (std::size_t i = 0; i < cars.size(); ++i) {
            const Car& car = *cars[i]->car();
            const qrn::Vector3 f = car.transform().row(0);
            std::printf("car %zu at %.1f s: tilt %.2f, heading (%.3f, %.3f, %.3f)\n", i, at, tilt_degrees(car), f.x,
                        f.y, f.z);
            EXPECT_LT(tilt_degrees(car), 5.0f) << "car " << i << " at " << at << " s";
            const float turned = std::acos(std::clamp((f.x * heading.x + f.z * heading.z) /
                                                          (std::hypot(f.x, f.z) * std::hypot(heading.x, heading.z)),
                                                      -1.0f, 1.0f));
            EXPECT_LT(turned * 180.0f / 3.14159265f, 5.0f) << "car " << i << " at " << at << " s";
        }
    }
}

// A step that breaks the dynamics (here an impulse that is not a number)
// leaves the car where it stood, at rest and upright, not lost to the world.
TEST(RoverDrive, ACarWhoseStepBreaksStaysOnTheMapUpright)
{
    SandpitPlay game(sandpit_play::kSquadAloneMission);
    game.play(3.0f);
    Car& car = *game.playfield().cars().at(0)->car();
    const qrn::Vector3 before = car.position();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    car.apply_impulse(before, {nan, nan, nan});
    game.play(3.0f);
    const qrn::Vector3 after = car.position();
    ASSERT_TRUE(finite(after));
    EXPECT_LT(sandpit_play::ground_distance(before, after), 50.0f);
    EXPECT_LT(tilt_degrees(car), 5.0f);
    EXPECT_TRUE(game.playfield().landscape()->contains(after.x, after.z));
}

}  // namespace

namespace {

// Plays `span` seconds of game time in passes of `frame` seconds, calling
// `each` after every pass.
void play_frames(SandpitPlay& game, double frame, float span, const std::function<void()>& each = {})
{
    const float end = game.world().game_time() + span;
    while (game.world().game_time() < end) {
        game.tick(frame);
        if (each) each();
    }
}

// The rover on its spawn with the map settled, the view toggled by Tab when
// asked, then W held for `seconds` to bring it up to speed straight ahead.
void up_to_speed(SandpitPlay& game, bool toggle_view, double frame, float seconds)
{
    play_frames(game, frame, 3.0f);
    if (toggle_view) {
        game.set_key(dinput8::DIK_TAB, true);
        play_frames(game, frame, 0.25f);
        game.set_key(dinput8::DIK_TAB, false);
        play_frames(game, frame, 0.25f);
    }
    game.set_key(dinput8::DIK_W, true);
    play_frames(game, frame, seconds);
}

// The player's car seen every tick: its most tilt, whether every coordinate
// stayed a number, and a record every few passes for a failure's trace.
struct Watch {
    float most_tilt = 0.0f;
    bool all_finite = true;
    std::string track;
    void see(const Car& car)
    {
        most_tilt = std::max(most_tilt, tilt_degrees(car));
        all_finite = all_finite && finite(car.position()) && finite(car.transform().row(0)) &&
                     finite(car.transform().row(2)) && finite(car.world_velocity);
    }
    void note(float time, const char* what, float value, const Car& car)
    {
        char line[160];
        const qrn::Vector3 p = car.position();
        std::snprintf(line, sizeof line, "%.2f s: %s %.1f at (%.0f, %.0f, %.0f), tilt %.1f\n", time, what, value, p.x,
                      p.y, p.z, tilt_degrees(car));
        track += line;
    }
};

// The car's heading on the ground plane, of unit length.
qrn::Vector3 ground_heading(const Car& car)
{
    qrn::Vector3 f = car.transform().row(0);
    f.y = 0.0f;
    return f * (1.0f / f.length());
}

struct SteerCase {
    const char* name;
    bool toggle_view;
    dinput8::BYTE key;
    bool left;
    double frame;  // seconds a pass of the game loop covers
};

// In the default view the car heads where the camera looks and A or D add an
// angle to that: the car swings to that side by a bounded angle and runs on
// along it, the mouse turning the camera (and with it the car) further. In the
// view Tab toggles to, A and D steer the wheels: the car keeps turning. Left
// and right are the screen's, seen through the camera behind the car.
TEST(RoverDrive, HoldingAOrDAtSpeedTurnsTheRoverToThatSideUprightInBothViews)
{
    const SteerCase cases[] = {
        {"default view, A", false, dinput8::DIK_A, true, 1.0 / 64},
        {"default view, D", false, dinput8::DIK_D, false, 1.0 / 64},
        {"toggled view, A", true, dinput8::DIK_A, true, 1.0 / 64},
        {"toggled view, D", true, dinput8::DIK_D, false, 1.0 / 64},
        {"default view, D, frames of 8 steps", false, dinput8::DIK_D, false, 8.0 / 64},
        {"toggled view, A, frames of 8 steps", true, dinput8::DIK_A, true, 8.0 / 64},
    };
    for (const SteerCase& c : cases) {
        SandpitPlay game(sandpit_play::kSquadAloneMission);
        Car& car = *game.playfield().cars().at(0)->car();
        up_to_speed(game, c.toggle_view, c.frame, 2.5f);
        // The screen's left on the ground, and which way about world up turns toward it.
        const qrn::Vector3 screen_right = game.playfield().game_camera()->scene_camera()->world_matrix().row(0);
        qrn::Vector3 heading = ground_heading(car);
        const float toward_left = qrn::cross(heading, screen_right * -1.0f).y > 0.0f ? 1.0f : -1.0f;
        const float speed = car.speed();
        Watch watch;
        float turned = 0.0f;  // degrees toward the screen's left
        game.set_key(c.key, true);
        int passes = 0;
        play_frames(game, c.frame, 3.0f, [&] {
            watch.see(car);
            const qrn::Vector3 now = ground_heading(car);
            turned +=
                toward_left * std::atan2(qrn::cross(heading, now).y, qrn::dot(heading, now)) * 180.0f / 3.14159265f;
            heading = now;
            if (++passes % 8 == 0) watch.note(game.world().game_time(), "turned", turned, car);
        });
        const float toward_key = c.left ? turned : -turned;
        std::printf("%s: from %.0f units a second, %.1f degrees to the key's side in 3 s, most tilt %.1f\n", c.name,
                    speed, toward_key, watch.most_tilt);
        SCOPED_TRACE(std::string(c.name) + "\n" + watch.track);
        EXPECT_GT(speed, 250.0f);
        EXPECT_TRUE(watch.all_finite);
        EXPECT_LT(watch.most_tilt, 30.0f);
        EXPECT_GT(toward_key, 30.0f);
        if (c.toggle_view)
            EXPECT_GT(toward_key, 90.0f);  // still turning
        else
            EXPECT_LT(toward_key, 90.0f);  // held at an angle to the camera's direction
    }
}

// From speed, S alone first brakes (the handbrake pulls while the car still
// rolls forward) and, once stopped, drives the car backwards.
TEST(RoverDrive, HoldingSAtSpeedStopsTheRoverThenReversesItUprightInBothViews)
{
    struct ReverseCase {
        const char* name;
        bool toggle_view;
        double frame;
    };
    const ReverseCase cases[] = {
        {"default view", false, 1.0 / 64},
        {"toggled view", true, 1.0 / 64},
        {"default view, frames of 8 steps", false, 8.0 / 64},
    };
    for (const ReverseCase& c : cases) {
        SandpitPlay game(sandpit_play::kSquadAloneMission);
        Car& car = *game.playfield().cars().at(0)->car();
        up_to_speed(game, c.toggle_view, c.frame, 3.0f);
        const float speed = car.speed();
        game.set_key(dinput8::DIK_W, false);
        game.set_key(dinput8::DIK_S, true);
        Watch watch;
        float stopped_after = -1.0f;  // seconds of S until the car no longer rolls forward
        float along = 0.0f;           // the last pass's speed along the heading
        qrn::Vector3 stop;
        qrn::Vector3 before = car.position();
        float before_time = game.world().game_time();
        const float pressed = before_time;
        int passes = 0;
        play_frames(game, c.frame, 4.0f, [&] {
            watch.see(car);
            const float now = game.world().game_time();
            along = qrn::dot(car.position() - before, ground_heading(car)) / (now - before_time);
            before = car.position();
            before_time = now;
            if (stopped_after < 0.0f && along <= 0.0f) {
                stopped_after = now - pressed;
                stop = car.position();
            }
            if (++passes % 8 == 0) watch.note(now, "along the heading", along, car);
        });
        const float backwards = stopped_after < 0.0f ? 0.0f : -qrn::dot(car.position() - stop, ground_heading(car));
        std::printf(
            "%s: from %.0f units a second stopped after %.2f s of S, then %.0f units backwards by 4 s "
            "(%.0f a second at the end), most tilt %.1f\n",
            c.name, speed, stopped_after, backwards, -along, watch.most_tilt);
        SCOPED_TRACE(std::string(c.name) + "\n" + watch.track);
        EXPECT_GT(speed, 250.0f);
        EXPECT_TRUE(watch.all_finite);
        EXPECT_LT(watch.most_tilt, 30.0f);
        EXPECT_GT(stopped_after, 0.0f);
        EXPECT_LT(stopped_after, 2.0f);
        EXPECT_GT(backwards, 200.0f);
        EXPECT_LT(along, -150.0f);  // still backing up, not stuck
    }
}

}  // namespace
