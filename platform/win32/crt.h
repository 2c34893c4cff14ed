#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The C-runtime behaviour the game's data and scripts were written against,
// reproduced independently of glibc and of the process locale.
namespace win32 {

// printf("%f") of a value: fixed notation, six decimals ("2.500000").
// Infinities and not-a-number read "inf", "-inf" and "nan".
std::string format_fixed(double value);

// atol() on a 32-bit long: leading blanks, an optional sign, decimal digits;
// 0 when no digit follows. The value keeps its low 32 bits.
std::int32_t atol(std::string_view text);

// The C runtime's generator: rand() yields 0..32767; srand() restarts the sequence.
inline constexpr int kRandMax = 32767;
void srand(std::uint32_t seed);
int rand();

// Float to 32-bit integer, truncating toward zero; out-of-range values saturate
// and not-a-number gives 0 (the C cast would be undefined there).
std::int32_t truncate_to_int32(double value) noexcept;

}  // namespace win32
