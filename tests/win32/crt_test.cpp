#include <gtest/gtest.h>

#include <clocale>
#include <limits>

#include "platform/win32/crt.h"

namespace {

TEST(FormatFixed, SixDecimalsInAnyLocaleAndNamedSpecialValues)
{
    const float inf = std::numeric_limits<float>::infinity();
    std::setlocale(LC_ALL, "de_DE.UTF-8");  // a decimal comma must not leak in, if this locale exists
    EXPECT_EQ(win32::format_fixed(2.5), "2.500000");
    std::setlocale(LC_ALL, "C");
    EXPECT_EQ(win32::format_fixed(-0.0000004), "-0.000000");
    EXPECT_EQ(win32::format_fixed(1e20f), "100000002004087734272.000000");
    EXPECT_EQ(win32::format_fixed(inf), "inf");
    EXPECT_EQ(win32::format_fixed(-inf), "-inf");
    EXPECT_EQ(win32::format_fixed(std::numeric_limits<double>::quiet_NaN()), "nan");
}

TEST(Atol, ReadsLikeTheCRuntimeAndKeepsTheLow32Bits)
{
    const struct {
        const char* text;
        std::int32_t expected;
    } cases[] = {
        {"42abc", 42}, {"  -17", -17}, {"+8", 8}, {"abc", 0}, {"", 0}, {"- 5", 0},
        {"2147483647", 2147483647}, {"2147483648", -2147483647 - 1}, {"4294967297", 1},
    };
    for (const auto& c : cases) EXPECT_EQ(win32::atol(c.text), c.expected) << c.text;
}

TEST(Rand, YieldsFifteenBitsAndRepeatsAfterTheSameSeed)
{
    win32::srand(1234);
    int first[8];
    for (int& value : first) {
        value = win32::rand();
        EXPECT_GE(value, 0);
        EXPECT_LE(value, win32::kRandMax);
    }
    win32::srand(1234);
    for (int value : first) EXPECT_EQ(win32::rand(), value);
    win32::srand(1);
    EXPECT_EQ(win32::rand(), 41);  // the C runtime's first value after srand(1)
}

TEST(TruncateToInt32, TruncatesTowardZeroAndSaturates)
{
    EXPECT_EQ(win32::truncate_to_int32(-1.9), -1);
    EXPECT_EQ(win32::truncate_to_int32(1.9), 1);
    EXPECT_EQ(win32::truncate_to_int32(3e9), 2147483647);
    EXPECT_EQ(win32::truncate_to_int32(-3e9), -2147483647 - 1);
    EXPECT_EQ(win32::truncate_to_int32(std::numeric_limits<double>::quiet_NaN()), 0);
}

}  // namespace
