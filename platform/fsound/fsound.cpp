#include "platform/fsound/fsound.h"

#include <atomic>

#include "platform/fsound/backend.h"

namespace fsound {
namespace {

std::atomic<Backend*> installed{nullptr};

Backend& current()
{
    Backend* backend = installed.load(std::memory_order_acquire);
    return backend ? *backend : real_backend();
}

}  // namespace

void install_backend(Backend* backend) noexcept { installed.store(backend, std::memory_order_release); }

}  // namespace fsound

using fsound::current;

bool FSOUND_SetOutput(int output) { return current().set_output(output); }
bool FSOUND_SetDriver(int driver) { return current().set_driver(driver); }
bool FSOUND_SetMinHardwareChannels(int count) { return current().set_min_hardware_channels(count); }
bool FSOUND_Init(int mixing_rate, int channels, unsigned flags) { return current().init(mixing_rate, channels, flags); }
void FSOUND_Close() { current().close(); }
int FSOUND_GetError() { return current().get_error(); }

void FSOUND_3D_Listener_SetDistanceFactor(float scale) { current().set_distance_factor(scale); }
void FSOUND_3D_Listener_SetRolloffFactor(float scale) { current().set_rolloff_factor(scale); }
void FSOUND_3D_Listener_SetDopplerFactor(float scale) { current().set_doppler_factor(scale); }
void FSOUND_3D_Listener_SetAttributes(const float* position, const float* velocity, float forward_x, float forward_y,
                                      float forward_z, float up_x, float up_y, float up_z)
{
    const float forward[3] = {forward_x, forward_y, forward_z};
    const float up[3] = {up_x, up_y, up_z};
    current().set_listener(position, velocity, forward, up);
}
void FSOUND_3D_Update() { current().update_3d(); }

FSOUND_SAMPLE* FSOUND_Sample_Load(int index, const char* file_name, unsigned mode, int offset)
{
    return current().sample_load(index, file_name, mode, offset);
}
void FSOUND_Sample_Free(FSOUND_SAMPLE* sample) { current().sample_free(sample); }
bool FSOUND_Sample_GetDefaults(FSOUND_SAMPLE* sample, int* frequency, int* volume, int* pan, int* priority)
{
    return current().sample_get_defaults(sample, frequency, volume, pan, priority);
}
bool FSOUND_Sample_SetDefaults(FSOUND_SAMPLE* sample, int frequency, int volume, int pan, int priority)
{
    return current().sample_set_defaults(sample, frequency, volume, pan, priority);
}
bool FSOUND_Sample_SetLoopMode(FSOUND_SAMPLE* sample, unsigned mode) { return current().sample_set_loop_mode(sample, mode); }
bool FSOUND_Sample_SetMinMaxDistance(FSOUND_SAMPLE* sample, float minimum, float maximum)
{
    return current().sample_set_min_max_distance(sample, minimum, maximum);
}
unsigned FSOUND_Sample_GetLength(FSOUND_SAMPLE* sample) { return current().sample_get_length(sample); }

int FSOUND_PlaySound(int channel, FSOUND_SAMPLE* sample) { return current().play_sound(channel, sample); }
bool FSOUND_StopSound(int channel) { return current().stop_sound(channel); }
FSOUND_SAMPLE* FSOUND_GetCurrentSample(int channel) { return current().get_current_sample(channel); }
bool FSOUND_SetPriority(int channel, int priority) { return current().set_priority(channel, priority); }
bool FSOUND_SetFrequency(int channel, int frequency) { return current().set_frequency(channel, frequency); }
bool FSOUND_SetVolume(int channel, int volume) { return current().set_volume(channel, volume); }
bool FSOUND_3D_SetAttributes(int channel, const float* position, const float* velocity)
{
    return current().set_3d_attributes(channel, position, velocity);
}

FSOUND_STREAM* FSOUND_Stream_OpenFile(const char* file_name, unsigned mode, int length)
{
    return current().stream_open(file_name, mode, length);
}
bool FSOUND_Stream_Close(FSOUND_STREAM* stream) { return current().stream_close(stream); }
int FSOUND_Stream_Play(int channel, FSOUND_STREAM* stream) { return current().stream_play(channel, stream); }
bool FSOUND_Stream_Stop(FSOUND_STREAM* stream) { return current().stream_stop(stream); }
FSOUND_SAMPLE* FSOUND_Stream_GetSample(FSOUND_STREAM* stream) { return current().stream_get_sample(stream); }
int FSOUND_Stream_GetLengthMs(FSOUND_STREAM* stream) { return current().stream_get_length_ms(stream); }
bool FSOUND_Stream_SetEndCallback(FSOUND_STREAM* stream, FSOUND_STREAMCALLBACK callback, void* user_data)
{
    return current().stream_set_end_callback(stream, callback, user_data);
}
