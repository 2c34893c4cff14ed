#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// Movie files read with FFmpeg: video frames in display order as RGBA pictures,
// the sound as interleaved 16-bit samples. Main thread only.
namespace dshow::ffmpeg {

struct VideoFrame {
    std::vector<std::uint8_t> rgba;  // width * height * 4 bytes, rows top to bottom
    int width = 0;
    int height = 0;
    double time = 0;      // seconds from the start at which it is shown
    double duration = 0;  // seconds it stays
};

// Called with each piece of sound met while frames are read: `frames` sample
// frames of `channels` interleaved 16-bit samples at `rate` per second.
using SoundSink = std::function<void(const std::int16_t* samples, std::size_t frames, int channels, int rate)>;

class MovieDecoder {
public:
    // Opens the file and reads its streams; with `sound`, the sound stream (if
    // any) is decoded too. Throws std::runtime_error when the file cannot be
    // opened, has no video stream FFmpeg can decode or its first picture cannot
    // be decoded.
    MovieDecoder(const std::string& path, bool sound);
    ~MovieDecoder();
    MovieDecoder(const MovieDecoder&) = delete;
    MovieDecoder& operator=(const MovieDecoder&) = delete;

    // The next picture into `frame` (its buffer is reused); sound read on the way
    // goes to `sink` when set. False at the end of the movie or on a broken
    // rest of the file.
    bool next_frame(VideoFrame& frame, const SoundSink& sink);

    int width() const noexcept;
    int height() const noexcept;

private:
    struct Streams;
    std::unique_ptr<Streams> streams_;
};

}  // namespace dshow::ffmpeg
