#pragma once

#include <cstdint>

namespace qrn {

// The format of a sound's sample data, widened to full words.
struct SoundFormat {
    std::uint32_t format_tag = 0;
    std::uint32_t channels = 0;
    std::uint32_t samples_per_second = 0;
    std::uint32_t average_bytes_per_second = 0;
    std::uint32_t block_alignment = 0;
    std::uint8_t bits_per_sample = 0;
};

// A source of sample bytes and their format. Callers open it before asking for
// the size, the format or bytes.
class SoundProducer {
public:
    virtual ~SoundProducer() = default;
    // Prepares the sample data (opens files, parses headers).
    virtual void open() = 0;
    // Releases what open prepared.
    virtual void close() = 0;
    // Closes and opens again.
    virtual void reopen() = 0;
    // Size of the sample data in bytes; 0 when there is none.
    virtual std::uint32_t data_size() = 0;
    // Fills format and returns it; leaves it alone when there is no data.
    virtual SoundFormat& format(SoundFormat& format) = 0;
    // Copies count bytes of sample data from byte offset on into buffer and
    // answers how many it copied.
    virtual std::uint32_t read(void* buffer, std::uint32_t count, std::uint32_t offset) = 0;
};

}  // namespace qrn
