#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/fsound/backend.h"

struct ALCdevice_struct;
struct ALCcontext_struct;

namespace fsound {

// The real back end: OpenAL Soft mixes (one source per channel), libsndfile
// decodes (WAV, Ogg Vorbis and whatever else it reads). Coordinates are the
// game's left-handed ones (+Z forward), turned into OpenAL's right-handed ones
// by negating z. Distances: 100 units per metre, clamped inverse-distance
// attenuation per sample between its minimum and maximum distance. 2D sounds
// play relative to the listener, neither attenuated nor panned. Streams are
// decoded a little at a time on the back end's own thread, which also runs the
// end callbacks. One lock guards everything, so any thread may call.
class OpenALBackend final : public Backend {
public:
    enum class Output {
        device,    // the system's default output device
        loopback,  // no device: the caller renders the mix (render), for tests
    };

    explicit OpenALBackend(Output output = Output::device);
    ~OpenALBackend() override;
    OpenALBackend(const OpenALBackend&) = delete;
    OpenALBackend& operator=(const OpenALBackend&) = delete;

    // Loopback only: mixes frames stereo frames of 16-bit samples into out.
    // Answers false without a loopback device.
    bool render(std::int16_t* out, int frames);

    bool set_output(int output) override;
    bool set_driver(int driver) override;
    bool set_min_hardware_channels(int count) override;
    bool init(int mixing_rate, int channels, unsigned flags) override;
    void close() override;
    int get_error() override;
    void set_distance_factor(float scale) override;
    void set_rolloff_factor(float scale) override;
    void set_doppler_factor(float scale) override;
    void set_listener(const float* position, const float* velocity, const float forward[3], const float up[3]) override;
    void update_3d() override;
    FSOUND_SAMPLE* sample_load(int index, const char* file_name, unsigned mode, int offset) override;
    void sample_free(FSOUND_SAMPLE* sample) override;
    bool sample_get_defaults(FSOUND_SAMPLE* sample, int* frequency, int* volume, int* pan, int* priority) override;
    bool sample_set_defaults(FSOUND_SAMPLE* sample, int frequency, int volume, int pan, int priority) override;
    bool sample_set_loop_mode(FSOUND_SAMPLE* sample, unsigned mode) override;
    bool sample_set_min_max_distance(FSOUND_SAMPLE* sample, float minimum, float maximum) override;
    unsigned sample_get_length(FSOUND_SAMPLE* sample) override;
    int play_sound(int channel, FSOUND_SAMPLE* sample) override;
    bool stop_sound(int channel) override;
    FSOUND_SAMPLE* get_current_sample(int channel) override;
    bool set_priority(int channel, int priority) override;
    bool set_frequency(int channel, int frequency) override;
    bool set_volume(int channel, int volume) override;
    bool set_3d_attributes(int channel, const float* position, const float* velocity) override;
    FSOUND_STREAM* stream_open(const char* file_name, unsigned mode, int length) override;
    bool stream_close(FSOUND_STREAM* stream) override;
    int stream_play(int channel, FSOUND_STREAM* stream) override;
    bool stream_stop(FSOUND_STREAM* stream) override;
    FSOUND_SAMPLE* stream_get_sample(FSOUND_STREAM* stream) override;
    int stream_get_length_ms(FSOUND_STREAM* stream) override;
    bool stream_set_end_callback(FSOUND_STREAM* stream, FSOUND_STREAMCALLBACK callback, void* user_data) override;

private:
    struct Sample;
    struct Stream;
    struct Channel;

    bool fail(int code);
    Sample* find(FSOUND_SAMPLE* sample) const;
    Stream* find(FSOUND_STREAM* stream) const;
    Channel* channel_at(int channel);
    bool channel_busy(const Channel& channel) const;
    // The channel to start a sound of `priority` on, or -1.
    int allocate(int channel, int priority);
    void release_channel(Channel& channel);
    void stop_stream(Stream& stream);
    // Decodes the next piece of the stream into buffer; false at its end.
    bool fill(Stream& stream, unsigned buffer);
    // The streaming thread: refills playing streams, reports ended ones.
    void stream_thread();
    void service_streams();

    Output output_;
    mutable std::recursive_mutex mutex_;
    int error_ = 0;
    ALCdevice_struct* device_ = nullptr;
    ALCcontext_struct* context_ = nullptr;
    int mixing_rate_ = 44100;
    float distance_factor_ = 1.0f;
    float rolloff_factor_ = 1.0f;
    std::vector<Channel> channels_;
    std::vector<std::unique_ptr<Sample>> samples_;
    std::vector<std::unique_ptr<Stream>> streams_;
    std::thread thread_;
    std::condition_variable_any wake_;
    bool stop_thread_ = false;
};

}  // namespace fsound
