#include <gtest/gtest.h>

#include <chrono>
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

}  // namespace
