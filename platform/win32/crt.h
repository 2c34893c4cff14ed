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

// printf("%.6g") of a value as the game's C runtime prints it: six significant
// digits, trailing zeros dropped, and an exponent of a sign and at least three
// digits ("1.23457e+006", "1e-005"). Infinities and not-a-number as format_fixed.
std::string format_general(double value);

// sscanf("%f") into a float: leading blanks, an optional sign, then the longest
// decimal number (with fraction and exponent), "inf" or "nan"; the rest of the
// text is ignored. 0 when no number begins the text; out-of-range values become
// infinities or 0 as strtof makes them.
float scan_float(std::string_view text);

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
