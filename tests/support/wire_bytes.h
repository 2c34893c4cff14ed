#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

// Message bodies written byte by byte, as they travel: 32-bit values little-endian.
namespace corvane_test {

using Bytes = std::vector<std::uint8_t>;

inline void put_word(Bytes& out, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

inline void put_float(Bytes& out, float f)
{
    std::uint32_t v;
    std::memcpy(&v, &f, 4);
    put_word(out, v);
}

}  // namespace corvane_test
