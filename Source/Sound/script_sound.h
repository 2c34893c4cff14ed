#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/script/scriptable.h"

class SoundInstance;
class SoundManager;

// The scripts' "SoundManager" object: plays 2D sound files after a delay,
// opens and stops one music file, tells whether the music plays and sets the
// sound manager's three group volumes. Sounds are loaded once per file name
// and kept until clear. Main thread only.
class ScriptSound final : public qrn::Scriptable {
public:
    // Seconds of "now" for delayed sounds.
    using TimeSource = std::function<float()>;

    // manager is not owned; null means the program's sound manager
    // (SoundManager::instance()) at each call, and nothing plays without one.
    explicit ScriptSound(SoundManager* manager = nullptr);
    // Clears (stops and releases every loaded sound).
    ~ScriptSound() override;

    // "play", "stop", "set_music_volume", "set_sfx_volume", "set_stream_volume",
    // "play_music", "is_music_playing", "stop_music" after the base's "name".
    void bind(const qrn::ScopeHandle& scope, qrn::MemberList& members) override;
    std::string name() const override { return "SoundManager"; }

    // Starts every delayed sound whose start time lies strictly before now, in order.
    void update();
    // Drops the delayed sounds unplayed, stops and releases every loaded sound.
    // The play numbers go on counting.
    void clear();

    // The clock of delayed sounds; empty goes back to the application clock's seconds.
    void set_time_source(TimeSource source) { time_source_ = std::move(source); }

    std::size_t loaded_count() const noexcept { return loaded_.size(); }
    std::size_t delayed_count() const noexcept { return delayed_.size(); }

private:
    struct LoadedScriptSound {
        std::string file_name;
        SoundInstance* instance;
    };
    struct DelayedSound {
        float start_time;
        SoundInstance* instance;
        std::int32_t play_number;
    };

    SoundManager* manager() const;
    float now() const;

    qrn::ValueHandle play(qrn::ValueList& arguments);
    qrn::ValueHandle stop(qrn::ValueList& arguments);
    qrn::ValueHandle set_music_volume(qrn::ValueList& arguments);
    qrn::ValueHandle set_sfx_volume(qrn::ValueList& arguments);
    qrn::ValueHandle set_stream_volume(qrn::ValueList& arguments);
    qrn::ValueHandle play_music(qrn::ValueList& arguments);
    qrn::ValueHandle is_music_playing(qrn::ValueList& arguments);
    qrn::ValueHandle stop_music(qrn::ValueList& arguments);

    SoundManager* manager_;
    TimeSource time_source_;
    std::vector<LoadedScriptSound> loaded_;
    std::int32_t play_counter_ = 0;
    std::vector<DelayedSound> delayed_;
};
