#pragma once

#include <array>
#include <bit>
#include <cstdint>

namespace qrn {

namespace detail {
// Mantissa bits of the square roots of [1, 2) (entries 0..32767) and of
// [2, 4) (entries 32768..65535), indexed by the top 15 mantissa bits.
inline constexpr std::size_t kSqrtTableSize = 65536;
extern std::array<std::uint32_t, kSqrtTableSize> sqrt_table;
}  // namespace detail

// Fills the square-root table. The table is already filled while the program
// starts, so fast_sqrt never sees it empty; calling this again is harmless.
void init_sqrt_tables();

// An approximation of sqrt(x) for x >= 0 with the input's top 15 mantissa bits
// of precision: three integer operations and one table load. fast_sqrt(0) is a
// tiny positive number (about 7.7e-20), so 1 / fast_sqrt(0) is finite.
inline float fast_sqrt(float x)
{
    // Unbias the exponent, halve it (its lowest bit drops into the top mantissa
    // bit, choosing the table half) and restore the bias; wrap-around intended.
    const std::uint32_t t = ((std::bit_cast<std::uint32_t>(x) + 0xC0800000u) >> 1) + 0x3F800000u;
    const std::uint32_t index = (t >> 7) & 0xFFFFu;
    return std::bit_cast<float>(detail::sqrt_table[index] | (t & 0x7F800000u));
}

// A coarse square-root estimate without a table, for x >= 1: the float's bits
// less those of 1.0, shifted right by one as an unsigned number, plus those of
// 1.0 again (the exponent halved, the mantissa with it; at most about 6 %
// high). Below 1 the subtraction wraps and the answer is negative (for 0 a
// tiny negative number), never a fault.
inline float estimate_sqrt(float x)
{
    constexpr std::uint32_t kOne = 0x3F800000u;
    return std::bit_cast<float>(((std::bit_cast<std::uint32_t>(x) - kOne) >> 1) + kOne);
}

}  // namespace qrn
