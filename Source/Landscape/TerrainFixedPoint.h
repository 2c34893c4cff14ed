#pragma once

#include <cmath>
#include <cstdint>

// Bilinear resampling of a block channel at sample k in 8.8 fixed point, weights wx
// (0..65535) toward the next column and wz (0..255) toward the next row; every shift
// is arithmetic. `stride` is the bytes per sample and `offset` the byte within it.
inline int resample_channel(const std::uint8_t* channel, int k, int width, int stride, int offset, int wx, int wz)
{
    const int p00 = channel[stride * k + offset], p10 = channel[stride * (k + 1) + offset];
    const int p01 = channel[stride * (k + width) + offset], p11 = channel[stride * (k + width + 1) + offset];
    const int r0 = p00 * 256 + (((p10 - p00) * wx) >> 8);
    const int r1 = p01 * 256 + (((p11 - p01) * wx) >> 8);
    return r0 + (((r1 - r0) * wz) >> 8);
}

// trunc(v), one less for negative v (so an exact -2.0 gives -3, as the terrain's fixed-point
// code has it). False when v is not finite or too large for 32 bits with room to step a
// few samples on.
inline bool floor_prime(double v, std::int32_t& out)
{
    if (!std::isfinite(v) || v <= -2147000000.0 || v >= 2147000000.0) return false;
    out = static_cast<std::int32_t>(std::trunc(v)) - (v < 0.0 ? 1 : 0);
    return true;
}
