#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "engine/scene/engine_context.h"
#include "engine/scene/noise_tables.h"
#include "platform/win32/crt.h"

namespace qrn {
namespace {

constexpr std::uint32_t kSize = NoiseTables::kSize;

// Builds a context after seeding the generator with seed; returns the tables
// and the next three rand results after construction.
struct Start {
    NoiseTables tables;
    std::array<int, 3> later{};
};

Start start_after_seed(std::uint32_t seed)
{
    win32::srand(seed);
    EngineContext context("");
    Start start{noise_tables(), {}};
    for (int& value : start.later) value = win32::rand();
    return start;
}

TEST(NoiseTables, PermutationHoldsEachByteOnceAndEveryTableRepeatsAfter256)
{
    const Start start = start_after_seed(7);
    const NoiseTables& t = start.tables;
    std::vector<int> seen(kSize, 0);
    for (std::uint32_t i = 0; i < kSize; ++i) {
        ASSERT_GE(t.permutation[i], 0);
        ASSERT_LT(t.permutation[i], 256);
        ++seen[std::size_t(t.permutation[i])];
    }
    EXPECT_EQ(seen, std::vector<int>(kSize, 1));
    // Shuffled, not left in order.
    int in_place = 0;
    for (std::uint32_t i = 0; i < kSize; ++i) in_place += t.permutation[i] == std::int32_t(i);
    EXPECT_LT(in_place, 16);
    for (std::uint32_t k = 0; k < kSize + 2; ++k) {
        EXPECT_EQ(t.permutation[kSize + k], t.permutation[k]) << k;
        EXPECT_EQ(t.gradient1[kSize + k], t.gradient1[k]) << k;
        EXPECT_EQ(t.gradient2[kSize + k], t.gradient2[k]) << k;
        EXPECT_EQ(t.gradient3[kSize + k], t.gradient3[k]) << k;
    }
}

TEST(NoiseTables, GradientsComeFromTheGeneratorSeededWithZeroAndAreUnitVectors)
{
    const Start start = start_after_seed(12345);
    const NoiseTables& t = start.tables;
    // The first result after seeding 0 is 38: (38 - 256) / 256.
    EXPECT_EQ(t.gradient1[0], -218.0f / 256.0f);
    for (std::uint32_t i = 0; i < kSize; ++i) {
        EXPECT_GE(t.gradient1[i], -1.0f);
        EXPECT_LT(t.gradient1[i], 1.0f);
        EXPECT_EQ(t.gradient1[i] * 256.0f, std::floor(t.gradient1[i] * 256.0f)) << i;
        const auto& g2 = t.gradient2[i];
        EXPECT_NEAR(std::hypot(g2[0], g2[1]), 1.0f, 1e-5f) << i;
        const auto& g3 = t.gradient3[i];
        EXPECT_NEAR(std::sqrt(g3[0] * g3[0] + g3[1] * g3[1] + g3[2] * g3[2]), 1.0f, 1e-5f) << i;
    }
}

TEST(NoiseTables, EveryStartGivesTheSameTablesAndLaterRandomNumbersWhateverTheSeedBefore)
{
    const Start first = start_after_seed(1);
    const Start second = start_after_seed(0xDEADBEEF);
    EXPECT_EQ(first.tables.permutation, second.tables.permutation);
    EXPECT_EQ(first.tables.gradient3, second.tables.gradient3);
    EXPECT_EQ(first.later, second.later);
}

TEST(NoiseTables, PermutationLookupUsesOnlyTheLowByte)
{
    EngineContext context("");
    const NoiseTables& t = noise_tables();
    const struct {
        std::uint32_t index;
        std::uint32_t entry;
    } cases[] = {{0, 0}, {0xFF, 0xFF}, {0x100, 0}, {0x1FF, 0xFF}, {0x1234, 0x34}, {0xFFFFFFFF, 0xFF}};
    for (const auto& c : cases) EXPECT_EQ(noise_permutation(c.index), t.permutation[c.entry]) << std::hex << c.index;
}

}  // namespace
}  // namespace qrn
