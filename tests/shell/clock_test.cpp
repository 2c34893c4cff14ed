#include <gtest/gtest.h>

#include <stdexcept>

#include "Source/Shell/clock.h"
#include "engine/scene/time_ramp.h"
#include "platform/win32/performance_counter.h"

namespace {

using win32::testing::HeldPerformanceCounter;

std::int64_t counts(double seconds)
{
    std::int64_t frequency = 0;
    win32::QueryPerformanceFrequency(&frequency);
    return static_cast<std::int64_t>(seconds * static_cast<double>(frequency));
}

class ClockTest : public ::testing::Test {
protected:
    HeldPerformanceCounter counter{counts(100)};  // the clock starts at an arbitrary reading
};

TEST_F(ClockTest, UpdatesGiveElapsedSecondsAndTheTimeSinceTheLastUpdate)
{
    Clock clock(Clock::Role::application);
    EXPECT_EQ(clock.seconds(), 0.0f);
    counter.advance(counts(0.5));
    clock.update();
    EXPECT_FLOAT_EQ(clock.seconds(), 0.5f);
    EXPECT_FLOAT_EQ(clock.delta(), 0.5f);
    counter.advance(counts(0.25));
    clock.update();
    EXPECT_FLOAT_EQ(clock.seconds(), 0.75f);
    EXPECT_FLOAT_EQ(clock.delta(), 0.25f);
}

TEST_F(ClockTest, PausedTimeDoesNotCountAndTheFirstUpdateAfterResumeCoversOnlyTheTimeSince)
{
    Clock clock(Clock::Role::application);
    counter.advance(counts(2));
    clock.update();
    const float at_pause = clock.seconds();
    counter.advance(counts(0.125));  // after the last update, before the pause: dropped
    clock.pause();
    for (int frame = 0; frame < 4; ++frame) {  // one second of updates while paused
        counter.advance(counts(0.25));
        clock.update();
        EXPECT_EQ(clock.seconds(), at_pause);
        EXPECT_EQ(clock.delta(), 0.0f);
    }
    clock.resume();
    counter.advance(counts(0.5));
    clock.update();
    EXPECT_FLOAT_EQ(clock.seconds(), at_pause + 0.5f);
    EXPECT_FLOAT_EQ(clock.delta(), 0.5f);
}

TEST_F(ClockTest, PauseAndResumeDoNotNest)
{
    Clock clock(Clock::Role::application);
    clock.pause();
    clock.pause();
    clock.resume();
    EXPECT_FALSE(clock.paused());
    counter.advance(counts(1));
    clock.update();
    EXPECT_FLOAT_EQ(clock.seconds(), 1.0f);
    clock.resume();  // resuming a running clock changes nothing
    counter.advance(counts(1));
    clock.update();
    EXPECT_FLOAT_EQ(clock.seconds(), 2.0f);
}

TEST_F(ClockTest, AClockPausedBeforeItsFirstUpdateStaysAtZeroUntilResumed)
{
    Clock clock(Clock::Role::application);
    clock.pause();
    counter.advance(counts(3));
    clock.update();
    EXPECT_EQ(clock.seconds(), 0.0f);
    clock.resume();
    counter.advance(counts(1));
    clock.update();
    EXPECT_FLOAT_EQ(clock.seconds(), 1.0f);
}

TEST_F(ClockTest, EachRoleHasOneClockReachedThroughItsInstancePointer)
{
    EXPECT_EQ(Clock::application(), nullptr);
    {
        Clock application(Clock::Role::application);
        Clock interface(Clock::Role::interface);
        EXPECT_EQ(Clock::application(), &application);
        EXPECT_EQ(Clock::interface_clock(), &interface);
        EXPECT_THROW(Clock{Clock::Role::application}, std::logic_error);
        EXPECT_THROW(Clock{Clock::Role::interface}, std::logic_error);
        EXPECT_EQ(Clock::application(), &application);  // the refused clock withdrew nothing
        EXPECT_EQ(qrn::ApplicationClock::installed(), &application.reading());
    }
    EXPECT_EQ(Clock::application(), nullptr);
    EXPECT_EQ(Clock::interface_clock(), nullptr);
    EXPECT_EQ(qrn::ApplicationClock::installed(), nullptr);
}

TEST_F(ClockTest, TheInterfaceClockRunsOnWhileTheApplicationClockIsPaused)
{
    Clock application(Clock::Role::application);
    Clock interface(Clock::Role::interface);
    application.pause();
    counter.advance(counts(1));
    application.update();
    interface.update();
    EXPECT_EQ(application.seconds(), 0.0f);
    EXPECT_FLOAT_EQ(interface.seconds(), 1.0f);
}

TEST_F(ClockTest, TimeRampsRunOnTheApplicationClock)
{
    Clock clock(Clock::Role::application);
    qrn::TimeRamp ramp;
    ramp.rate = 2;
    counter.advance(counts(10));
    clock.update();
    ramp.set_value(5);
    counter.advance(counts(2));
    clock.update();
    EXPECT_FLOAT_EQ(ramp.time(), 9.0f);
    EXPECT_FLOAT_EQ(ramp.delta(), 4.0f);
    ramp.set_rate(0);
    counter.advance(counts(3));
    clock.update();
    EXPECT_FLOAT_EQ(ramp.time(), 9.0f);
    // The identity ramp reads the application clock itself.
    EXPECT_FLOAT_EQ(qrn::TimeRamp::identity().time(), 15.0f);
}

}  // namespace
