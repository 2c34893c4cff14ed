#pragma once
// Tells a peer's silence from the program's own. A peer is silent when nothing
// has come from it for the peer timeout, counting only time in which the
// service loop ran. A process that was stopped (a debugger, SIGSTOP, a
// suspended machine) has not read what its peers sent meanwhile, and until it
// has, every peer looks silent; so silence is judged as of the last read of
// the socket, never later, and after a gap between two reads every peer's
// silence counts anew from the read that ends the gap. Times are ENet's:
// milliseconds that wrap.

#include <cstdint>

namespace dplay8 {

// True once the ENet time `now` has reached `deadline` (wrap-safe).
inline bool passedDeadline(uint32_t now, uint32_t deadline) { return static_cast<int32_t>(now - deadline) >= 0; }

class SilenceWatch {
public:
    // Reads come every few milliseconds; a longer gap is time the loop did not run.
    static constexpr uint32_t kGapMs = 1000;

    explicit SilenceWatch(uint32_t timeoutMs) : timeoutMs_(timeoutMs) {}

    // After each read of everything that had come by `readAt` (the time the
    // read began: ENet's serviceTime of its service round).
    void read(uint32_t readAt)
    {
        if (!started_ || readAt - lastRead_ > kGapMs) awakeSince_ = readAt;
        started_ = true;
        lastRead_ = readAt;
    }

    // True when a peer last heard from at `lastHeard` (ENet's lastReceiveTime)
    // had been silent for the timeout at the last read.
    bool silent(uint32_t lastHeard) const
    {
        const uint32_t since = passedDeadline(lastHeard, awakeSince_) ? lastHeard : awakeSince_;
        return started_ && passedDeadline(lastRead_, since + timeoutMs_);
    }

private:
    uint32_t timeoutMs_;
    bool started_ = false;
    uint32_t lastRead_ = 0;
    uint32_t awakeSince_ = 0;  // the first read after the last gap
};

}  // namespace dplay8
