#pragma once

#include <algorithm>
#include <cstdint>

namespace d3d8::gl {

// Keeps presents that wait for the vertical retrace to the display's refresh
// period where the driver returns from the swap at once (an offscreen or
// virtual display). Times are performance-counter readings, so a run on a fixed
// frame clock, whose every frame is a long step, never waits.
class RetracePacer {
public:
    // `period` in counts; 0 paces nothing (presents that do not wait).
    explicit RetracePacer(std::int64_t period = 0) noexcept : period_(period) {}

    std::int64_t period() const noexcept { return period_; }

    // Counts to wait before the present that follows one made at the last
    // presented() reading: until 90% of a period has passed since, so that a
    // display whose swap did wait never skips a retrace. Never more than that
    // 90%, even when `now` lies before the last present; 0 before the first present.
    std::int64_t wait_at(std::int64_t now) const noexcept
    {
        if (period_ == 0 || !presented_) return 0;
        const std::int64_t spacing = period_ * 9 / 10;
        return std::clamp<std::int64_t>(last_present_ + spacing - now, 0, spacing);
    }

    // Records a present made at `now`.
    void presented(std::int64_t now) noexcept
    {
        last_present_ = now;
        presented_ = true;
    }

private:
    std::int64_t period_;
    std::int64_t last_present_ = 0;
    bool presented_ = false;
};

}  // namespace d3d8::gl
