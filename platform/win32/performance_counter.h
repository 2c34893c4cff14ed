#pragma once

#include <cstdint>

// The high-resolution performance counter: a steady clock read as signed
// 64-bit counts, with a fixed number of counts per second. It counts from the
// program's first reading (which reads 0), so a reading is also the program's
// elapsed time.
namespace win32 {

// Writes the current counter reading to *count. Returns false (and writes
// nothing) when count is null; never fails otherwise.
bool QueryPerformanceCounter(std::int64_t* count) noexcept;

// Writes the counts per second to *frequency (constant for the whole run).
// Returns false (and writes nothing) when frequency is null.
bool QueryPerformanceFrequency(std::int64_t* frequency) noexcept;

// Once per pass of the program's main loop (and of a loop nested in it that
// waits for input). When the environment variable CORVANE_FRAME_CLOCK holds a
// step in seconds (a number above 0 and at most 1), the counter is held from the
// first call on and moves on by exactly that step at each call, so the program's
// time no longer depends on how fast the machine draws; a slow machine only takes
// longer. Without the variable it does nothing; a value it cannot use is reported
// once on standard error and ignored.
void next_frame() noexcept;

// The step in counts that a CORVANE_FRAME_CLOCK value names, or 0 when text is
// null, not wholly a number, or outside (0, 1] seconds.
std::int64_t frame_step_counts(const char* text) noexcept;

// Test seam: while set, the counter reads exactly the value given (it does not
// advance by itself), so timed code can be checked with exact times.
// Counts are in units of QueryPerformanceFrequency.
namespace testing {

// Holds the counter at count until the next call or release_performance_counter().
void set_performance_counter(std::int64_t count) noexcept;

// Moves a held counter on by counts (holds it at the current reading first if free).
void advance_performance_counter(std::int64_t counts) noexcept;

// Lets the counter follow the steady clock again.
void release_performance_counter() noexcept;

// Holds the counter for a scope and releases it at the end, so a failing test
// never leaves the counter held for the next one.
class HeldPerformanceCounter {
public:
    explicit HeldPerformanceCounter(std::int64_t count = 0) noexcept { set_performance_counter(count); }
    ~HeldPerformanceCounter() { release_performance_counter(); }
    HeldPerformanceCounter(const HeldPerformanceCounter&) = delete;
    HeldPerformanceCounter& operator=(const HeldPerformanceCounter&) = delete;

    void set(std::int64_t count) noexcept { set_performance_counter(count); }
    void advance(std::int64_t counts) noexcept { advance_performance_counter(counts); }
};

}  // namespace testing
}  // namespace win32
