#pragma once

#include <cstdint>

#include "engine/scene/sound_producer.h"

namespace qrn {

class Archive;

// Reads the sample data of a RIFF WAVE file from an archive it does not own.
// The parse looks for the "fmt " and "data" chunks inside the RIFF body (chunks
// in any order, others skipped); a file without them has data size 0 and a
// zero format.
class WavSoundParser final : public SoundProducer {
public:
    // Parses the archive from its position. A chunk size leading past the end
    // throws the archive's std::range_error.
    explicit WavSoundParser(Archive& archive);

    void open() override {}
    void close() override {}
    void reopen() override {}
    std::uint32_t data_size() override { return data_size_; }
    SoundFormat& format(SoundFormat& format) override;
    // Copies count bytes from offset on, starting again at the data's first
    // byte as often as count needs (looping playback). An offset at or past the
    // data size copies nothing. Never reads outside the archive: data that the
    // file claims but does not hold is not read. Answers the bytes copied.
    std::uint32_t read(void* buffer, std::uint32_t count, std::uint32_t offset) override;

    std::uint32_t data_offset() const noexcept { return data_offset_; }

private:
    // Stored as in the file's "fmt " chunk.
    struct StoredFormat {
        std::uint16_t format_tag = 0;
        std::uint16_t channels = 0;
        std::uint32_t samples_per_second = 0;
        std::uint32_t average_bytes_per_second = 0;
        std::uint16_t block_alignment = 0;
        std::uint16_t bits_per_sample = 0;
    };
    static_assert(sizeof(StoredFormat) == 16);

    void parse();
    // From the RIFF body's start, looks for the chunk `id` and leaves the
    // position behind its header; answers its size, or false when absent.
    bool find_chunk(std::uint32_t body_start, std::uint32_t riff_size, const char* id, std::uint32_t& size);

    Archive& archive_;
    std::uint32_t data_size_ = 0;
    std::uint32_t data_offset_ = 0;
    StoredFormat format_;
};

}  // namespace qrn
