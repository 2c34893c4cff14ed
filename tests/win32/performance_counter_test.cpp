#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "platform/win32/performance_counter.h"

namespace {

std::int64_t read_counter()
{
    std::int64_t count = -1;
    EXPECT_TRUE(win32::QueryPerformanceCounter(&count));
    return count;
}

TEST(PerformanceCounter, FollowsTheSteadyClockAtItsFrequency)
{
    std::int64_t frequency = 0;
    ASSERT_TRUE(win32::QueryPerformanceFrequency(&frequency));
    ASSERT_GT(frequency, 0);

    const std::int64_t before = read_counter();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const std::int64_t after = read_counter();
    // At least the time slept must have passed on the counter.
    EXPECT_GE(after - before, frequency / 50);
}

// The first reading of a fresh process, taken a while after it started, and
// whether one 20 ms later reads at least those 20 ms.
int read_twice_after_a_pause()
{
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    const std::int64_t first = read_counter();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const std::int64_t later = read_counter();
    std::int64_t frequency = 1;
    win32::QueryPerformanceFrequency(&frequency);
    std::fprintf(stderr, "first:%lld later:%d\n", static_cast<long long>(first), later >= frequency / 50 ? 1 : 0);
    std::exit(0);
}

TEST(PerformanceCounterDeathTest, CountsFromTheProgramsFirstReading)
{
    // A process of its own, in which nothing read the counter before.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(read_twice_after_a_pause(), ::testing::ExitedWithCode(0), "^first:0 later:1\n$");
}

TEST(PerformanceCounter, NullOutputsAreRefusedWithoutWriting)
{
    EXPECT_FALSE(win32::QueryPerformanceCounter(nullptr));
    EXPECT_FALSE(win32::QueryPerformanceFrequency(nullptr));
}

TEST(PerformanceCounter, HeldCounterReadsExactlyWhatTheTestSets)
{
    {
        win32::testing::HeldPerformanceCounter counter(1000);
        EXPECT_EQ(read_counter(), 1000);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        EXPECT_EQ(read_counter(), 1000);  // a held counter does not advance by itself
        counter.advance(250);
        EXPECT_EQ(read_counter(), 1250);
        counter.set(-7);
        EXPECT_EQ(read_counter(), -7);
    }
    // Released at the end of the scope: the counter moves with the steady clock again.
    const std::int64_t first = read_counter();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_GT(read_counter(), first);
}

TEST(PerformanceCounter, AdvancingAFreeCounterHoldsItFromTheCurrentReading)
{
    const std::int64_t before = read_counter();
    win32::testing::advance_performance_counter(1'000'000);
    const std::int64_t held = read_counter();
    EXPECT_GE(held, before + 1'000'000);
    EXPECT_EQ(read_counter(), held);
    win32::testing::release_performance_counter();
}

TEST(FrameClock, StepIsReadAsSecondsAboveZeroAndAtMostOne)
{
    struct Case {
        const char* text;
        std::int64_t counts;
    };
    const Case cases[] = {
        {"0.03125", 31'250'000}, {"1", 1'000'000'000}, {"0.5", 500'000'000}, {"1e-3", 1'000'000},
        {nullptr, 0},            {"", 0},              {"0", 0},             {"-0.03125", 0},
        {"1.5", 0},              {"abc", 0},           {"0.03125s", 0},      {"nan", 0},
        {"inf", 0},              {"1e-12", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text != nullptr ? c.text : "(null)");
        EXPECT_EQ(win32::frame_step_counts(c.text), c.counts);
    }
}

// The frame clock's step is read once per process, so each setting is checked
// in a child process of its own.
int run_frames_with(const char* setting)
{
    if (setting != nullptr) ::setenv("CORVANE_FRAME_CLOCK", setting, 1);
    else ::unsetenv("CORVANE_FRAME_CLOCK");
    win32::next_frame();
    std::int64_t first = 0, later = 0;
    win32::QueryPerformanceCounter(&first);
    std::this_thread::sleep_for(std::chrono::milliseconds(3));
    win32::QueryPerformanceCounter(&later);
    const bool moved_by_itself = later != first;
    win32::next_frame();
    win32::next_frame();
    std::int64_t after_two = 0;
    win32::QueryPerformanceCounter(&after_two);
    std::fprintf(stderr, "moved:%d frames:%lld\n", moved_by_itself ? 1 : 0, static_cast<long long>(after_two - later));
    std::exit(0);
}

TEST(FrameClockDeathTest, HeldCounterMovesOnByExactlyOneStepPerFrame)
{
    EXPECT_EXIT(run_frames_with("0.03125"), ::testing::ExitedWithCode(0), "moved:0 frames:62500000\n");
}

TEST(FrameClockDeathTest, WithoutTheVariableTheCounterRunsFree)
{
    EXPECT_EXIT(run_frames_with(nullptr), ::testing::ExitedWithCode(0), "^moved:1 frames:[0-9]+\n$");
}

TEST(FrameClockDeathTest, UnusableStepIsReportedAndTheCounterRunsFree)
{
    EXPECT_EXIT(run_frames_with("fast"), ::testing::ExitedWithCode(0),
                "CORVANE_FRAME_CLOCK=\"fast\" is not a step in seconds.*\nmoved:1 frames:[0-9]+\n$");
}

}  // namespace
