#include "platform/win32/performance_counter.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace win32 {

namespace {

using Steady = std::chrono::steady_clock;

// Nanosecond counts: fine enough for any frame timing and far from overflow.
constexpr std::int64_t kFrequency = 1'000'000'000;

std::atomic<bool> held{false};
std::atomic<std::int64_t> held_count{0};

// Counts from the first reading in the program.
std::int64_t steady_count() noexcept
{
    const std::int64_t now =
        std::chrono::duration_cast<std::chrono::nanoseconds>(Steady::now().time_since_epoch()).count();
    static const std::int64_t first = now;
    return now - first;
}

}  // namespace

bool QueryPerformanceCounter(std::int64_t* count) noexcept
{
    if (count == nullptr) return false;
    *count = held.load(std::memory_order_acquire) ? held_count.load(std::memory_order_relaxed) : steady_count();
    return true;
}

bool QueryPerformanceFrequency(std::int64_t* frequency) noexcept
{
    if (frequency == nullptr) return false;
    *frequency = kFrequency;
    return true;
}

std::int64_t frame_step_counts(const char* text) noexcept
{
    if (text == nullptr || *text == '\0') return 0;
    char* end = nullptr;
    const double seconds = std::strtod(text, &end);
    if (end == text || *end != '\0' || !std::isfinite(seconds) || seconds <= 0.0 || seconds > 1.0) return 0;
    const auto counts = static_cast<std::int64_t>(std::llround(seconds * static_cast<double>(kFrequency)));
    return counts > 0 ? counts : 0;
}

void next_frame() noexcept
{
    // Read once: the step holds for the whole run.
    static const std::int64_t step = [] {
        const char* text = std::getenv("CORVANE_FRAME_CLOCK");
        const std::int64_t counts = frame_step_counts(text);
        if (text != nullptr && counts == 0)
            std::fprintf(stderr, "CORVANE_FRAME_CLOCK=\"%s\" is not a step in seconds in (0, 1]; the clock runs free\n",
                         text);
        return counts;
    }();
    if (step == 0) return;
    static std::atomic<bool> started{false};
    if (!started.exchange(true)) {
        testing::set_performance_counter(steady_count());
        return;
    }
    testing::advance_performance_counter(step);
}

namespace testing {

void set_performance_counter(std::int64_t count) noexcept
{
    held_count.store(count, std::memory_order_relaxed);
    held.store(true, std::memory_order_release);
}

void advance_performance_counter(std::int64_t counts) noexcept
{
    if (!held.load(std::memory_order_acquire)) set_performance_counter(steady_count());
    held_count.fetch_add(counts, std::memory_order_relaxed);
}

void release_performance_counter() noexcept { held.store(false, std::memory_order_release); }

}  // namespace testing
}  // namespace win32
