// The car's sounds and effects: the engine sound sets and their pitch, the
// skid sound with its slide-out ending, crash, suspension and landing sounds,
// the skid and exhaust effects, and the dents of the chassis.

#include <algorithm>
#include <cmath>

#include "Source/GameWorld/GameWorld.h"
#include "Source/GameWorld/PlayFieldDescription.h"
#include "Source/InGame/Core/EffectTransform.h"
#include "Source/InGame/Object/Car/Car.h"
#include "Source/InGame/Object/Car/CarState.h"
#include "Source/InGame/Object/effects/EffectManager.h"
#include "Source/Landscape/Landscape.h"
#include "Source/Sound/sound_manager.h"
#include "engine/mesh/ffm_box_gp.h"
#include "engine/scene/object3d.h"
#include "platform/win32/crt.h"

namespace {

constexpr float kFadeRate = 3.030303f;       // the skid sound fades in and out over 0.33 s
constexpr float kCrashDepth = 10.0f;         // summed contact depth that sounds as a crash
constexpr float kSqueakTravel = 25.0f;       // suspension travel since the last pass that squeaks
constexpr float kAirborneHeight = 300.0f;    // a wheel this high above the ground has left it
constexpr int kEngineSoundPeriod = 5;        // the own car's pitch changes every sixth pass

// Shared by every car: paces the own car's engine-sound changes.
int engine_sound_counter = 0;

void stop(SoundInstance* sound)
{
    if (sound) sound->stop();
}

void play(SoundInstance* sound)
{
    if (sound) sound->play();
}

// One of the list at random; an empty list plays nothing.
void play_one(const std::vector<SoundInstance*>& sounds)
{
    if (sounds.empty()) return;
    play(sounds[static_cast<std::size_t>(win32::rand()) % sounds.size()]);
}

float random_unit() { return static_cast<float>(win32::rand()) / 32767.0f; }

float now(const Car::State& s) { return s.game_world ? s.game_world->game_time() : 0.0f; }

EffectManager* effects_of(const Car::State& s)
{
    return s.game_world ? s.game_world->playfield().effect_manager() : nullptr;
}

float length2(const qrn::Vector3& v) { return v.x * v.x + v.y * v.y + v.z * v.z; }

void engine_sounds(const Car& car, Car::State& s)
{
    if (s.engine_sound_mode == 1) {
        if (++engine_sound_counter <= kEngineSoundPeriod) return;
        engine_sound_counter = 0;
        const float rpm = car.rpm();
        const float x = std::max(0.0f, 3000.0f - rpm) / 3000.0f;
        if (s.engine_base_sound) {
            s.engine_base_sound->set_frequency(41100);
            s.engine_base_sound->set_volume(0.2f * x);
        }
        const auto frequency = static_cast<std::uint32_t>(rpm * 3.0f + 10000.0f);
        for (SoundInstance* pitch : {s.engine_pitch1_sound, s.engine_pitch2_sound})
            if (pitch) {
                pitch->set_volume((1.0f - 0.8f * x) * 0.6f);
                pitch->set_frequency(frequency);
            }
    } else if (s.engine_sound_mode == 2 || s.engine_sound_mode == 3) {
        SoundInstance* outside = s.engine_sound_mode == 2 ? s.outside_engine_sound : s.outside_engine_sound_waiting;
        if (!outside) return;
        const auto p = car.get_position();
        const auto v = car.get_velocity();
        outside->set_position({static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z)});
        outside->set_velocity({static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z)});
    }
}

void skid_sound(Car::State& s, float t)
{
    if (!s.skid_sound) return;
    if (s.skid_playing) {
        float v = (t - s.skid_start) * kFadeRate;
        s.skid_full = v >= 1.0f;
        if (s.skid_full) v = 1.0f;
        s.skid_sound->set_volume(v);
    }
    if (s.slide_out_pending) {
        s.skid_full = false;
        const float w = std::max(0.0f, 1.0f - (t - s.slide_out_start) * kFadeRate);
        s.skid_sound->set_volume(w);
        if (w < 0.5f && !s.slide_out_played) {
            s.slide_out_played = true;
            if (SoundInstance* slide = s.slide_out_sounds[static_cast<std::size_t>(s.slide_out_choice)]) {
                slide->set_volume(1.0f);
                slide->play();
            }
        }
        if (w < 0.05f) {
            s.skid_sound->stop();
            s.skid_playing = false;
            s.slide_out_pending = false;
        }
    }
}

void crash_sound(Car::State& s, float t)
{
    if (!(t > s.next_crash_time)) return;
    float depth = 0.0f;
    if (s.chassis_log)
        for (int i = 0; i < s.chassis_log->count && i < s.chassis_log->capacity; ++i) depth += s.chassis_log->records[i].depth;
    if (depth > kCrashDepth && !s.crash_latch) {
        play_one(s.crash_sounds);
        s.crash_latch = true;
        s.next_crash_time = t + 0.25f + 0.5f * random_unit();
    } else {
        s.crash_latch = false;
    }
}

void suspension_sound(const Car& car, Car::State& s, float t)
{
    float travel = 0.0f, peak = 0.0f;
    for (int i = 0; i < Car::State::kWheels; ++i) {
        const float offset = static_cast<float>(std::fabs(car.suspension_offset(i)));
        travel = std::max(travel, std::fabs(offset - s.suspension_peak));
        peak = std::max(peak, offset);
    }
    s.suspension_peak = peak;
    if (travel > kSqueakTravel && t > s.next_squeak_time) {
        play_one(s.suspension_sounds);
        s.next_squeak_time = t + 1.0f + 2.0f * random_unit();
    }
}

// Presses the logged contacts into the chassis lattices, towards the broken shape.
void dent(Car::State& s)
{
    if (s.deformers.empty() || !s.chassis_log || s.chassis_log->count <= 0 || !s.chassis_object) return;
    qrn::Matrix inverse = s.chassis_object->world_matrix();
    inverse.invert_rigid();
    const float range = s.damage_max - s.damage_min;
    for (int c = 0; c < s.chassis_log->count && c < s.chassis_log->capacity; ++c) {
        const ContactRecord& contact = s.chassis_log->records[c];
        const qrn::Vector3 p = inverse.transform_point(contact.point);
        const float largest = std::max({std::fabs(p.x), std::fabs(p.y), std::fabs(p.z)});
        // A contact at the chassis origin has no direction to dent.
        if (!(largest > 0.0f)) continue;
        const auto index = [largest](float v) { return static_cast<std::uint32_t>(std::nearbyint(v / largest) + 1.0f); };
        const std::uint32_t i = index(p.x), j = index(p.y), k = index(p.z);
        const float share = range > 0.0f ? std::clamp((contact.depth - s.damage_min) / range, 0.0f, 1.0f)
                                         : (contact.depth >= s.damage_max ? 1.0f : 0.0f);
        const float amount = share * s.damage_effect;
        const float v = s.deformers.front()->lattice_value(i, j, k);
        if (v == 1.0f || amount == 0.0f) continue;
        for (qrn::FFMBoxGP* deformer : s.deformers) deformer->set_lattice_value(i, j, k, std::min(1.0f, v + amount));
    }
}

void spawn(EffectManager* effects, int id, const qrn::Vector3& position, const qrn::Vector3& velocity,
           const qrn::Vector3& direction, float age)
{
    if (!effects || id == -1) return;
    const EffectTransform at{position, velocity, direction};
    effects->spawn_effect(id, &at, age);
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

namespace car_effects {

void after_steps(Car& car, Car::State& s)
{
    const float t = now(s);
    const bool own = s.sound_enabled && s.engine_sound_mode == 1;
    if (s.sound_enabled) engine_sounds(car, s);
    if (own) {
        skid_sound(s, t);
        crash_sound(s, t);
        suspension_sound(car, s, t);
    }
    const float dt = s.game_world ? s.game_world->frame_time() : 0.0f;
    const float f = std::exp(-10.0f * dt);
    s.smoothed_rpm = s.engine_sound_mode == 1 ? f * s.smoothed_rpm + (1.0f - f) * static_cast<float>(car.engine_rpm())
                                              : f * s.smoothed_rpm;
    dent(s);
}

void after_step(Car& car, Car::State& s, float remaining)
{
    const float t = now(s);
    const bool own = s.sound_enabled && s.engine_sound_mode == 1;
    EffectManager* effects = effects_of(s);
    const float speed2 = length2(car.world_velocity);
    for (int i = 0; i < Car::State::kWheels; ++i) {
        const auto w = static_cast<std::size_t>(i);
        Vector3d d;
        const double slip = car.wheel_contact_state(i) > 0 ? car.wheel_contact(d, i) : -1.0;
        const bool sliding = car.wheel_contact_state(i) > 0 && slip > s.min_skid_slip_velocity &&
                             speed2 <= s.max_skid_car_velocity;
        qrn::Vector3 direction;
        if (sliding) {
            const float l = static_cast<float>(std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z));
            if (l >= 0.0001f)
                direction = {static_cast<float>(d.x) / l, static_cast<float>(d.y) / l, static_cast<float>(d.z) / l};
        }
        if (sliding && s.wheel_contact_kind[w] == 1 && s.landscape_skid_effect != -1) {
            spawn(effects, s.landscape_skid_effect, s.wheel_contact_point[w], car.world_velocity, direction, remaining);
            if (own && !s.skid_playing && t - s.skid_start > 1.0f && ++s.skid_count > 3 && s.skid_sound) {
                s.skid_sound->set_volume(0.0f);
                s.skid_playing = true;
                s.skid_start = t;
                s.skid_sound->play();
                s.grip_count = 0;
            }
        } else {
            s.skid_count = 0;
            if (!s.slide_out_pending && s.skid_full && ++s.grip_count > 10) {
                s.grip_count = 0;
                s.slide_out_pending = true;
                s.slide_out_start = t + 1.0f;
                s.slide_out_played = false;
                s.slide_out_choice = win32::rand() % 3;
            }
        }
        if (sliding && s.wheel_contact_kind[w] == 2 && s.object_skid_effect != -1)
            spawn(effects, s.object_skid_effect, s.wheel_contact_point[w], car.world_velocity, direction, remaining);
    }

    if (speed2 < s.max_exhaust_car_velocity && effects) {
        const qrn::Matrix m = s.chassis_object ? s.chassis_object->world_matrix() : qrn::Matrix();
        for (const SpawnPoint& point : s.exhaust_spawns)
            spawn(effects, point.effect, m.transform_point(point.position), car.world_velocity,
                  car_effects::turned(point.direction, m), remaining);
    }

    for (int i = 0; i < Car::State::kWheels; ++i) {
        if (car.wheel_contact_state(i) != -1) {
            if (own && !s.landing_sounds.empty() && s.airborne && t - s.airborne_since > 0.2f) play_one(s.landing_sounds);
            s.airborne = false;
        } else if (s.sound_enabled && !s.airborne) {
            const qrn::Object3D* wheel = s.wheel_objects[static_cast<std::size_t>(i)];
            if (!wheel) continue;
            const qrn::Vector3 p = wheel->world_matrix().translation();
            const float ground = s.landscape ? s.landscape->height_at(p.x, p.z) : 0.0f;
            if (p.y - ground > kAirborneHeight) {
                s.airborne = true;
                s.airborne_since = t;
            }
        }
    }
}

}  // namespace car_effects
