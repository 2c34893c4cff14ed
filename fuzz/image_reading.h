#pragma once

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/image/image_producer.h"
#include "engine/image/pixel_format.h"
#include "fuzz/fuzz_support.h"
#include "tests/render/memory_locator.h"

namespace corvane_fuzz {

// Larger levels are not read: the fuzzer looks for faults, not for memory.
inline constexpr std::uint64_t kMaxLevelBytes = 1u << 22;

// Reads a level of `wanted`'s size and format when it is small enough, with a
// guard byte past its end that the parser must leave alone.
inline void read_level(qrn::ImageProducer& image, const qrn::ImageDescriptor& wanted)
{
    const std::uint64_t bytes = qrn::level_size(wanted.format, wanted.width, wanted.height);
    if (bytes == 0 || bytes > kMaxLevelBytes) return;
    std::vector<std::uint8_t> level(bytes + 1, 0);
    level[bytes] = 0x5A;
    image.read(level.data(), wanted);
    fuzz_check(level[bytes] == 0x5A, "a read wrote past the wanted level");
}

// Opens the image and reads every stored level as stored, as 32-bit ARGB and,
// for images that resample, at an odd size. Refusals end the reading.
inline void read_image(qrn::ImageProducer& image)
{
    try {
        image.open();
        const qrn::ImageDescriptor full = image.descriptor();
        const int levels = std::min(image.level_count(), 16);
        for (int i = 0; i < levels; ++i) {
            const std::uint32_t width = std::max(full.width >> i, 1u);
            const std::uint32_t height = std::max(full.height >> i, 1u);
            read_level(image, {full.format, width, height});
            read_level(image, {qrn::PF_A8R8G8B8, width, height});
        }
        if (image.is_scalable()) read_level(image, {full.format, 3, 5});
        image.close();
    } catch (const std::runtime_error&) {
    }
}

// Opens `bytes` as the file `name` with a parser of type Parser and reads it.
template <class Parser>
void read_image_file(const std::string& name, const std::string& bytes)
{
    qrn::testing::MemoryLocator locator;
    locator.files[name] = bytes;
    Parser parser(name, &locator);
    read_image(parser);
}

}  // namespace corvane_fuzz
