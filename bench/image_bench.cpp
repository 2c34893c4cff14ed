// Software DXT decoding: a 1024 x 1024 level of pseudo-random blocks decoded
// into A8R8G8B8 per iteration. Bytes processed are the decoded output (4 MB per
// iteration), so MB/s reads as megabytes of texels produced per second.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "engine/image/pixel_conversion.h"
#include "engine/image/pixel_format.h"

namespace {

constexpr std::uint32_t kSide = 1024;

std::vector<std::uint8_t> random_level(std::uint32_t code)
{
    std::vector<std::uint8_t> level(qrn::level_size(code, kSide, kSide));
    std::uint32_t state = 12345;
    for (std::uint8_t& byte : level) {
        state = state * 1664525u + 1013904223u;
        byte = static_cast<std::uint8_t>(state >> 24);
    }
    return level;
}

void decode(benchmark::State& state, std::uint32_t code)
{
    const std::vector<std::uint8_t> source = random_level(code);
    std::vector<std::uint32_t> destination(kSide * kSide);
    for (auto _ : state) {
        qrn::convert_pixels(source.data(), destination.data(), {code, kSide, kSide},
                            {qrn::PF_A8R8G8B8, kSide, kSide}, kSide, kSide);
        benchmark::DoNotOptimize(destination.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kSide * kSide * 4);
}

void BM_DecodeDxt1(benchmark::State& state) { decode(state, qrn::PF_DXT1); }
void BM_DecodeDxt5(benchmark::State& state) { decode(state, qrn::PF_DXT5); }
BENCHMARK(BM_DecodeDxt1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeDxt5)->Unit(benchmark::kMillisecond);

}  // namespace
