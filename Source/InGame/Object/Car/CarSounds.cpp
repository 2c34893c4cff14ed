// The car's sounds and effects after the steps: the engine sound sets.

#include "Source/InGame/Object/Car/Car.h"
#include "Source/InGame/Object/Car/CarState.h"
#include "Source/Sound/sound_manager.h"

namespace {

void stop(SoundInstance* sound)
{
    if (sound) sound->stop();
}

void play(SoundInstance* sound)
{
    if (sound) sound->play();
}

}  // namespace

void Car::set_engine_sound(int mode)
{
    State& s = *state_;
    if (mode == s.engine_sound_mode) return;
    switch (s.engine_sound_mode) {
    case 1:
        stop(s.engine_pitch1_sound);
        stop(s.engine_pitch2_sound);
        stop(s.engine_base_sound);
        break;
    case 2: stop(s.outside_engine_sound); break;
    case 3: stop(s.outside_engine_sound_waiting); break;
    default: break;
    }
    s.engine_sound_mode = mode;
    switch (mode) {
    case 1:
        play(s.engine_pitch1_sound);
        play(s.engine_pitch2_sound);
        play(s.engine_base_sound);
        break;
    case 2: play(s.outside_engine_sound); break;
    case 3: play(s.outside_engine_sound_waiting); break;
    default: break;
    }
}
