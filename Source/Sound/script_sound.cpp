#include "Source/Sound/script_sound.h"

#include <algorithm>

#include "Source/Shell/clock.h"
#include "Source/Sound/sound_manager.h"
#include "engine/core/exceptions.h"
#include "engine/script/constant_values.h"
#include "engine/script/number_values.h"
#include "engine/script/script_arguments.h"
#include "platform/ui/message_box.h"

namespace {

// The first argument as a volume, or the scripts' error.
float volume_argument(const qrn::ValueList& arguments)
{
    const qrn::NumberValue* number = qrn::number_argument(arguments, 0);
    if (!number) throw qrn::ScriptError("Volume arguments must be one float betewwn 0 and 1");
    return number->float_value();
}

}  // namespace

ScriptSound::ScriptSound(SoundManager* manager) : manager_(manager) {}

ScriptSound::~ScriptSound() { clear(); }

SoundManager* ScriptSound::manager() const { return manager_ ? manager_ : SoundManager::instance(); }

float ScriptSound::now() const
{
    if (time_source_) return time_source_();
    const Clock* clock = Clock::application();
    return clock ? clock->seconds() : 0.0f;
}

void ScriptSound::bind(const qrn::ScopeHandle& scope, qrn::MemberList& members)
{
    Scriptable::bind(scope, members);
    members.method("play", this, &ScriptSound::play);
    members.method("stop", this, &ScriptSound::stop);
    members.method("set_music_volume", this, &ScriptSound::set_music_volume);
    members.method("set_sfx_volume", this, &ScriptSound::set_sfx_volume);
    members.method("set_stream_volume", this, &ScriptSound::set_stream_volume);
    members.method("play_music", this, &ScriptSound::play_music);
    members.method("is_music_playing", this, &ScriptSound::is_music_playing);
    members.method("stop_music", this, &ScriptSound::stop_music);
}

qrn::ValueHandle ScriptSound::play(qrn::ValueList& arguments)
{
    const qrn::String* file = qrn::string_argument(arguments, 0);
    const qrn::NumberValue* delay = qrn::number_argument(arguments, 1);
    if (!file || !delay) throw qrn::ScriptError("ScriptSound::play takes a file name and a delay");
    const std::int32_t number = ++play_counter_;
    SoundManager* sounds = manager();
    if (!sounds) return qrn::Integer::create(number);
    auto loaded = std::find_if(loaded_.begin(), loaded_.end(),
                               [&](const LoadedScriptSound& entry) { return entry.file_name == file->text(); });
    if (loaded == loaded_.end()) {
        loaded_.push_back({file->text(), sounds->load_sample(file->text(), false)});
        loaded = loaded_.end() - 1;
    }
    delayed_.push_back({now() + delay->float_value(), loaded->instance, number});
    return qrn::Integer::create(number);
}

qrn::ValueHandle ScriptSound::stop(qrn::ValueList&) { return qrn::Void::instance(); }

qrn::ValueHandle ScriptSound::set_music_volume(qrn::ValueList& arguments)
{
    const float volume = volume_argument(arguments);
    if (SoundManager* sounds = manager()) sounds->set_music_volume(volume);
    return qrn::Void::instance();
}

qrn::ValueHandle ScriptSound::set_sfx_volume(qrn::ValueList& arguments)
{
    const float volume = volume_argument(arguments);
    if (SoundManager* sounds = manager()) sounds->set_sfx_volume(volume);
    return qrn::Void::instance();
}

qrn::ValueHandle ScriptSound::set_stream_volume(qrn::ValueList& arguments)
{
    const float volume = volume_argument(arguments);
    if (SoundManager* sounds = manager()) sounds->set_stream_volume(volume);
    return qrn::Void::instance();
}

qrn::ValueHandle ScriptSound::play_music(qrn::ValueList& arguments)
{
    const qrn::String* file = qrn::string_argument(arguments, 0);
    if (!file) throw qrn::ScriptError("ScriptSound::play_music takes a file name");
    SoundManager* sounds = manager();
    if (!sounds) return qrn::Void::instance();
    if (!sounds->play_music(file->text()))
        ui::MessageBoxA(nullptr, "ScriptSound::play_music - Cant find the file " + file->text(), "File Not Found",
                        ui::MB_OK);
    sounds->start_music();
    return qrn::Void::instance();
}

qrn::ValueHandle ScriptSound::is_music_playing(qrn::ValueList&)
{
    const SoundManager* sounds = manager();
    return qrn::Boolean::instance(sounds && sounds->music_state() != SoundManager::kMusicStopped);
}

qrn::ValueHandle ScriptSound::stop_music(qrn::ValueList&)
{
    if (SoundManager* sounds = manager()) sounds->stop_music();
    return qrn::Void::instance();
}

void ScriptSound::update()
{
    if (delayed_.empty()) return;
    const float time = now();
    std::erase_if(delayed_, [&](const DelayedSound& entry) {
        if (!(entry.start_time < time)) return false;
        entry.instance->set_volume(1.0f);
        entry.instance->play();
        return true;
    });
}

void ScriptSound::clear()
{
    delayed_.clear();
    SoundManager* sounds = manager();
    // Without a manager the instances went with it; they are only forgotten.
    if (sounds) {
        for (const LoadedScriptSound& entry : loaded_) {
            entry.instance->stop();
            sounds->release(entry.instance);
        }
    }
    loaded_.clear();
}
