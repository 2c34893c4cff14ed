#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/fsound/backend.h"

namespace fsound {

// A back end for tests: records every call in order as text ("PlaySound(-1,
// a.wav)"; samples and streams are named by their file, a stream as
// "stream:<file>"), keeps a simple channel table and answers as the test sets
// it up. Safe to call from several threads.
class FakeBackend final : public Backend {
public:
    // What a file decodes to.
    struct File {
        int frequency = 44100;  // default frequency of a sample
        unsigned length = 44100;  // sample frames
        int length_ms = 1000;     // length of a stream
    };

    FakeBackend();
    ~FakeBackend() override;

    // Set up (any thread). A named call ("PlaySound", "SetVolume", "Init", ...)
    // fails with code until cleared; a refused file cannot be loaded or opened
    // (code 9). Files not set up load with File's defaults.
    void fail(const std::string& call, int code);
    void clear_failures();
    void refuse(const std::string& file_name);
    void set_file(const std::string& file_name, File file);
    // Another sound takes the channel over: its current sample becomes `sample`.
    void take_over(int channel, FSOUND_SAMPLE* sample);
    // The stream's channel stops as if the stream had reached its end, and its
    // end callback runs on the calling thread (as on the layer's own thread).
    void end_stream(FSOUND_STREAM* stream);
    // Called after each call is recorded, outside the fake's lock (tests use it
    // to hold a thread inside a call).
    void set_call_hook(std::function<void(const std::string& call)> hook);
    // On by default. Off, calls are neither recorded nor put into words, so the
    // fake allocates nothing per call (benchmarks); failures and the hook still apply.
    void set_recording(bool on);

    // Inspection.
    std::vector<std::string> calls() const;
    void clear_calls();
    // How many recorded calls start with prefix.
    int count(const std::string& prefix) const;
    FSOUND_SAMPLE* sample_named(const std::string& file_name) const;
    FSOUND_STREAM* stream_named(const std::string& file_name) const;
    int live_samples() const;
    int live_streams() const;
    bool playing(int channel) const;
    int volume(int channel) const;

    // Backend.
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
    struct Channel {
        FSOUND_SAMPLE* current = nullptr;
        bool playing = false;
        int priority = 0;
        int volume = 255;
    };

    // Records call under the lock; answers whether it is set to fail (and sets the error).
    bool record(std::string_view call, const std::string& text);
    // Under the lock: whether call is set to fail (and sets the error).
    bool fails(std::string_view call);
    void after_call(std::string_view call);
    std::string name_of(FSOUND_SAMPLE* sample) const;
    std::string name_of(FSOUND_STREAM* stream) const;
    Sample* find(FSOUND_SAMPLE* sample) const;
    Stream* find(FSOUND_STREAM* stream) const;
    bool valid_channel(int channel) const { return channel >= 0 && channel < static_cast<int>(channels_.size()); }
    int allocate(int channel, int priority);

    mutable std::recursive_mutex mutex_;
    std::vector<std::string> calls_;
    std::map<std::string, int, std::less<>> failures_;
    bool recording_ = true;
    std::set<std::string> refused_;
    std::map<std::string, File> files_;
    std::vector<std::unique_ptr<Sample>> samples_;
    std::vector<std::unique_ptr<Stream>> streams_;
    std::vector<Channel> channels_;
    std::function<void(const std::string&)> hook_;
    int error_ = 0;
};

}  // namespace fsound
