#include "engine/math/fast_sqrt.h"

#include <cmath>

namespace qrn {

namespace detail {
std::array<std::uint32_t, kSqrtTableSize> sqrt_table;
}  // namespace detail

namespace {

std::uint32_t sqrt_mantissa(std::uint32_t bits)
{
    return std::bit_cast<std::uint32_t>(std::sqrt(std::bit_cast<float>(bits))) & 0x7FFFFFu;
}

// Fills the table during static initialisation (see init_sqrt_tables).
[[maybe_unused]] const bool table_filled = (init_sqrt_tables(), true);

}  // namespace

void init_sqrt_tables()
{
    constexpr std::uint32_t half = detail::kSqrtTableSize / 2;
    for (std::uint32_t i = 0; i < half; ++i) {
        detail::sqrt_table[i] = sqrt_mantissa((i | 0x3F8000u) << 8);         // 1 + i / 32768
        detail::sqrt_table[half + i] = sqrt_mantissa((i | 0x400000u) << 8);  // 2 + i / 16384
    }
}

}  // namespace qrn
