#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/math/matrix.h"
#include "engine/math/vector3.h"
#include "platform/fsound/fsound.h"

class SoundManager;

// One playable sample or stream, made by the SoundManager and given back with
// SoundManager::release (which deletes it). Used on the main thread; each
// setter stores the value and, where it touches a playing channel, posts a
// command that the sound thread executes with the values of that moment.
class SoundInstance {
public:
    SoundInstance(const SoundInstance&) = delete;
    SoundInstance& operator=(const SoundInstance&) = delete;

    void play();
    void stop();
    void set_position(const qrn::Vector3& position);
    void set_velocity(const qrn::Vector3& velocity);
    // Volume 0..1 before the group volume; values beyond are passed on as they are.
    void set_volume(float volume);
    void set_frequency(std::uint32_t frequency);
    // For a sample also the shared sample's default priority (low byte).
    void set_priority(std::uint32_t priority);
    // For a sample: the shared sample's loop mode. A stream accepts only
    // FSOUND_LOOP_OFF and throws std::runtime_error "Streamable samples not
    // loopable" for any other mode.
    void set_loop(std::uint32_t mode);
    // The 3D distances: full volume up to min, no further fading beyond max.
    // Taken by the next 3D update of the instance.
    void set_distances(float min, float max)
    {
        min_distance_ = min;
        max_distance_ = max;
    }
    float min_distance() const noexcept { return min_distance_; }
    float max_distance() const noexcept { return max_distance_; }
    // Whole seconds: sample frames / frequency, or a stream's milliseconds / 1000;
    // 0 without a sample or stream, or when the manager is not initialised.
    float length() const;

    bool is_3d() const noexcept { return is_3d_; }
    float volume() const noexcept { return volume_; }
    std::uint32_t frequency() const noexcept { return frequency_; }
    std::uint32_t priority() const noexcept { return priority_; }
    std::uint32_t loop_mode() const noexcept { return loop_mode_; }
    // The channel of the last play (-1 none); written by the thread that runs commands.
    int channel() const noexcept { return channel_.load(std::memory_order_acquire); }
    FSOUND_SAMPLE* sample() const noexcept { return sample_; }
    FSOUND_STREAM* stream() const noexcept { return stream_; }

private:
    friend class SoundManager;
    SoundInstance(SoundManager& owner, bool is_3d, FSOUND_SAMPLE* sample, FSOUND_STREAM* stream, float volume);
    ~SoundInstance() = default;

    bool is_3d_;
    float volume_;
    std::atomic<int> channel_{-1};
    std::uint32_t loop_mode_ = FSOUND_LOOP_OFF;
    float min_distance_ = 100.0f;
    float max_distance_ = 1e6f;
    std::uint32_t frequency_ = 44110;
    std::uint32_t priority_ = 0;
    qrn::Vector3 position_;
    qrn::Vector3 velocity_;
    SoundManager& owner_;
    FSOUND_SAMPLE* const sample_;
    FSOUND_STREAM* const stream_;
};

// The game's sound system over the FSOUND layer: samples shared by file name
// and mode, streams, one music stream, the 3D listener and three group volumes.
// Channel changes go through a queue that the sound thread drains every 10 ms;
// loading, releasing, music and the listener run on the caller's thread under
// the sound lock. A library that cannot start (no audio device) leaves the
// manager uninitialised: it hands out instances without sample or stream and
// everything else does nothing. Library failures are never thrown: they go to
// the debugger output (check).
class SoundManager {
public:
    // Music states.
    static constexpr int kMusicPlaying = 0;
    static constexpr int kMusicStopped = 1;

    // Brings the library up and starts the sound thread. Throws
    // std::logic_error when another manager exists.
    SoundManager(int mixing_rate, int min_hardware_channels, int extra_software_channels);
    // Stops the thread (queued commands are dropped unexecuted), closes the
    // music and the library. Every instance must have been released.
    ~SoundManager();
    SoundManager(const SoundManager&) = delete;
    SoundManager& operator=(const SoundManager&) = delete;

    // The one manager, or null.
    static SoundManager* instance() noexcept { return instance_.load(std::memory_order_acquire); }

    // Once per main-loop pass: applies a pending listener and the 3D settings,
    // unless the sound thread holds the lock (then the pass is skipped).
    void update();
    // Forward is the matrix's row 2, up its row 1. Applied at once when the lock
    // is free, else kept (newest only) for the next update or executed command.
    void set_listener(const qrn::Vector3& position, const qrn::Vector3& velocity, const qrn::Matrix& orientation);

    // New instances, never null; the caller gives them back with release.
    SoundInstance* load_sample(const std::string& file_name, bool is_3d);
    SoundInstance* open_stream(const std::string& file_name, bool is_3d);
    // Runs the queued commands on this thread, waits for one the sound thread
    // may be executing, drops the instance's use of its sample or stream and
    // deletes it. Null is ignored.
    void release(SoundInstance* instance);

    // Posted to the sound thread; nothing when uninitialised or null.
    void play(SoundInstance* instance);
    void stop(SoundInstance* instance);
    void update_3d(SoundInstance* instance);
    void update_volume(SoundInstance* instance);
    void update_frequency(SoundInstance* instance);

    // Opens a music file (not started). True when uninitialised; false when
    // the file cannot be opened (no music stream then).
    bool play_music(const std::string& file_name);
    void start_music();
    void stop_music();
    int music_state() const noexcept { return music_state_.load(std::memory_order_acquire); }

    // Group volumes, 0..1 scaled by 255 into the library's volume.
    void set_sfx_volume(float volume) noexcept { effects_volume_.store(volume, std::memory_order_relaxed); }
    void set_stream_volume(float volume) noexcept { stream_volume_.store(volume, std::memory_order_relaxed); }
    void set_music_volume(float volume);
    float sfx_volume() const noexcept { return effects_volume_.load(std::memory_order_relaxed); }
    float stream_volume() const noexcept { return stream_volume_.load(std::memory_order_relaxed); }
    float music_volume() const noexcept { return music_volume_.load(std::memory_order_relaxed); }

    bool initialised() const noexcept { return initialised_; }
    bool thread_running() const noexcept { return thread_.joinable(); }
    // Set at the start of shutdown.
    bool stop_requested() const noexcept { return stop_request_.load(std::memory_order_acquire); }
    // Reports a tested library call: on failure the text "<file>(<line>) :
    // SoundManager error: '<error text>'" and a line feed goes to the debugger
    // output and becomes the last error. Answers ok.
    bool check(bool ok, const char* file, int line);
    std::string last_error() const;
    bool last_call_succeeded() const;
    // The text of an FSOUND_GetError code; "Unknown error" outside 0..19.
    static const char* error_text(int code) noexcept;

    // A cache entry as seen from outside (samples or streams).
    struct CacheEntry {
        unsigned mode = 0;
        void* handle = nullptr;
        std::string file_name;
        int use_count = 0;
    };
    std::vector<CacheEntry> sample_cache() const;
    std::vector<CacheEntry> stream_list() const;
    std::size_t queued_commands() const;

private:
    // What a command needs of its instance, taken when it is posted so the
    // sound thread never reads fields the main thread writes.
    struct Snapshot {
        qrn::Vector3 position;
        qrn::Vector3 velocity;
        float volume = 0.0f;
        float min_distance = 0.0f;
        float max_distance = 0.0f;
        std::uint32_t frequency = 0;
        std::uint32_t priority = 0;
    };
    enum class Command { play, stop, update_3d, frequency, volume, music_volume };
    struct SoundCommand {
        Command kind;
        SoundInstance* instance = nullptr;
        float music_volume = 0.0f;
        Snapshot values;
    };
    struct Listener {
        qrn::Vector3 position;
        qrn::Vector3 velocity;
        qrn::Matrix orientation;
    };
    struct Entry {
        unsigned mode;
        void* handle;
        std::string file_name;
        int use_count;
    };

    void post(Command kind, SoundInstance* instance);
    void post(const SoundCommand& command);
    // Executes queued commands until the queue is empty (or, for the sound
    // thread, until a stop is requested).
    void service_queue(bool until_stop_request);
    void execute(const SoundCommand& command);
    void execute_play(SoundInstance& instance, const Snapshot& values);
    void execute_stop(SoundInstance& instance);
    void apply_3d(SoundInstance& instance, const Snapshot& values);
    void apply_listener(const Listener& listener);
    // Under the sound lock.
    void apply_pending_listener();
    SoundInstance* make_instance(bool is_3d, FSOUND_SAMPLE* sample, FSOUND_STREAM* stream, float volume);
    void thread_main();
    static bool on_music_end(FSOUND_STREAM* stream, void* buffer, int length, void* user_data);

    static inline std::atomic<SoundManager*> instance_{nullptr};

    FSOUND_STREAM* music_stream_ = nullptr;
    std::atomic<int> music_state_{kMusicStopped};
    int music_channel_ = -1;
    std::vector<Entry> samples_;
    std::vector<Entry> streams_;
    std::string last_error_;
    bool last_call_succeeded_ = false;
    std::atomic<float> effects_volume_{0.5f};
    std::atomic<float> music_volume_{0.5f};
    std::atomic<float> stream_volume_{0.5f};

    mutable std::recursive_mutex sound_lock_;
    mutable std::mutex queue_lock_;
    // Held while a command is popped and executed, so release can wait for one in flight.
    std::mutex command_lock_;
    // Commands in posting order from queue_next_ on. The vector is emptied (its
    // capacity kept) whenever the sound thread has run everything, so posting
    // allocates nothing once the queue has reached its working size.
    std::vector<SoundCommand> queue_;
    std::size_t queue_next_ = 0;
    std::thread thread_;
    std::atomic<bool> stop_request_{false};

    std::mutex listener_lock_;  // guards only the pending listener's copy
    Listener pending_listener_;
    bool listener_pending_ = false;
    bool initialised_ = false;
};
