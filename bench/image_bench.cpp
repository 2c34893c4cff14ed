// Software DXT decoding: a 1024 x 1024 level of pseudo-random blocks decoded
// into A8R8G8B8 per iteration. Bytes processed are the decoded output (4 MB per
// iteration), so MB/s reads as megabytes of texels produced per second.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "engine/image/pixel_conversion.h"
#include "engine/image/pixel_format.h"

namespace {

constexpr std::uint32_t kImageSide = 1024;

std::vector<std::uint8_t> random_level(std::uint32_t code)
{
    std::vector<std::uint8_t> level(qrn::level_size(code, kImageSide, kImageSide));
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
    std::vector<std::uint32_t> destination(kImageSide * kImageSide);
    for (auto _ : state) {
        qrn::convert_pixels(source.data(), destination.data(), {code, kImageSide, kImageSide},
                            {qrn::PF_A8R8G8B8, kImageSide, kImageSide}, kImageSide, kImageSide);
        benchmark::DoNotOptimize(destination.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kImageSide * kImageSide * 4);
}

void BM_DecodeDxt1(benchmark::State& state) { decode(state, qrn::PF_DXT1); }
void BM_DecodeDxt5(benchmark::State& state) { decode(state, qrn::PF_DXT5); }
BENCHMARK(BM_DecodeDxt1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeDxt5)->Unit(benchmark::kMillisecond);

}  // namespace

// TGA reading through the Targa parser from an in-memory 1024 x 1024 32-bit
// file: open, read the whole image, close per iteration. "Straight" reads in
// the file's own code (rows flipped into place); "converted" reads into R5G6B5.
// Bytes processed are the file's pixel bytes (4 MB per iteration).
#include "engine/image/targa_image_parser.h"
#include "engine/io/archive_locator.h"
#include "tests/support/memory_data_store.h"

namespace {

// Serves one in-memory TGA file without copying it per open.
class TgaLocator : public qrn::ArchiveLocator {
public:
    TgaLocator() : file_(std::make_shared<std::string>(18, '\0'))
    {
        std::string& file = *file_;
        file[2] = 2;    // true colour
        file[13] = 4;   // width 1024
        file[15] = 4;   // height 1024
        file[16] = 32;  // bits per pixel
        file[17] = 8;   // alpha bits
        file.resize(18 + kImageSide * kImageSide * 4, '\x5A');
    }
    bool exists(const std::string&) const override { return true; }
    std::unique_ptr<qrn::Archive> open(const std::string& name) const override
    {
        return std::make_unique<qrn::Archive>(corvane_test::fixed_archive(name, file_));
    }
    void set_folder(const std::string&) override {}

private:
    std::shared_ptr<std::string> file_;
};

void read_tga(benchmark::State& state, std::uint32_t code)
{
    TgaLocator locator;
    qrn::TargaImageParser parser("bench.tga", &locator);
    std::vector<std::uint8_t> destination(qrn::level_size(code, kImageSide, kImageSide));
    for (auto _ : state) {
        parser.open();
        parser.read(destination.data(), {code, kImageSide, kImageSide});
        parser.close();
        benchmark::DoNotOptimize(destination.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kImageSide * kImageSide * 4);
}

void BM_ReadTgaStraight(benchmark::State& state) { read_tga(state, qrn::PF_A8R8G8B8); }
void BM_ReadTgaConverted(benchmark::State& state) { read_tga(state, qrn::PF_R5G6B5); }
BENCHMARK(BM_ReadTgaStraight)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadTgaConverted)->Unit(benchmark::kMillisecond);

}  // namespace
