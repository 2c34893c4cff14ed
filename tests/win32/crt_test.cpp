#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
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
        {"42abc", 42},
        {"  -17", -17},
        {"+8", 8},
        {"abc", 0},
        {"", 0},
        {"- 5", 0},
        {"2147483647", 2147483647},
        {"2147483648", -2147483647 - 1},
        {"4294967297", 1},
    };
    for (const auto& c : cases) EXPECT_EQ(win32::atol(c.text), c.expected) << c.text;
}

TEST(FormatGeneral, SixSignificantDigitsWithThreeDigitExponents)
{
    const struct {
        double value;
        const char* expected;
    } cases[] = {
        {0.5, "0.5"},
        {2.0, "2"},
        {static_cast<double>(0.1f), "0.1"},
        {-1.25, "-1.25"},
        {1234567.0, "1.23457e+006"},
        {0.00001, "1e-005"},
        {123456.0, "123456"},
        {0.0001, "0.0001"},
        {1e300, "1e+300"},
        {-2.5e-7, "-2.5e-007"},
        {0.0, "0"},
        {std::numeric_limits<double>::infinity(), "inf"},
        {std::numeric_limits<double>::quiet_NaN(), "nan"},
    };
    for (const auto& c : cases) EXPECT_EQ(win32::format_general(c.value), c.expected) << c.value;
}

TEST(ScanFloat, ReadsTheLeadingNumberLikeScanf)
{
    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        const char* text;
        float expected;
    } cases[] = {
        {"1.5e2", 150.0f}, {"0.5xyz", 0.5f}, {"  -2.25", -2.25f}, {"+3", 3.0f},
        {"abc", 0.0f},     {"", 0.0f},       {"-", 0.0f},         {"--1", 0.0f},
        {"1e", 1.0f},      {".5", 0.5f},     {"1e999", inf},      {"-1e999", -inf},
        {"1e-999", 0.0f},  {"1e39", inf},    {"inf", inf},        {"1.23457e+006", 1234570.0f},
    };
    for (const auto& c : cases) EXPECT_EQ(win32::scan_float(c.text), c.expected) << c.text;
    EXPECT_TRUE(std::isnan(win32::scan_float("nan")));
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
