#pragma once

namespace qrn {

// The local clock of an animation: a value that grows with the application
// clock at a settable rate. Its current time is (now - start) * rate + value.
struct TimeRamp {
    float start = 0.0f;  // the application clock's seconds at the last change
    float value = 0.0f;  // the ramp's value at start
    float rate = 1.0f;   // ramp units per second of the application clock

    // One shared ramp {0, 0, 1}: its time is the application clock itself.
    static const TimeRamp& identity()
    {
        static const TimeRamp shared;
        return shared;
    }
};

}  // namespace qrn
