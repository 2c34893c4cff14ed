#pragma once

namespace qrn {

// The seconds and delta of a clock's last update.
struct ClockReading {
    float seconds = 0.0f;
    float delta = 0.0f;
};

// The time base of scene animation: the reading of the application clock (the
// program's first clock, which lives in the shell). The engine only reads it;
// the application clock installs its reading for its lifetime.
class ApplicationClock {
public:
    // The installed reading, or one that stands at {0, 0} when none is installed.
    static const ClockReading& reading() noexcept { return installed_ ? *installed_ : stopped_; }
    // Installs reading (not owned, must outlive its installation); null withdraws it.
    static void install(const ClockReading* reading) noexcept { installed_ = reading; }
    static const ClockReading* installed() noexcept { return installed_; }

private:
    static inline const ClockReading* installed_ = nullptr;
    static constexpr ClockReading stopped_{};
};

}  // namespace qrn
