#pragma once

#include <cstdint>

#include "engine/scene/application_clock.h"

// A pausable clock over the performance counter. The program has two for its
// whole run, each reached through its own instance pointer:
// - the application clock, made first: the time base of menus, the game world,
//   scene animation and the script clock; paused during world switches, movies
//   and the game's pause;
// - the interface clock, made second: stops only while a movie plays.
// The main loop updates both once per pass (the application clock first);
// everybody else reads seconds() and delta() of the last update.
class Clock {
public:
    enum class Role { application, interface };

    // Starts at elapsed time 0 and publishes the clock under its role (the
    // application clock also becomes the scene's time base). Throws
    // std::logic_error when a clock of that role exists already.
    explicit Clock(Role role);
    // Withdraws the clock from its role.
    ~Clock();

    Clock(const Clock&) = delete;
    Clock& operator=(const Clock&) = delete;

    // The clocks of the two roles, or null when there is none.
    static Clock* application() noexcept { return application_; }
    static Clock* interface_clock() noexcept { return interface_; }

    // Reads the counter: seconds becomes the elapsed time, delta the time since
    // the last update. While paused the elapsed time stands still (delta 0).
    void update() noexcept;
    // Freezes the elapsed time at the value of the last update; the time from
    // that update to the resume is dropped. Does nothing when paused.
    void pause() noexcept;
    // Lets the elapsed time go on from the frozen value. Does nothing when
    // running, so one resume ends any number of pauses.
    void resume() noexcept;

    float seconds() const noexcept { return reading_.seconds; }
    float delta() const noexcept { return reading_.delta; }
    bool paused() const noexcept { return paused_; }
    const qrn::ClockReading& reading() const noexcept { return reading_; }

private:
    std::int64_t counter() const noexcept;

    static inline Clock* application_ = nullptr;
    static inline Clock* interface_ = nullptr;

    Role role_;
    std::int64_t start_ = 0;      // counter reading at elapsed time 0
    std::int64_t last_ = 0;       // elapsed counts at the last update
    std::int64_t frequency_ = 1;  // counts per second
    std::int64_t frozen_ = 0;     // elapsed counts held while paused
    qrn::ClockReading reading_;   // seconds and delta of the last update
    bool paused_ = false;
};
