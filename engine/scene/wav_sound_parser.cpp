#include "engine/scene/wav_sound_parser.h"

#include <cstring>
#include <stdexcept>

#include "engine/io/archive.h"
#include "engine/io/archive_values.h"

namespace qrn {

namespace {

std::uint32_t fourcc(const char* id)
{
    std::uint32_t value;
    std::memcpy(&value, id, 4);
    return value;
}

// Moves forward by size bytes; sizes that would overflow the position count as
// past the end (a relative move would wrap backwards and loop).
void skip(Archive& archive, std::uint32_t size)
{
    const std::uint64_t target = std::uint64_t{archive.position()} + size;
    if (target > archive.size())
        throw std::range_error("Archive::set_position() Attempt to seek past end of archive '" + archive.name() + "'");
    archive.set_position(static_cast<std::uint32_t>(target));
}

}  // namespace

WavSoundParser::WavSoundParser(Archive& archive) : archive_(archive) { parse(); }

void WavSoundParser::parse()
{
    std::uint32_t riff_size = 0;
    for (;;) {
        if (archive_.position() >= archive_.size()) return;
        const auto id = read_value<std::uint32_t>(archive_);
        const auto size = read_value<std::uint32_t>(archive_);
        const auto form = read_value<std::uint32_t>(archive_);
        if (id == fourcc("RIFF") && form == fourcc("WAVE")) {
            riff_size = size;
            break;
        }
        skip(archive_, size);
        if (archive_.position() >= archive_.size()) return;
    }
    const std::uint32_t body_start = archive_.position();
    if (riff_size == 0) return;

    std::uint32_t size = 0;
    if (!find_chunk(body_start, riff_size, "fmt ", size)) return;
    read_values(archive_, &format_, 1);
    if (!find_chunk(body_start, riff_size, "data", size)) return;
    data_size_ = size;
    data_offset_ = archive_.position();
}

bool WavSoundParser::find_chunk(std::uint32_t body_start, std::uint32_t riff_size, const char* id, std::uint32_t& size)
{
    archive_.set_position(body_start);
    std::uint64_t sum = 0;
    for (;;) {
        // Sums leave chunk headers out, so a file without the chunk ends here.
        if (archive_.position() >= archive_.size()) return false;
        const auto chunk_id = read_value<std::uint32_t>(archive_);
        size = read_value<std::uint32_t>(archive_);
        if (chunk_id == fourcc(id)) return true;
        skip(archive_, size);
        sum += size;
        if (sum >= riff_size) return false;
    }
}

SoundFormat& WavSoundParser::format(SoundFormat& format)
{
    format.format_tag = format_.format_tag;
    format.channels = format_.channels;
    format.samples_per_second = format_.samples_per_second;
    format.average_bytes_per_second = format_.average_bytes_per_second;
    format.block_alignment = format_.block_alignment;
    format.bits_per_sample = static_cast<std::uint8_t>(format_.bits_per_sample);
    return format;
}

std::uint32_t WavSoundParser::read(void* buffer, std::uint32_t count, std::uint32_t offset)
{
    // Only the data the archive really holds is read, whatever the chunk claims.
    const std::uint32_t held = data_offset_ < archive_.size() ? archive_.size() - data_offset_ : 0;
    const std::uint32_t available = data_size_ < held ? data_size_ : held;
    if (offset >= available || count == 0) return 0;

    auto* out = static_cast<unsigned char*>(buffer);
    std::uint32_t copied = 0;
    std::uint32_t at = offset;
    while (copied < count) {
        const std::uint32_t run = std::min(count - copied, available - at);
        archive_.set_position(data_offset_ + at);
        const std::uint32_t got = archive_.checked_read(out + copied, run);
        copied += got;
        if (got < run) break;
        at = 0;
    }
    return copied;
}

}  // namespace qrn
