#pragma once

#include "engine/scene/application_clock.h"

namespace qrn {

// The local clock of an animation: a value that grows with the application
// clock at a settable rate. Its current time is (now - start) * rate + value,
// now being the application clock's seconds. A ramp is shared by every object
// that points to it; the game owns it and keeps it alive while they do.
struct TimeRamp {
    float start = 0.0f;  // the application clock's seconds at the last change
    float value = 0.0f;  // the ramp's value at start
    float rate = 1.0f;   // ramp units per second of the application clock

    // The ramp's time at the application clock's last update.
    float time() const noexcept { return (ApplicationClock::reading().seconds - start) * rate + value; }
    // The application clock's last delta in ramp units.
    float delta() const noexcept { return ApplicationClock::reading().delta * rate; }

    // The time goes on from v, now, at the current rate.
    void set_value(float v) noexcept
    {
        value = v;
        start = ApplicationClock::reading().seconds;
    }
    // The time goes on from where it is at rate r (0 stops it).
    void set_rate(float r) noexcept
    {
        value = time();
        start = ApplicationClock::reading().seconds;
        rate = r;
    }

    // One shared ramp {0, 0, 1}: its time is the application clock itself.
    // Built on first use; nothing changes it.
    static const TimeRamp& identity()
    {
        static const TimeRamp shared;
        return shared;
    }
};

}  // namespace qrn
