#pragma once

#include "platform/fsound/fsound.h"

namespace fsound {

// What stands behind the FSOUND calls: one method per call, same meanings.
class Backend {
public:
    virtual ~Backend() = default;

    virtual bool set_output(int output) = 0;
    virtual bool set_driver(int driver) = 0;
    virtual bool set_min_hardware_channels(int count) = 0;
    virtual bool init(int mixing_rate, int channels, unsigned flags) = 0;
    virtual void close() = 0;
    virtual int get_error() = 0;

    virtual void set_distance_factor(float scale) = 0;
    virtual void set_rolloff_factor(float scale) = 0;
    virtual void set_doppler_factor(float scale) = 0;
    virtual void set_listener(const float* position, const float* velocity, const float forward[3],
                              const float up[3]) = 0;
    virtual void update_3d() = 0;

    virtual FSOUND_SAMPLE* sample_load(int index, const char* file_name, unsigned mode, int offset) = 0;
    virtual void sample_free(FSOUND_SAMPLE* sample) = 0;
    virtual bool sample_get_defaults(FSOUND_SAMPLE* sample, int* frequency, int* volume, int* pan, int* priority) = 0;
    virtual bool sample_set_defaults(FSOUND_SAMPLE* sample, int frequency, int volume, int pan, int priority) = 0;
    virtual bool sample_set_loop_mode(FSOUND_SAMPLE* sample, unsigned mode) = 0;
    virtual bool sample_set_min_max_distance(FSOUND_SAMPLE* sample, float minimum, float maximum) = 0;
    virtual unsigned sample_get_length(FSOUND_SAMPLE* sample) = 0;

    virtual int play_sound(int channel, FSOUND_SAMPLE* sample) = 0;
    virtual bool stop_sound(int channel) = 0;
    virtual FSOUND_SAMPLE* get_current_sample(int channel) = 0;
    virtual bool set_priority(int channel, int priority) = 0;
    virtual bool set_frequency(int channel, int frequency) = 0;
    virtual bool set_volume(int channel, int volume) = 0;
    virtual bool set_3d_attributes(int channel, const float* position, const float* velocity) = 0;

    virtual FSOUND_STREAM* stream_open(const char* file_name, unsigned mode, int length) = 0;
    virtual bool stream_close(FSOUND_STREAM* stream) = 0;
    virtual int stream_play(int channel, FSOUND_STREAM* stream) = 0;
    virtual bool stream_stop(FSOUND_STREAM* stream) = 0;
    virtual FSOUND_SAMPLE* stream_get_sample(FSOUND_STREAM* stream) = 0;
    virtual int stream_get_length_ms(FSOUND_STREAM* stream) = 0;
    virtual bool stream_set_end_callback(FSOUND_STREAM* stream, FSOUND_STREAMCALLBACK callback, void* user_data) = 0;
};

// The real back end (OpenAL Soft and libsndfile), made on first use.
Backend& real_backend();

}  // namespace fsound
