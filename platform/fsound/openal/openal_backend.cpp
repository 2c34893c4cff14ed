#include "platform/fsound/openal/openal_backend.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <sndfile.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <utility>

#include "platform/win32/file.h"
#include "platform/win32/path.h"

namespace fsound {

namespace {

constexpr int kStreamBuffers = 4;
constexpr sf_count_t kStreamFrames = 4096;
// Samples beyond this many values are refused as out of memory.
constexpr sf_count_t kMaxSampleValues = sf_count_t{1} << 28;

LPALCLOOPBACKOPENDEVICESOFT loopback_open = nullptr;
LPALCRENDERSAMPLESSOFT loopback_render = nullptr;

bool load_loopback_functions()
{
    if (!alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback")) return false;
    loopback_open = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
    loopback_render = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
    return loopback_open && loopback_render;
}

// Opens a file by the game's name (backslashes, any letter case).
SNDFILE* open_sound_file(const char* file_name, SF_INFO& info, int& error)
{
    info = SF_INFO{};
    const std::string path = win32::resolve_path(file_name ? file_name : "");
    if (path.empty() || !win32::file_exists(path)) {
        error = FMOD_ERR_FILE_NOTFOUND;
        return nullptr;
    }
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file) error = FMOD_ERR_FILE_FORMAT;
    else if (info.channels < 1 || info.samplerate < 1) {
        sf_close(file);
        error = FMOD_ERR_FILE_FORMAT;
        return nullptr;
    }
    return file;
}

// Mixes frames of `channels` interleaved values down to what the buffer takes:
// mono when asked or when the file has more than two channels.
std::vector<std::int16_t> fit_channels(const std::vector<std::int16_t>& values, int channels, bool mono)
{
    if (channels == 1 || (channels == 2 && !mono)) return values;
    const std::size_t frames = values.size() / static_cast<std::size_t>(channels);
    std::vector<std::int16_t> out(frames);
    for (std::size_t f = 0; f < frames; ++f) {
        int sum = 0;
        for (int c = 0; c < channels; ++c) sum += values[f * channels + c];
        out[f] = static_cast<std::int16_t>(sum / channels);
    }
    return out;
}

}  // namespace

struct OpenALBackend::Sample {
    ALuint buffer = 0;
    bool is_3d = false;
    int file_rate = 44100;
    int frequency = 44100;
    int volume = 255;
    int pan = 128;
    int priority = 128;
    unsigned loop = FSOUND_LOOP_OFF;
    float min_distance = 1.0f;
    float max_distance = 1e9f;
    unsigned frames = 0;
};

struct OpenALBackend::Stream {
    SNDFILE* file = nullptr;
    SF_INFO info{};
    bool is_3d = false;
    ALuint buffers[kStreamBuffers] = {};
    Sample identity;  // what the stream's channel reports as its sample
    int channel = -1;
    bool active = false;       // started and not yet ended or stopped
    bool decoded_all = false;  // the file has been read to its end
    FSOUND_STREAMCALLBACK callback = nullptr;
    void* user_data = nullptr;
};

struct OpenALBackend::Channel {
    ALuint source = 0;
    FSOUND_SAMPLE* current = nullptr;
    Stream* stream = nullptr;
    int priority = 0;
};

OpenALBackend::OpenALBackend(Output output) : output_(output) {}

OpenALBackend::~OpenALBackend() { close(); }

bool OpenALBackend::fail(int code)
{
    error_ = code;
    return false;
}

bool OpenALBackend::set_output(int) { return true; }
bool OpenALBackend::set_driver(int) { return true; }

bool OpenALBackend::set_min_hardware_channels(int)
{
    std::lock_guard lock(mutex_);
    if (context_) return fail(FMOD_ERR_BUSY);
    return true;
}

bool OpenALBackend::init(int mixing_rate, int channels, unsigned)
{
    std::lock_guard lock(mutex_);
    if (context_) return fail(FMOD_ERR_BUSY);
    if (channels < 1 || mixing_rate < 1) return fail(FMOD_ERR_INVALID_PARAM);
    mixing_rate_ = mixing_rate;
    if (output_ == Output::loopback) {
        if (!load_loopback_functions()) return fail(FMOD_ERR_INIT);
        device_ = loopback_open(nullptr);
    } else {
        device_ = alcOpenDevice(nullptr);
    }
    if (!device_) return fail(FMOD_ERR_INIT);
    const ALCint loopback_attributes[] = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_SHORT_SOFT,
                                          ALC_FREQUENCY, mixing_rate, ALC_HRTF_SOFT, ALC_FALSE, 0};
    const ALCint device_attributes[] = {ALC_MONO_SOURCES, channels, 0};
    context_ = alcCreateContext(device_, output_ == Output::loopback ? loopback_attributes : device_attributes);
    if (!context_ || !alcMakeContextCurrent(context_)) {
        if (context_) alcDestroyContext(context_);
        alcCloseDevice(device_);
        context_ = nullptr;
        device_ = nullptr;
        return fail(FMOD_ERR_INIT);
    }
    alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
    channels_.clear();
    for (int i = 0; i < channels; ++i) {
        ALuint source = 0;
        alGetError();
        alGenSources(1, &source);
        if (alGetError() != AL_NO_ERROR) break;  // the device's limit: fewer channels
        channels_.push_back(Channel{source});
    }
    stop_thread_ = false;
    thread_ = std::thread(&OpenALBackend::stream_thread, this);
    return true;
}

void OpenALBackend::close()
{
    {
        std::lock_guard lock(mutex_);
        stop_thread_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
    std::lock_guard lock(mutex_);
    for (Channel& channel : channels_) {
        alSourceStop(channel.source);
        alSourcei(channel.source, AL_BUFFER, 0);
        alDeleteSources(1, &channel.source);
    }
    channels_.clear();
    for (auto& stream : streams_) {
        alDeleteBuffers(kStreamBuffers, stream->buffers);
        sf_close(stream->file);
    }
    streams_.clear();
    for (auto& sample : samples_) alDeleteBuffers(1, &sample->buffer);
    samples_.clear();
    if (context_) {
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(context_);
        context_ = nullptr;
    }
    if (device_) {
        alcCloseDevice(device_);
        device_ = nullptr;
    }
}

int OpenALBackend::get_error()
{
    std::lock_guard lock(mutex_);
    return error_;
}

bool OpenALBackend::render(std::int16_t* out, int frames)
{
    std::lock_guard lock(mutex_);
    if (output_ != Output::loopback || !device_ || frames < 0) return false;
    loopback_render(device_, out, frames);
    return true;
}

void OpenALBackend::set_distance_factor(float scale)
{
    std::lock_guard lock(mutex_);
    if (!context_ || scale <= 0.0f) return;
    distance_factor_ = scale;
    // Doppler works in units per second: the speed of sound in the game's units.
    alSpeedOfSound(343.3f * scale);
}

void OpenALBackend::set_rolloff_factor(float scale)
{
    std::lock_guard lock(mutex_);
    if (!context_ || scale < 0.0f) return;
    rolloff_factor_ = scale;
    for (Channel& channel : channels_) {
        const Sample* sample = find(channel.current);
        if (sample && sample->is_3d) alSourcef(channel.source, AL_ROLLOFF_FACTOR, scale);
    }
}

void OpenALBackend::set_doppler_factor(float scale)
{
    std::lock_guard lock(mutex_);
    if (context_ && scale >= 0.0f) alDopplerFactor(scale);
}

void OpenALBackend::set_listener(const float* position, const float* velocity, const float forward[3],
                                 const float up[3])
{
    std::lock_guard lock(mutex_);
    if (!context_) return;
    if (position) alListener3f(AL_POSITION, position[0], position[1], -position[2]);
    if (velocity) alListener3f(AL_VELOCITY, velocity[0], velocity[1], -velocity[2]);
    const ALfloat orientation[6] = {forward[0], forward[1], -forward[2], up[0], up[1], -up[2]};
    alListenerfv(AL_ORIENTATION, orientation);
}

void OpenALBackend::update_3d()
{
    // OpenAL applies 3D changes at once; nothing is deferred.
}

OpenALBackend::Sample* OpenALBackend::find(FSOUND_SAMPLE* sample) const
{
    if (!sample) return nullptr;
    for (const auto& s : samples_)
        if (reinterpret_cast<FSOUND_SAMPLE*>(s.get()) == sample) return s.get();
    return nullptr;
}

OpenALBackend::Stream* OpenALBackend::find(FSOUND_STREAM* stream) const
{
    if (!stream) return nullptr;
    for (const auto& s : streams_)
        if (reinterpret_cast<FSOUND_STREAM*>(s.get()) == stream) return s.get();
    return nullptr;
}

FSOUND_SAMPLE* OpenALBackend::sample_load(int, const char* file_name, unsigned mode, int)
{
    std::lock_guard lock(mutex_);
    if (!context_) {
        fail(FMOD_ERR_UNINITIALIZED);
        return nullptr;
    }
    SF_INFO info;
    int error = 0;
    SNDFILE* file = open_sound_file(file_name, info, error);
    if (!file) {
        fail(error);
        return nullptr;
    }
    if (info.frames < 0 || info.frames * info.channels > kMaxSampleValues) {
        sf_close(file);
        fail(FMOD_ERR_MEMORY);
        return nullptr;
    }
    std::vector<std::int16_t> values(static_cast<std::size_t>(info.frames * info.channels));
    const sf_count_t frames = sf_readf_short(file, values.data(), info.frames);
    sf_close(file);
    values.resize(static_cast<std::size_t>(std::max<sf_count_t>(frames, 0) * info.channels));
    const bool is_3d = (mode & FSOUND_HW3D) != 0;
    // OpenAL places only mono sources: 3D samples are mixed down.
    const std::vector<std::int16_t> fitted = fit_channels(values, info.channels, is_3d);
    const bool stereo = !is_3d && info.channels == 2;

    auto sample = std::make_unique<Sample>();
    alGetError();
    alGenBuffers(1, &sample->buffer);
    alBufferData(sample->buffer, stereo ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16, fitted.data(),
                 static_cast<ALsizei>(fitted.size() * sizeof(std::int16_t)), info.samplerate);
    if (alGetError() != AL_NO_ERROR) {
        alDeleteBuffers(1, &sample->buffer);
        fail(FMOD_ERR_MEMORY);
        return nullptr;
    }
    sample->is_3d = is_3d;
    sample->file_rate = info.samplerate;
    sample->frequency = info.samplerate;
    sample->frames = static_cast<unsigned>(std::max<sf_count_t>(frames, 0));
    samples_.push_back(std::move(sample));
    return reinterpret_cast<FSOUND_SAMPLE*>(samples_.back().get());
}

void OpenALBackend::sample_free(FSOUND_SAMPLE* handle)
{
    std::lock_guard lock(mutex_);
    Sample* sample = find(handle);
    if (!sample) return;
    for (Channel& channel : channels_)
        if (channel.current == handle) {
            alSourceStop(channel.source);
            alSourcei(channel.source, AL_BUFFER, 0);
            channel.current = nullptr;
        }
    alDeleteBuffers(1, &sample->buffer);
    std::erase_if(samples_, [&](const auto& s) { return s.get() == sample; });
}

bool OpenALBackend::sample_get_defaults(FSOUND_SAMPLE* handle, int* frequency, int* volume, int* pan, int* priority)
{
    std::lock_guard lock(mutex_);
    const Sample* sample = find(handle);
    if (!sample) return fail(FMOD_ERR_INVALID_PARAM);
    if (frequency) *frequency = sample->frequency;
    if (volume) *volume = sample->volume;
    if (pan) *pan = sample->pan;
    if (priority) *priority = sample->priority;
    return true;
}

bool OpenALBackend::sample_set_defaults(FSOUND_SAMPLE* handle, int frequency, int volume, int pan, int priority)
{
    std::lock_guard lock(mutex_);
    Sample* sample = find(handle);
    if (!sample) return fail(FMOD_ERR_INVALID_PARAM);
    if (frequency > 0) sample->frequency = frequency;
    if (volume >= 0) sample->volume = std::min(volume, 255);
    if (pan >= 0) sample->pan = std::min(pan, 255);
    if (priority >= 0) sample->priority = std::min(priority, 255);
    return true;
}

bool OpenALBackend::sample_set_loop_mode(FSOUND_SAMPLE* handle, unsigned mode)
{
    std::lock_guard lock(mutex_);
    Sample* sample = find(handle);
    if (!sample) return fail(FMOD_ERR_INVALID_PARAM);
    sample->loop = mode;
    return true;
}

bool OpenALBackend::sample_set_min_max_distance(FSOUND_SAMPLE* handle, float minimum, float maximum)
{
    std::lock_guard lock(mutex_);
    Sample* sample = find(handle);
    if (!sample || minimum <= 0.0f || maximum < minimum) return fail(FMOD_ERR_INVALID_PARAM);
    sample->min_distance = minimum;
    sample->max_distance = maximum;
    for (Channel& channel : channels_)
        if (channel.current == handle) {
            alSourcef(channel.source, AL_REFERENCE_DISTANCE, minimum);
            alSourcef(channel.source, AL_MAX_DISTANCE, maximum);
        }
    return true;
}

unsigned OpenALBackend::sample_get_length(FSOUND_SAMPLE* handle)
{
    std::lock_guard lock(mutex_);
    const Sample* sample = find(handle);
    if (!sample) {
        fail(FMOD_ERR_INVALID_PARAM);
        return 0;
    }
    return sample->frames;
}

OpenALBackend::Channel* OpenALBackend::channel_at(int channel)
{
    return channel >= 0 && channel < static_cast<int>(channels_.size()) ? &channels_[channel] : nullptr;
}

bool OpenALBackend::channel_busy(const Channel& channel) const
{
    if (channel.stream && channel.stream->active) return true;
    ALint state = AL_STOPPED;
    alGetSourcei(channel.source, AL_SOURCE_STATE, &state);
    return state == AL_PLAYING || state == AL_PAUSED;
}

int OpenALBackend::allocate(int channel, int priority)
{
    if (channel != FSOUND_FREE) return channel_at(channel) ? channel : -1;
    for (std::size_t i = 0; i < channels_.size(); ++i)
        if (!channel_busy(channels_[i])) return static_cast<int>(i);
    int lowest = -1;
    for (std::size_t i = 0; i < channels_.size(); ++i)
        if (channels_[i].priority < priority && (lowest < 0 || channels_[i].priority < channels_[lowest].priority))
            lowest = static_cast<int>(i);
    return lowest;
}

void OpenALBackend::release_channel(Channel& channel)
{
    if (channel.stream) {
        stop_stream(*channel.stream);
        channel.stream->channel = -1;
        channel.stream = nullptr;
    }
    alSourceStop(channel.source);
    alSourcei(channel.source, AL_BUFFER, 0);
}

int OpenALBackend::play_sound(int channel_number, FSOUND_SAMPLE* handle)
{
    std::lock_guard lock(mutex_);
    const Sample* sample = find(handle);
    if (!sample) {
        fail(FMOD_ERR_INVALID_PARAM);
        return -1;
    }
    const int chosen = allocate(channel_number, sample->priority);
    if (chosen < 0) {
        fail(FMOD_ERR_CHANNEL_ALLOC);
        return -1;
    }
    Channel& channel = channels_[chosen];
    release_channel(channel);
    const ALuint source = channel.source;
    alSourcei(source, AL_BUFFER, static_cast<ALint>(sample->buffer));
    alSourcei(source, AL_LOOPING, (sample->loop & FSOUND_LOOP_NORMAL) ? AL_TRUE : AL_FALSE);
    alSourcef(source, AL_GAIN, sample->volume / 255.0f);
    alSourcef(source, AL_PITCH, static_cast<float>(sample->frequency) / static_cast<float>(sample->file_rate));
    if (sample->is_3d) {
        alSourcei(source, AL_SOURCE_RELATIVE, AL_FALSE);
        alSourcef(source, AL_REFERENCE_DISTANCE, sample->min_distance);
        alSourcef(source, AL_MAX_DISTANCE, sample->max_distance);
        alSourcef(source, AL_ROLLOFF_FACTOR, rolloff_factor_);
    } else {
        // 2D: at the listener, no attenuation and no panning.
        alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
        alSource3f(source, AL_POSITION, 0.0f, 0.0f, 0.0f);
        alSource3f(source, AL_VELOCITY, 0.0f, 0.0f, 0.0f);
        alSourcef(source, AL_ROLLOFF_FACTOR, 0.0f);
    }
    alSourcePlay(source);
    channel.current = handle;
    channel.priority = sample->priority;
    return chosen;
}

bool OpenALBackend::stop_sound(int channel_number)
{
    std::lock_guard lock(mutex_);
    Channel* channel = channel_at(channel_number);
    if (!channel) return fail(FMOD_ERR_INVALID_PARAM);
    if (channel->stream) stop_stream(*channel->stream);
    else alSourceStop(channel->source);
    return true;
}

FSOUND_SAMPLE* OpenALBackend::get_current_sample(int channel_number)
{
    std::lock_guard lock(mutex_);
    const Channel* channel = channel_at(channel_number);
    if (!channel) {
        fail(FMOD_ERR_INVALID_PARAM);
        return nullptr;
    }
    return channel->current;
}

bool OpenALBackend::set_priority(int channel_number, int priority)
{
    std::lock_guard lock(mutex_);
    Channel* channel = channel_at(channel_number);
    if (!channel) return fail(FMOD_ERR_INVALID_PARAM);
    channel->priority = std::clamp(priority, 0, 256);
    return true;
}

bool OpenALBackend::set_frequency(int channel_number, int frequency)
{
    std::lock_guard lock(mutex_);
    Channel* channel = channel_at(channel_number);
    if (!channel || frequency <= 0) return fail(FMOD_ERR_INVALID_PARAM);
    const Sample* sample = channel->stream ? &channel->stream->identity : find(channel->current);
    if (!sample) return fail(FMOD_ERR_INVALID_PARAM);
    alSourcef(channel->source, AL_PITCH, static_cast<float>(frequency) / static_cast<float>(sample->file_rate));
    return true;
}

bool OpenALBackend::set_volume(int channel_number, int volume)
{
    std::lock_guard lock(mutex_);
    Channel* channel = channel_at(channel_number);
    if (!channel) return fail(FMOD_ERR_INVALID_PARAM);
    alSourcef(channel->source, AL_GAIN, std::clamp(volume, 0, 255) / 255.0f);
    return true;
}

bool OpenALBackend::set_3d_attributes(int channel_number, const float* position, const float* velocity)
{
    std::lock_guard lock(mutex_);
    Channel* channel = channel_at(channel_number);
    if (!channel) return fail(FMOD_ERR_INVALID_PARAM);
    if (position) alSource3f(channel->source, AL_POSITION, position[0], position[1], -position[2]);
    if (velocity) alSource3f(channel->source, AL_VELOCITY, velocity[0], velocity[1], -velocity[2]);
    return true;
}

FSOUND_STREAM* OpenALBackend::stream_open(const char* file_name, unsigned mode, int)
{
    std::lock_guard lock(mutex_);
    if (!context_) {
        fail(FMOD_ERR_UNINITIALIZED);
        return nullptr;
    }
    auto stream = std::make_unique<Stream>();
    int error = 0;
    stream->file = open_sound_file(file_name, stream->info, error);
    if (!stream->file) {
        fail(error);
        return nullptr;
    }
    alGetError();
    alGenBuffers(kStreamBuffers, stream->buffers);
    if (alGetError() != AL_NO_ERROR) {
        sf_close(stream->file);
        fail(FMOD_ERR_MEMORY);
        return nullptr;
    }
    stream->is_3d = (mode & FSOUND_HW3D) != 0;
    stream->identity.file_rate = stream->info.samplerate;
    stream->identity.frequency = stream->info.samplerate;
    stream->identity.is_3d = stream->is_3d;
    streams_.push_back(std::move(stream));
    return reinterpret_cast<FSOUND_STREAM*>(streams_.back().get());
}

void OpenALBackend::stop_stream(Stream& stream)
{
    stream.active = false;
    Channel* channel = channel_at(stream.channel);
    if (!channel || channel->stream != &stream) return;
    alSourceStop(channel->source);
    alSourcei(channel->source, AL_BUFFER, 0);  // unqueues every buffer
}

bool OpenALBackend::stream_close(FSOUND_STREAM* handle)
{
    std::lock_guard lock(mutex_);
    Stream* stream = find(handle);
    if (!stream) return fail(FMOD_ERR_INVALID_PARAM);
    stop_stream(*stream);
    if (Channel* channel = channel_at(stream->channel); channel && channel->stream == stream) {
        channel->stream = nullptr;
        channel->current = nullptr;
    }
    alDeleteBuffers(kStreamBuffers, stream->buffers);
    sf_close(stream->file);
    std::erase_if(streams_, [&](const auto& s) { return s.get() == stream; });
    return true;
}

bool OpenALBackend::fill(Stream& stream, unsigned buffer)
{
    if (stream.decoded_all) return false;
    const int channels = stream.info.channels;
    std::vector<std::int16_t> values(static_cast<std::size_t>(kStreamFrames * channels));
    const sf_count_t frames = sf_readf_short(stream.file, values.data(), kStreamFrames);
    if (frames <= 0) {
        stream.decoded_all = true;
        return false;
    }
    if (frames < kStreamFrames) stream.decoded_all = true;
    values.resize(static_cast<std::size_t>(frames * channels));
    const std::vector<std::int16_t> fitted = fit_channels(values, channels, stream.is_3d);
    const bool stereo = !stream.is_3d && channels == 2;
    alBufferData(buffer, stereo ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16, fitted.data(),
                 static_cast<ALsizei>(fitted.size() * sizeof(std::int16_t)), stream.info.samplerate);
    return true;
}

int OpenALBackend::stream_play(int channel_number, FSOUND_STREAM* handle)
{
    std::lock_guard lock(mutex_);
    Stream* stream = find(handle);
    if (!stream) {
        fail(FMOD_ERR_INVALID_PARAM);
        return -1;
    }
    stop_stream(*stream);
    const int chosen = allocate(channel_number, 256);
    if (chosen < 0) {
        fail(FMOD_ERR_CHANNEL_ALLOC);
        return -1;
    }
    Channel& channel = channels_[chosen];
    release_channel(channel);
    sf_seek(stream->file, 0, SEEK_SET);
    stream->decoded_all = false;
    const ALuint source = channel.source;
    alSourcei(source, AL_LOOPING, AL_FALSE);
    alSourcef(source, AL_GAIN, 1.0f);
    alSourcef(source, AL_PITCH, 1.0f);
    alSourcei(source, AL_SOURCE_RELATIVE, stream->is_3d ? AL_FALSE : AL_TRUE);
    alSourcef(source, AL_ROLLOFF_FACTOR, stream->is_3d ? rolloff_factor_ : 0.0f);
    if (!stream->is_3d) alSource3f(source, AL_POSITION, 0.0f, 0.0f, 0.0f);
    int queued = 0;
    for (ALuint buffer : stream->buffers) {
        if (!fill(*stream, buffer)) break;
        alSourceQueueBuffers(source, 1, &buffer);
        ++queued;
    }
    channel.stream = stream;
    channel.current = reinterpret_cast<FSOUND_SAMPLE*>(&stream->identity);
    channel.priority = 0;
    stream->channel = chosen;
    stream->active = true;
    if (queued > 0) alSourcePlay(source);
    wake_.notify_all();
    return chosen;
}

bool OpenALBackend::stream_stop(FSOUND_STREAM* handle)
{
    std::lock_guard lock(mutex_);
    Stream* stream = find(handle);
    if (!stream) return fail(FMOD_ERR_INVALID_PARAM);
    stop_stream(*stream);
    return true;
}

FSOUND_SAMPLE* OpenALBackend::stream_get_sample(FSOUND_STREAM* handle)
{
    std::lock_guard lock(mutex_);
    Stream* stream = find(handle);
    if (!stream) {
        fail(FMOD_ERR_INVALID_PARAM);
        return nullptr;
    }
    return reinterpret_cast<FSOUND_SAMPLE*>(&stream->identity);
}

int OpenALBackend::stream_get_length_ms(FSOUND_STREAM* handle)
{
    std::lock_guard lock(mutex_);
    const Stream* stream = find(handle);
    if (!stream) {
        fail(FMOD_ERR_INVALID_PARAM);
        return 0;
    }
    return static_cast<int>(stream->info.frames * 1000 / stream->info.samplerate);
}

bool OpenALBackend::stream_set_end_callback(FSOUND_STREAM* handle, FSOUND_STREAMCALLBACK callback, void* user_data)
{
    std::lock_guard lock(mutex_);
    Stream* stream = find(handle);
    if (!stream) return fail(FMOD_ERR_INVALID_PARAM);
    stream->callback = callback;
    stream->user_data = user_data;
    return true;
}

void OpenALBackend::stream_thread()
{
    std::unique_lock lock(mutex_);
    while (!stop_thread_) {
        service_streams();
        wake_.wait_for(lock, std::chrono::milliseconds(10));
    }
}

void OpenALBackend::service_streams()
{
    std::vector<std::pair<Stream*, std::pair<FSOUND_STREAMCALLBACK, void*>>> ended;
    for (auto& owned : streams_) {
        Stream& stream = *owned;
        Channel* channel = channel_at(stream.channel);
        if (!stream.active || !channel || channel->stream != &stream) continue;
        ALint processed = 0;
        alGetSourcei(channel->source, AL_BUFFERS_PROCESSED, &processed);
        while (processed-- > 0) {
            ALuint buffer = 0;
            alSourceUnqueueBuffers(channel->source, 1, &buffer);
            if (fill(stream, buffer)) alSourceQueueBuffers(channel->source, 1, &buffer);
        }
        ALint queued = 0;
        ALint state = AL_STOPPED;
        alGetSourcei(channel->source, AL_BUFFERS_QUEUED, &queued);
        alGetSourcei(channel->source, AL_SOURCE_STATE, &state);
        if (state != AL_PLAYING && queued > 0) {
            alSourcePlay(channel->source);  // ran dry before the refill: go on
        } else if (queued == 0) {
            stream.active = false;
            ended.push_back({&stream, {stream.callback, stream.user_data}});
        }
    }
    // Callbacks run without the lock so they may call back into the layer.
    for (const auto& [stream, callback] : ended) {
        if (!callback.first) continue;
        mutex_.unlock();
        callback.first(reinterpret_cast<FSOUND_STREAM*>(stream), nullptr, 0, callback.second);
        mutex_.lock();
    }
}

Backend& real_backend()
{
    static OpenALBackend backend;
    return backend;
}

}  // namespace fsound
