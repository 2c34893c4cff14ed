#include "Source/Shell/clock.h"

#include <stdexcept>

#include "platform/win32/performance_counter.h"

Clock::Clock(Role role) : role_(role)
{
    Clock*& slot = role == Role::application ? application_ : interface_;
    if (slot != nullptr)
        throw std::logic_error(role == Role::application ? "Clock: the application clock exists already"
                                                         : "Clock: the interface clock exists already");
    win32::QueryPerformanceFrequency(&frequency_);
    start_ = counter();
    slot = this;
    if (role == Role::application) qrn::ApplicationClock::install(&reading_);
}

Clock::~Clock()
{
    if (role_ == Role::application) {
        application_ = nullptr;
        if (qrn::ApplicationClock::installed() == &reading_) qrn::ApplicationClock::install(nullptr);
    } else {
        interface_ = nullptr;
    }
}

std::int64_t Clock::counter() const noexcept
{
    std::int64_t count = 0;
    win32::QueryPerformanceCounter(&count);
    return count;
}

void Clock::update() noexcept
{
    const std::int64_t elapsed = paused_ ? frozen_ : counter() - start_;
    const double frequency = static_cast<double>(frequency_);
    reading_.seconds = static_cast<float>(static_cast<double>(elapsed) / frequency);
    reading_.delta = static_cast<float>(static_cast<double>(elapsed - last_) / frequency);
    last_ = elapsed;
}

void Clock::pause() noexcept
{
    if (paused_) return;
    frozen_ = last_;
    paused_ = true;
}

void Clock::resume() noexcept
{
    if (!paused_) return;
    start_ = counter() - frozen_;
    paused_ = false;
}
