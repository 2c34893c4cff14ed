#include "Source/Sound/sound_manager.h"

#include <chrono>
#include <stdexcept>
#include <system_error>

#include "platform/win32/debug_output.h"

// The position reported for a failed tested call: this file's name and line.
#define SOUND_CHECK(call) check((call), __FILE_NAME__, __LINE__)

namespace {

constexpr unsigned kMode3D = FSOUND_HW3D;
constexpr unsigned kMode2D = FSOUND_2D;
constexpr std::uint32_t kDefaultFrequency = 44110;

// Group volume rule: instance volume x group volume x 255, truncated toward zero.
int library_volume(float volume, float group) { return static_cast<int>(volume * group * 255.0f); }

}  // namespace

// ---- SoundInstance ----

SoundInstance::SoundInstance(SoundManager& owner, bool is_3d, FSOUND_SAMPLE* sample, FSOUND_STREAM* stream,
                             float volume)
    : is_3d_(is_3d), volume_(volume), owner_(owner), sample_(sample), stream_(stream)
{
}

void SoundInstance::play() { owner_.play(this); }

void SoundInstance::stop() { owner_.stop(this); }

void SoundInstance::set_position(const qrn::Vector3& position)
{
    position_ = position;
    owner_.update_3d(this);
}

void SoundInstance::set_velocity(const qrn::Vector3& velocity)
{
    velocity_ = velocity;
    owner_.update_3d(this);
}

void SoundInstance::set_volume(float volume)
{
    volume_ = volume;
    owner_.update_volume(this);
}

void SoundInstance::set_frequency(std::uint32_t frequency)
{
    frequency_ = frequency;
    owner_.update_frequency(this);
}

void SoundInstance::set_priority(std::uint32_t priority)
{
    priority_ = priority;
    if (sample_ && owner_.initialised()) FSOUND_Sample_SetDefaults(sample_, -1, -1, -1, static_cast<int>(priority & 0xFF));
}

void SoundInstance::set_loop(std::uint32_t mode)
{
    if (sample_) {
        loop_mode_ = mode;
        if (owner_.initialised()) FSOUND_Sample_SetLoopMode(sample_, mode);
    } else if (stream_ && mode != FSOUND_LOOP_OFF) {
        throw std::runtime_error("Streamable samples not loopable");
    }
}

float SoundInstance::length() const
{
    if (!owner_.initialised()) return 0.0f;
    if (sample_) return frequency_ == 0 ? 0.0f : static_cast<float>(FSOUND_Sample_GetLength(sample_) / frequency_);
    if (stream_) return static_cast<float>(FSOUND_Stream_GetLengthMs(stream_) / 1000);
    return 0.0f;
}

// ---- SoundManager: life ----

SoundManager::SoundManager(int mixing_rate, int min_hardware_channels, int extra_software_channels)
{
    SoundManager* expected = nullptr;
    if (!instance_.compare_exchange_strong(expected, this))
        throw std::logic_error("SoundManager: a sound manager exists already");

    if (!SOUND_CHECK(FSOUND_SetOutput(FSOUND_OUTPUT_AUTODETECT))) return;
    if (!SOUND_CHECK(FSOUND_SetDriver(0))) return;
    if (!SOUND_CHECK(FSOUND_SetMinHardwareChannels(min_hardware_channels))) return;
    if (!SOUND_CHECK(FSOUND_Init(mixing_rate, min_hardware_channels + extra_software_channels, 0))) return;
    FSOUND_3D_Listener_SetDistanceFactor(100.0f);
    FSOUND_3D_Listener_SetRolloffFactor(1.0f);
    {
        std::lock_guard lock(sound_lock_);
        FSOUND_3D_Listener_SetDopplerFactor(1.0f);
    }
    initialised_ = true;
    try {
        thread_ = std::thread(&SoundManager::thread_main, this);
    } catch (const std::system_error& error) {
        // Without the thread, commands run at once on the posting thread.
        win32::OutputDebugStringA(std::string("SoundManager: the sound thread did not start: ") + error.what() + "\n");
    }
}

SoundManager::~SoundManager()
{
    if (initialised_) {
        // The thread finishes the command in hand and leaves the rest queued.
        stop_request_.store(true, std::memory_order_release);
        if (thread_.joinable()) thread_.join();
        std::lock_guard lock(sound_lock_);
        if (music_stream_) FSOUND_Stream_Close(music_stream_);
        music_stream_ = nullptr;
    }
    FSOUND_Close();
    {
        std::lock_guard lock(queue_lock_);
        queue_.clear();
        queue_next_ = 0;
    }
    samples_.clear();
    streams_.clear();
    instance_.store(nullptr, std::memory_order_release);
}

void SoundManager::thread_main()
{
    while (!stop_request_.load(std::memory_order_acquire)) {
        service_queue(true);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// ---- errors ----

const char* SoundManager::error_text(int code) noexcept
{
    static const char* const texts[] = {
        "No errors",
        "Cannot call this command after FSOUND_Init. Call FSOUND_Close first.",
        "This command failed because FSOUND_Init or FSOUND_SetOutput was not called",
        "Error initializing output device.",
        "Error initializing output device, but more specifically, the output device is already in use and cannot be "
        "reused.",
        "Playing the sound failed.",
        "Soundcard does not support the features needed for this soundsystem (16bit stereo output)",
        "Error setting cooperative level for hardware.",
        "Error creating hardware sound buffer.",
        "File not found",
        "Unknown file format",
        "Error loading file",
        "Not enough memory ",
        "The version number of this file format is not supported",
        "An invalid parameter was passed to this function",
        "Tried to use an EAX command on a non EAX enabled channel or output.",
        "Tried to use an advanced EAX2 command on a non EAX2 enabled channel or output.",
        "Failed to allocate a new channel",
        "Recording is not supported on this machine",
        "Windows Media Player not installed so cant play wma or use internet streaming. ",
    };
    return code >= 0 && code < static_cast<int>(std::size(texts)) ? texts[code] : "Unknown error";
}

bool SoundManager::check(bool ok, const char* file, int line)
{
    std::lock_guard lock(sound_lock_);
    if (ok) {
        last_error_ = "everything is ok";
        last_call_succeeded_ = true;
        return true;
    }
    last_error_ = std::string(file) + "(" + std::to_string(line) + ") : SoundManager error: '" +
                  error_text(FSOUND_GetError()) + "'\n";
    last_call_succeeded_ = false;
    win32::OutputDebugStringA(last_error_);
    return false;
}

std::string SoundManager::last_error() const
{
    std::lock_guard lock(sound_lock_);
    return last_error_;
}

bool SoundManager::last_call_succeeded() const
{
    std::lock_guard lock(sound_lock_);
    return last_call_succeeded_;
}

// ---- listener and per-frame update ----

void SoundManager::apply_listener(const Listener& listener)
{
    const float position[3] = {listener.position.x, listener.position.y, listener.position.z};
    const float velocity[3] = {listener.velocity.x, listener.velocity.y, listener.velocity.z};
    const auto& m = listener.orientation.m;
    FSOUND_3D_Listener_SetAttributes(position, velocity, m[2][0], m[2][1], m[2][2], m[1][0], m[1][1], m[1][2]);
}

void SoundManager::apply_pending_listener()
{
    Listener listener;
    {
        std::lock_guard lock(listener_lock_);
        if (!listener_pending_) return;
        listener = pending_listener_;
        listener_pending_ = false;
    }
    apply_listener(listener);
}

void SoundManager::update()
{
    if (!initialised_) return;
    std::unique_lock lock(sound_lock_, std::try_to_lock);
    if (!lock.owns_lock()) return;
    apply_pending_listener();
    FSOUND_3D_Update();
}

void SoundManager::set_listener(const qrn::Vector3& position, const qrn::Vector3& velocity,
                                const qrn::Matrix& orientation)
{
    if (initialised_) {
        std::unique_lock lock(sound_lock_, std::try_to_lock);
        if (lock.owns_lock()) {
            {
                // An older pending set must not overwrite this one later.
                std::lock_guard pending(listener_lock_);
                listener_pending_ = false;
            }
            apply_listener(Listener{position, velocity, orientation});
            return;
        }
    }
    std::lock_guard pending(listener_lock_);
    pending_listener_ = Listener{position, velocity, orientation};
    listener_pending_ = true;
}

// ---- loading and releasing ----

SoundInstance* SoundManager::make_instance(bool is_3d, FSOUND_SAMPLE* sample, FSOUND_STREAM* stream, float volume)
{
    auto* instance = new SoundInstance(*this, is_3d, sample, stream, volume);
    instance->set_priority(0);
    instance->set_frequency(kDefaultFrequency);
    return instance;
}

SoundInstance* SoundManager::load_sample(const std::string& file_name, bool is_3d)
{
    const unsigned mode = is_3d ? kMode3D : kMode2D;
    std::lock_guard lock(sound_lock_);
    for (Entry& entry : samples_) {
        if (entry.mode != mode || entry.file_name != file_name) continue;
        ++entry.use_count;
        auto* sample = static_cast<FSOUND_SAMPLE*>(entry.handle);
        SoundInstance* instance = make_instance(is_3d, sample, nullptr, 0.5f);
        int frequency = static_cast<int>(kDefaultFrequency);
        if (initialised_ && sample && FSOUND_Sample_GetDefaults(sample, &frequency, nullptr, nullptr, nullptr))
            instance->frequency_ = static_cast<std::uint32_t>(frequency);
        return instance;
    }
    FSOUND_SAMPLE* sample = initialised_ ? FSOUND_Sample_Load(FSOUND_FREE, file_name.c_str(), mode, 0) : nullptr;
    samples_.push_back(Entry{mode, sample, file_name, 1});
    SoundInstance* instance = make_instance(is_3d, sample, nullptr, 0.5f);
    int frequency = static_cast<int>(kDefaultFrequency);
    if (initialised_ && sample && FSOUND_Sample_GetDefaults(sample, &frequency, nullptr, nullptr, nullptr))
        instance->frequency_ = static_cast<std::uint32_t>(frequency);
    return instance;
}

SoundInstance* SoundManager::open_stream(const std::string& file_name, bool is_3d)
{
    const unsigned mode = is_3d ? kMode3D : kMode2D;
    std::lock_guard lock(sound_lock_);
    FSOUND_STREAM* stream = initialised_ ? FSOUND_Stream_OpenFile(file_name.c_str(), mode, 0) : nullptr;
    streams_.push_back(Entry{mode, stream, file_name, 1});
    return make_instance(is_3d, nullptr, stream, 1.0f);
}

void SoundManager::release(SoundInstance* instance)
{
    if (!instance) return;
    service_queue(false);
    // A command the sound thread popped before the drain may still run for it.
    std::lock_guard command(command_lock_);
    std::lock_guard lock(sound_lock_);
    auto drop = [&](std::vector<Entry>& list, void* handle, auto free_handle) {
        for (auto entry = list.begin(); entry != list.end(); ++entry) {
            if (entry->handle != handle) continue;
            if (--entry->use_count < 1) {
                if (initialised_) free_handle();
                list.erase(entry);
            }
            return;
        }
    };
    if (instance->sample_) {
        drop(samples_, instance->sample_, [&] { FSOUND_Sample_Free(instance->sample_); });
    } else if (instance->stream_) {
        drop(streams_, instance->stream_, [&] { SOUND_CHECK(FSOUND_Stream_Close(instance->stream_)); });
    }
    delete instance;
}

// ---- the command queue ----

void SoundManager::post(Command kind, SoundInstance* instance)
{
    if (!initialised_ || !instance) return;
    SoundCommand command{kind, instance, 0.0f,
                         Snapshot{instance->position_, instance->velocity_, instance->volume_, instance->min_distance_,
                                  instance->max_distance_, instance->frequency_, instance->priority_}};
    post(command);
}

void SoundManager::post(const SoundCommand& command)
{
    if (!thread_.joinable()) {
        // No sound thread: run it now rather than let the queue grow.
        std::lock_guard executing(command_lock_);
        execute(command);
        std::lock_guard lock(sound_lock_);
        apply_pending_listener();
        return;
    }
    std::lock_guard lock(queue_lock_);
    queue_.push_back(command);
}

void SoundManager::play(SoundInstance* instance) { post(Command::play, instance); }
void SoundManager::stop(SoundInstance* instance) { post(Command::stop, instance); }
void SoundManager::update_3d(SoundInstance* instance) { post(Command::update_3d, instance); }
void SoundManager::update_volume(SoundInstance* instance) { post(Command::volume, instance); }
void SoundManager::update_frequency(SoundInstance* instance) { post(Command::frequency, instance); }

void SoundManager::set_music_volume(float volume)
{
    if (!initialised_) return;
    SoundCommand command{Command::music_volume, nullptr, volume, {}};
    post(command);
}

std::size_t SoundManager::queued_commands() const
{
    std::lock_guard lock(queue_lock_);
    return queue_.size() - queue_next_;
}

void SoundManager::service_queue(bool until_stop_request)
{
    for (;;) {
        if (until_stop_request && stop_request_.load(std::memory_order_acquire)) return;
        std::lock_guard executing(command_lock_);
        SoundCommand command;
        {
            std::lock_guard lock(queue_lock_);
            if (queue_next_ == queue_.size()) {
                queue_.clear();
                queue_next_ = 0;
                return;
            }
            command = queue_[queue_next_++];
        }
        execute(command);
        std::lock_guard lock(sound_lock_);
        apply_pending_listener();
    }
}

void SoundManager::execute(const SoundCommand& command)
{
    std::lock_guard lock(sound_lock_);
    if (command.kind == Command::music_volume) {
        SOUND_CHECK(FSOUND_SetVolume(music_channel_, library_volume(command.music_volume, 1.0f)));
        music_volume_.store(command.music_volume, std::memory_order_relaxed);
        return;
    }
    SoundInstance& instance = *command.instance;
    const int channel = instance.channel();
    switch (command.kind) {
    case Command::play:
        execute_play(instance, command.values);
        break;
    case Command::stop:
        execute_stop(instance);
        break;
    case Command::update_3d:
        apply_3d(instance, command.values);
        break;
    case Command::frequency:
        if (channel == -1) break;
        if (instance.sample_ && FSOUND_GetCurrentSample(channel) != instance.sample_) break;
        SOUND_CHECK(FSOUND_SetFrequency(channel, static_cast<int>(command.values.frequency)));
        break;
    case Command::volume: {
        if (channel == -1) break;
        float group = 0.0f;
        if (instance.sample_) {
            if (FSOUND_GetCurrentSample(channel) != instance.sample_) break;
            group = sfx_volume();
        } else if (instance.stream_) {
            if (FSOUND_GetCurrentSample(channel) != FSOUND_Stream_GetSample(instance.stream_)) break;
            group = stream_volume();
        } else {
            break;
        }
        SOUND_CHECK(FSOUND_SetVolume(channel, library_volume(command.values.volume, group)));
        break;
    }
    case Command::music_volume:
        break;
    }
}

void SoundManager::execute_play(SoundInstance& instance, const Snapshot& values)
{
    int channel = -1;
    float group = 0.0f;
    if (instance.sample_) {
        channel = FSOUND_PlaySound(FSOUND_FREE, instance.sample_);
        group = sfx_volume();
    } else if (instance.stream_) {
        channel = FSOUND_Stream_Play(FSOUND_FREE, instance.stream_);
        group = stream_volume();
    } else {
        return;
    }
    instance.channel_.store(channel, std::memory_order_release);
    if (channel == -1) {
        SOUND_CHECK(false);
        return;
    }
    FSOUND_SetPriority(channel, static_cast<int>(values.priority & 0xFF));
    apply_3d(instance, values);
    FSOUND_SetFrequency(channel, static_cast<int>(values.frequency));
    SOUND_CHECK(FSOUND_SetVolume(channel, library_volume(values.volume, group)));
    SOUND_CHECK(FSOUND_Sample_SetMinMaxDistance(instance.sample_, values.min_distance, values.max_distance));
    if (instance.is_3d_) FSOUND_3D_Update();
}

void SoundManager::execute_stop(SoundInstance& instance)
{
    const int channel = instance.channel();
    if (channel == -1) return;
    if (instance.sample_) {
        if (FSOUND_GetCurrentSample(channel) != instance.sample_) return;
        SOUND_CHECK(FSOUND_StopSound(channel));
    } else if (instance.stream_) {
        SOUND_CHECK(FSOUND_Stream_Stop(instance.stream_));
    }
    instance.channel_.store(-1, std::memory_order_release);
    FSOUND_SetPriority(channel, 0);
}

void SoundManager::apply_3d(SoundInstance& instance, const Snapshot& values)
{
    const int channel = instance.channel();
    if (!instance.sample_ || channel == -1 || !instance.is_3d_) return;
    if (FSOUND_GetCurrentSample(channel) != instance.sample_) return;
    const float position[3] = {values.position.x, values.position.y, values.position.z};
    const float velocity[3] = {values.velocity.x, values.velocity.y, values.velocity.z};
    SOUND_CHECK(FSOUND_3D_SetAttributes(channel, position, velocity));
}

// ---- music ----

bool SoundManager::play_music(const std::string& file_name)
{
    if (!initialised_) return true;
    std::lock_guard lock(sound_lock_);
    if (music_stream_) {
        stop_music();
        SOUND_CHECK(FSOUND_Stream_Close(music_stream_));
        music_stream_ = nullptr;
    }
    music_stream_ = FSOUND_Stream_OpenFile(file_name.c_str(), kMode2D, 0);
    if (!music_stream_) return false;
    FSOUND_Stream_SetEndCallback(music_stream_, &SoundManager::on_music_end, nullptr);
    return true;
}

void SoundManager::start_music()
{
    if (!initialised_) return;
    std::lock_guard lock(sound_lock_);
    if (!music_stream_) return;
    music_channel_ = FSOUND_Stream_Play(FSOUND_FREE, music_stream_);
    if (music_channel_ == -1) return;
    FSOUND_SetPriority(music_channel_, 255);
    SOUND_CHECK(FSOUND_SetVolume(music_channel_, library_volume(music_volume(), 1.0f)));
    music_state_.store(kMusicPlaying, std::memory_order_release);
}

void SoundManager::stop_music()
{
    if (!initialised_) return;
    std::lock_guard lock(sound_lock_);
    if (!music_stream_) return;
    SOUND_CHECK(FSOUND_Stream_Stop(music_stream_));
    music_state_.store(kMusicStopped, std::memory_order_release);
}

bool SoundManager::on_music_end(FSOUND_STREAM*, void*, int, void*)
{
    // Runs on the library's streaming thread: only the atomic state changes.
    if (SoundManager* manager = instance()) manager->music_state_.store(kMusicStopped, std::memory_order_release);
    return false;
}

// ---- inspection ----

std::vector<SoundManager::CacheEntry> SoundManager::sample_cache() const
{
    std::lock_guard lock(sound_lock_);
    std::vector<CacheEntry> entries;
    for (const Entry& e : samples_) entries.push_back({e.mode, e.handle, e.file_name, e.use_count});
    return entries;
}

std::vector<SoundManager::CacheEntry> SoundManager::stream_list() const
{
    std::lock_guard lock(sound_lock_);
    std::vector<CacheEntry> entries;
    for (const Entry& e : streams_) entries.push_back({e.mode, e.handle, e.file_name, e.use_count});
    return entries;
}
