#include "platform/fsound/fake/fake_backend.h"

#include <algorithm>

namespace fsound {

struct FakeBackend::Sample {
    std::string file;
    File info;
    int frequency = 44100;
    int priority = 0;
    unsigned loop = FSOUND_LOOP_OFF;
};

struct FakeBackend::Stream {
    std::string file;
    File info;
    Sample identity;  // what its channel reports as current sample
    int channel = -1;
    FSOUND_STREAMCALLBACK callback = nullptr;
    void* user_data = nullptr;
};

namespace {

std::string number(int value) { return std::to_string(value); }

std::string number(float value)
{
    std::string text = std::to_string(value);
    text.erase(text.find_last_not_of('0') + 1);
    if (!text.empty() && text.back() == '.') text.pop_back();
    return text;
}

std::string vector_text(const float* v) { return v ? number(v[0]) + " " + number(v[1]) + " " + number(v[2]) : "null"; }

FSOUND_SAMPLE* handle(void* object) { return static_cast<FSOUND_SAMPLE*>(object); }

}  // namespace

FakeBackend::FakeBackend() = default;
FakeBackend::~FakeBackend() = default;

void FakeBackend::fail(const std::string& call, int code)
{
    std::lock_guard lock(mutex_);
    failures_[call] = code;
}

void FakeBackend::clear_failures()
{
    std::lock_guard lock(mutex_);
    failures_.clear();
}

void FakeBackend::refuse(const std::string& file_name)
{
    std::lock_guard lock(mutex_);
    refused_.insert(file_name);
}

void FakeBackend::set_file(const std::string& file_name, File file)
{
    std::lock_guard lock(mutex_);
    files_[file_name] = file;
}

void FakeBackend::take_over(int channel, FSOUND_SAMPLE* sample)
{
    std::lock_guard lock(mutex_);
    if (valid_channel(channel)) channels_[channel].current = sample;
}

void FakeBackend::end_stream(FSOUND_STREAM* stream)
{
    FSOUND_STREAMCALLBACK callback = nullptr;
    void* user_data = nullptr;
    {
        std::lock_guard lock(mutex_);
        Stream* s = find(stream);
        if (!s) return;
        if (valid_channel(s->channel)) channels_[s->channel].playing = false;
        callback = s->callback;
        user_data = s->user_data;
    }
    if (callback) callback(stream, nullptr, 0, user_data);
}

void FakeBackend::set_call_hook(std::function<void(const std::string&)> hook)
{
    std::lock_guard lock(mutex_);
    hook_ = std::move(hook);
}

std::vector<std::string> FakeBackend::calls() const
{
    std::lock_guard lock(mutex_);
    return calls_;
}

void FakeBackend::clear_calls()
{
    std::lock_guard lock(mutex_);
    calls_.clear();
}

int FakeBackend::count(const std::string& prefix) const
{
    std::lock_guard lock(mutex_);
    return static_cast<int>(std::count_if(calls_.begin(), calls_.end(),
                                          [&](const std::string& call) { return call.rfind(prefix, 0) == 0; }));
}

FSOUND_SAMPLE* FakeBackend::sample_named(const std::string& file_name) const
{
    std::lock_guard lock(mutex_);
    for (const auto& sample : samples_)
        if (sample->file == file_name) return handle(sample.get());
    return nullptr;
}

FSOUND_STREAM* FakeBackend::stream_named(const std::string& file_name) const
{
    std::lock_guard lock(mutex_);
    for (const auto& stream : streams_)
        if (stream->file == file_name) return reinterpret_cast<FSOUND_STREAM*>(stream.get());
    return nullptr;
}

int FakeBackend::live_samples() const
{
    std::lock_guard lock(mutex_);
    return static_cast<int>(samples_.size());
}

int FakeBackend::live_streams() const
{
    std::lock_guard lock(mutex_);
    return static_cast<int>(streams_.size());
}

bool FakeBackend::playing(int channel) const
{
    std::lock_guard lock(mutex_);
    return valid_channel(channel) && channels_[channel].playing;
}

int FakeBackend::volume(int channel) const
{
    std::lock_guard lock(mutex_);
    return valid_channel(channel) ? channels_[channel].volume : -1;
}

void FakeBackend::set_recording(bool on)
{
    std::lock_guard lock(mutex_);
    recording_ = on;
}

bool FakeBackend::record(std::string_view call, const std::string& text)
{
    calls_.push_back(std::string(call).append("(").append(text).append(")"));
    return fails(call);
}

bool FakeBackend::fails(std::string_view call)
{
    if (failures_.empty()) return false;
    const auto failure = failures_.find(call);
    if (failure == failures_.end()) return false;
    error_ = failure->second;
    return true;
}

void FakeBackend::after_call(std::string_view call)
{
    std::function<void(const std::string&)> hook;
    {
        std::lock_guard lock(mutex_);
        if (!hook_) return;
        hook = hook_;
    }
    hook(std::string(call));
}

FakeBackend::Sample* FakeBackend::find(FSOUND_SAMPLE* sample) const
{
    for (const auto& s : samples_)
        if (handle(s.get()) == sample) return s.get();
    return nullptr;
}

FakeBackend::Stream* FakeBackend::find(FSOUND_STREAM* stream) const
{
    for (const auto& s : streams_)
        if (reinterpret_cast<FSOUND_STREAM*>(s.get()) == stream) return s.get();
    return nullptr;
}

std::string FakeBackend::name_of(FSOUND_SAMPLE* sample) const
{
    if (!sample) return "null";
    if (const Sample* s = find(sample)) return s->file;
    for (const auto& stream : streams_)
        if (handle(&stream->identity) == sample) return "stream:" + stream->file;
    return "unknown";
}

std::string FakeBackend::name_of(FSOUND_STREAM* stream) const
{
    if (!stream) return "null";
    const Stream* s = find(stream);
    return s ? "stream:" + s->file : "unknown";
}

int FakeBackend::allocate(int channel, int priority)
{
    if (valid_channel(channel)) return channel;
    if (channel != FSOUND_FREE) return -1;
    for (std::size_t i = 0; i < channels_.size(); ++i)
        if (!channels_[i].playing) return static_cast<int>(i);
    int lowest = -1;
    for (std::size_t i = 0; i < channels_.size(); ++i)
        if (channels_[i].priority < priority && (lowest < 0 || channels_[i].priority < channels_[lowest].priority))
            lowest = static_cast<int>(i);
    return lowest;
}

#define FAKE_CALL(name, text, failed)                                   \
    do {                                                                \
        bool failing;                                                   \
        {                                                               \
            std::lock_guard lock(mutex_);                               \
            failing = recording_ ? record(name, text) : fails(name);    \
        }                                                               \
        after_call(name);                                               \
        if (failing) return failed;                                     \
    } while (false)

bool FakeBackend::set_output(int output)
{
    FAKE_CALL("SetOutput", number(output), false);
    return true;
}

bool FakeBackend::set_driver(int driver)
{
    FAKE_CALL("SetDriver", number(driver), false);
    return true;
}

bool FakeBackend::set_min_hardware_channels(int count)
{
    FAKE_CALL("SetMinHardwareChannels", number(count), false);
    return true;
}

bool FakeBackend::init(int mixing_rate, int channels, unsigned flags)
{
    FAKE_CALL("Init", number(mixing_rate) + ", " + number(channels) + ", " + number(static_cast<int>(flags)), false);
    std::lock_guard lock(mutex_);
    channels_.assign(static_cast<std::size_t>(std::max(channels, 0)), Channel{});
    return true;
}

void FakeBackend::close()
{
    {
        std::lock_guard lock(mutex_);
        if (recording_) record("Close", "");
        samples_.clear();
        streams_.clear();
        channels_.clear();
    }
    after_call("Close");
}

int FakeBackend::get_error()
{
    std::lock_guard lock(mutex_);
    return error_;
}

void FakeBackend::set_distance_factor(float scale)
{
    {
        std::lock_guard lock(mutex_);
        if (recording_) record("3D_Listener_SetDistanceFactor", number(scale));
    }
    after_call("3D_Listener_SetDistanceFactor");
}

void FakeBackend::set_rolloff_factor(float scale)
{
    {
        std::lock_guard lock(mutex_);
        if (recording_) record("3D_Listener_SetRolloffFactor", number(scale));
    }
    after_call("3D_Listener_SetRolloffFactor");
}

void FakeBackend::set_doppler_factor(float scale)
{
    {
        std::lock_guard lock(mutex_);
        if (recording_) record("3D_Listener_SetDopplerFactor", number(scale));
    }
    after_call("3D_Listener_SetDopplerFactor");
}

void FakeBackend::set_listener(const float* position, const float* velocity, const float forward[3],
                               const float up[3])
{
    {
        std::lock_guard lock(mutex_);
        if (recording_)
            record("3D_Listener_SetAttributes", vector_text(position) + ", " + vector_text(velocity) + ", " +
                                                    vector_text(forward) + ", " + vector_text(up));
    }
    after_call("3D_Listener_SetAttributes");
}

void FakeBackend::update_3d()
{
    {
        std::lock_guard lock(mutex_);
        if (recording_) record("3D_Update", "");
    }
    after_call("3D_Update");
}

FSOUND_SAMPLE* FakeBackend::sample_load(int index, const char* file_name, unsigned mode, int offset)
{
    const std::string file = file_name ? file_name : "";
    FAKE_CALL("Sample_Load", number(index) + ", " + file + ", " + number(static_cast<int>(mode)) + ", " + number(offset),
              nullptr);
    std::lock_guard lock(mutex_);
    if (refused_.count(file)) {
        error_ = FMOD_ERR_FILE_NOTFOUND;
        return nullptr;
    }
    auto sample = std::make_unique<Sample>();
    sample->file = file;
    const auto known = files_.find(file);
    if (known != files_.end()) sample->info = known->second;
    sample->frequency = sample->info.frequency;
    samples_.push_back(std::move(sample));
    return handle(samples_.back().get());
}

void FakeBackend::sample_free(FSOUND_SAMPLE* sample)
{
    {
        std::lock_guard lock(mutex_);
        if (recording_) record("Sample_Free", name_of(sample));
        std::erase_if(samples_, [&](const auto& s) { return handle(s.get()) == sample; });
    }
    after_call("Sample_Free");
}

bool FakeBackend::sample_get_defaults(FSOUND_SAMPLE* sample, int* frequency, int* volume, int* pan, int* priority)
{
    FAKE_CALL("Sample_GetDefaults", name_of(sample), false);
    std::lock_guard lock(mutex_);
    Sample* s = find(sample);
    if (!s) {
        error_ = FMOD_ERR_INVALID_PARAM;
        return false;
    }
    if (frequency) *frequency = s->frequency;
    if (volume) *volume = 255;
    if (pan) *pan = 128;
    if (priority) *priority = s->priority;
    return true;
}

bool FakeBackend::sample_set_defaults(FSOUND_SAMPLE* sample, int frequency, int volume, int pan, int priority)
{
    FAKE_CALL("Sample_SetDefaults", name_of(sample) + ", " + number(frequency) + ", " + number(volume) + ", " +
                                        number(pan) + ", " + number(priority),
              false);
    std::lock_guard lock(mutex_);
    Sample* s = find(sample);
    if (!s) {
        error_ = FMOD_ERR_INVALID_PARAM;
        return false;
    }
    if (frequency >= 0) s->frequency = frequency;
    if (priority >= 0) s->priority = priority;
    return true;
}

bool FakeBackend::sample_set_loop_mode(FSOUND_SAMPLE* sample, unsigned mode)
{
    FAKE_CALL("Sample_SetLoopMode", name_of(sample) + ", " + number(static_cast<int>(mode)), false);
    std::lock_guard lock(mutex_);
    Sample* s = find(sample);
    if (s) s->loop = mode;
    return s != nullptr;
}

bool FakeBackend::sample_set_min_max_distance(FSOUND_SAMPLE* sample, float minimum, float maximum)
{
    FAKE_CALL("Sample_SetMinMaxDistance", name_of(sample) + ", " + number(minimum) + ", " + number(maximum), false);
    std::lock_guard lock(mutex_);
    if (find(sample)) return true;
    error_ = FMOD_ERR_INVALID_PARAM;
    return false;
}

unsigned FakeBackend::sample_get_length(FSOUND_SAMPLE* sample)
{
    FAKE_CALL("Sample_GetLength", name_of(sample), 0u);
    std::lock_guard lock(mutex_);
    const Sample* s = find(sample);
    return s ? s->info.length : 0;
}

int FakeBackend::play_sound(int channel, FSOUND_SAMPLE* sample)
{
    FAKE_CALL("PlaySound", number(channel) + ", " + name_of(sample), -1);
    std::lock_guard lock(mutex_);
    Sample* s = find(sample);
    if (!s) {
        error_ = FMOD_ERR_INVALID_PARAM;
        return -1;
    }
    const int chosen = allocate(channel, s->priority);
    if (chosen < 0) {
        error_ = FMOD_ERR_CHANNEL_ALLOC;
        return -1;
    }
    channels_[chosen] = Channel{sample, true, s->priority, 255};
    return chosen;
}

bool FakeBackend::stop_sound(int channel)
{
    FAKE_CALL("StopSound", number(channel), false);
    std::lock_guard lock(mutex_);
    if (!valid_channel(channel)) {
        error_ = FMOD_ERR_INVALID_PARAM;
        return false;
    }
    channels_[channel].playing = false;
    return true;
}

FSOUND_SAMPLE* FakeBackend::get_current_sample(int channel)
{
    FAKE_CALL("GetCurrentSample", number(channel), nullptr);
    std::lock_guard lock(mutex_);
    return valid_channel(channel) ? channels_[channel].current : nullptr;
}

bool FakeBackend::set_priority(int channel, int priority)
{
    FAKE_CALL("SetPriority", number(channel) + ", " + number(priority), false);
    std::lock_guard lock(mutex_);
    if (!valid_channel(channel)) {
        error_ = FMOD_ERR_INVALID_PARAM;
        return false;
    }
    channels_[channel].priority = priority;
    return true;
}

bool FakeBackend::set_frequency(int channel, int frequency)
{
    FAKE_CALL("SetFrequency", number(channel) + ", " + number(frequency), false);
    std::lock_guard lock(mutex_);
    if (valid_channel(channel)) return true;
    error_ = FMOD_ERR_INVALID_PARAM;
    return false;
}

bool FakeBackend::set_volume(int channel, int volume)
{
    FAKE_CALL("SetVolume", number(channel) + ", " + number(volume), false);
    std::lock_guard lock(mutex_);
    if (!valid_channel(channel)) {
        error_ = FMOD_ERR_INVALID_PARAM;
        return false;
    }
    channels_[channel].volume = volume;
    return true;
}

bool FakeBackend::set_3d_attributes(int channel, const float* position, const float* velocity)
{
    FAKE_CALL("3D_SetAttributes", number(channel) + ", " + vector_text(position) + ", " + vector_text(velocity), false);
    std::lock_guard lock(mutex_);
    if (valid_channel(channel)) return true;
    error_ = FMOD_ERR_INVALID_PARAM;
    return false;
}

FSOUND_STREAM* FakeBackend::stream_open(const char* file_name, unsigned mode, int length)
{
    const std::string file = file_name ? file_name : "";
    FAKE_CALL("Stream_OpenFile", file + ", " + number(static_cast<int>(mode)) + ", " + number(length), nullptr);
    std::lock_guard lock(mutex_);
    if (refused_.count(file)) {
        error_ = FMOD_ERR_FILE_NOTFOUND;
        return nullptr;
    }
    auto stream = std::make_unique<Stream>();
    stream->file = file;
    const auto known = files_.find(file);
    if (known != files_.end()) stream->info = known->second;
    streams_.push_back(std::move(stream));
    return reinterpret_cast<FSOUND_STREAM*>(streams_.back().get());
}

bool FakeBackend::stream_close(FSOUND_STREAM* stream)
{
    FAKE_CALL("Stream_Close", name_of(stream), false);
    std::lock_guard lock(mutex_);
    Stream* s = find(stream);
    if (!s) {
        error_ = FMOD_ERR_INVALID_PARAM;
        return false;
    }
    if (valid_channel(s->channel) && channels_[s->channel].current == handle(&s->identity))
        channels_[s->channel] = Channel{};
    std::erase_if(streams_, [&](const auto& each) { return each.get() == s; });
    return true;
}

int FakeBackend::stream_play(int channel, FSOUND_STREAM* stream)
{
    FAKE_CALL("Stream_Play", number(channel) + ", " + name_of(stream), -1);
    std::lock_guard lock(mutex_);
    Stream* s = find(stream);
    if (!s) {
        error_ = FMOD_ERR_INVALID_PARAM;
        return -1;
    }
    const int chosen = allocate(channel, 256);
    if (chosen < 0) {
        error_ = FMOD_ERR_CHANNEL_ALLOC;
        return -1;
    }
    channels_[chosen] = Channel{handle(&s->identity), true, 0, 255};
    s->channel = chosen;
    return chosen;
}

bool FakeBackend::stream_stop(FSOUND_STREAM* stream)
{
    FAKE_CALL("Stream_Stop", name_of(stream), false);
    std::lock_guard lock(mutex_);
    Stream* s = find(stream);
    if (!s) {
        error_ = FMOD_ERR_INVALID_PARAM;
        return false;
    }
    if (valid_channel(s->channel)) channels_[s->channel].playing = false;
    return true;
}

FSOUND_SAMPLE* FakeBackend::stream_get_sample(FSOUND_STREAM* stream)
{
    FAKE_CALL("Stream_GetSample", name_of(stream), nullptr);
    std::lock_guard lock(mutex_);
    Stream* s = find(stream);
    return s ? handle(&s->identity) : nullptr;
}

int FakeBackend::stream_get_length_ms(FSOUND_STREAM* stream)
{
    FAKE_CALL("Stream_GetLengthMs", name_of(stream), 0);
    std::lock_guard lock(mutex_);
    Stream* s = find(stream);
    return s ? s->info.length_ms : 0;
}

bool FakeBackend::stream_set_end_callback(FSOUND_STREAM* stream, FSOUND_STREAMCALLBACK callback, void* user_data)
{
    FAKE_CALL("Stream_SetEndCallback", name_of(stream), false);
    std::lock_guard lock(mutex_);
    Stream* s = find(stream);
    if (!s) {
        error_ = FMOD_ERR_INVALID_PARAM;
        return false;
    }
    s->callback = callback;
    s->user_data = user_data;
    return true;
}

#undef FAKE_CALL

}  // namespace fsound
