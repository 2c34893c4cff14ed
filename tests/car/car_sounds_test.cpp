// The car's sounds and effects: engine pitch and volume, the exhaust and skid
// effects of a step, crash sounds from the chassis contacts, and dents.

#include <gtest/gtest.h>

#include <cmath>
#include <span>

#include "Source/InGame/Object/Car/CarSounds.h"
#include "engine/mesh/ffm_box_gp.h"
#include "tests/car/car_support.h"

namespace {

using car_test::CarWorld;
using car_test::state;

struct LoadedCar {
    CarWorld w;
    std::unique_ptr<Car> car;
    LoadedCar()
    {
        w.add_profile("buggy", car_test::drivable_profile());
        car = w.load("buggy");
        test_world::state(w.world).frame_time = 0.0f;  // the engine speed stays as set
    }
    Car::State& s() { return state(*car); }
};

TEST(CarEngineSound, VolumesAndPitchFollowTheEngineSpeed)
{
    const struct {
        float rpm;
        float base_volume, pitch_volume;
        std::uint32_t pitch_frequency;
    } cases[] = {
        {400.0f, 0.2f * 2600.0f / 3000.0f, (1.0f - 0.8f * 2600.0f / 3000.0f) * 0.6f, 11200},
        {100.0f, 0.2f * 2600.0f / 3000.0f, (1.0f - 0.8f * 2600.0f / 3000.0f) * 0.6f, 11200},  // shown as 400
        {3000.0f, 0.0f, 0.6f, 19000},
        {8000.0f, 0.0f, 0.6f, 34000},
        {9000.0f, 0.0f, 0.6f, 34000},
    };
    LoadedCar c;
    Car::State& s = c.s();
    for (SoundInstance* loaded : {s.engine_base_sound, s.engine_pitch1_sound, s.engine_pitch2_sound})
        car_sound::release(s.sounds, loaded);
    s.engine_base_sound = car_sound::load(s.sounds, "data\\sound\\engine_base.wav", false);
    s.engine_pitch1_sound = car_sound::load(s.sounds, "data\\sound\\Motor_high01.wav", false);
    s.engine_pitch2_sound = car_sound::load(s.sounds, "data\\sound\\Motor_high01.wav", false);
    ASSERT_NE(s.engine_base_sound, nullptr);
    c.car->set_engine_sound(1);
    for (const auto& k : cases) {
        s.smoothed_rpm = k.rpm;
        for (int pass = 0; pass < 6; ++pass) c.car->post_update();  // one change every sixth pass
        EXPECT_NEAR(s.engine_base_sound->volume(), k.base_volume, 1e-5f) << k.rpm;
        EXPECT_EQ(s.engine_base_sound->frequency(), 41100u) << k.rpm;
        EXPECT_NEAR(s.engine_pitch1_sound->volume(), k.pitch_volume, 1e-5f) << k.rpm;
        EXPECT_EQ(s.engine_pitch2_sound->frequency(), k.pitch_frequency) << k.rpm;
    }
    EXPECT_NEAR(0.2f * 2600.0f / 3000.0f, 0.173f, 0.001f);
    EXPECT_NEAR((1.0f - 0.8f * 2600.0f / 3000.0f) * 0.6f, 0.184f, 0.001f);

    // Switching sets: the mode changes only once; mode 0 plays nothing.
    c.car->set_engine_sound(1);
    c.car->set_engine_sound(0);
    EXPECT_EQ(s.engine_sound_mode, 0);
}

TEST(CarEngineSound, TheShownEngineSpeedFollowsTheGearboxOnlyForTheOwnCar)
{
    LoadedCar c;
    Car::State& s = c.s();
    test_world::state(c.w.world).frame_time = 0.1f;
    s.smoothed_rpm = 5000.0f;
    c.car->post_update();
    EXPECT_NEAR(s.smoothed_rpm, 5000.0f * std::exp(-1.0f), 0.01f) << "mode 0 only decays";
}

TEST(CarStepEffects, ExhaustAndSkidEffectsHandOnTheStepsRemainingTime)
{
    const struct {
        float max_exhaust;  // as the profile gives it
        float speed;
        std::size_t exhausts;
    } cases[] = {{0.0f, 0.0f, 0}, {100.0f, 50.0f, 2}, {100.0f, 100.0f, 0}};
    for (const auto& k : cases) {
        LoadedCar c;
        Car::State& s = c.s();
        s.max_exhaust_car_velocity = k.max_exhaust * k.max_exhaust;
        SpawnPoint exhaust;
        exhaust.effect = 3;
        exhaust.direction = {0, 0, 1};
        s.exhaust_spawns = {exhaust, exhaust};
        c.car->world_velocity = {k.speed, 0, 0};
        auto& log = fake_effects::state(c.w.effects).log;
        log.clear();
        car_effects::after_step(*c.car, s, 0.0125f);
        const auto spawned = log.named("spawn_effect");
        EXPECT_EQ(spawned.size(), k.exhausts) << k.max_exhaust << " at " << k.speed;
        for (const auto& call : spawned) {
            EXPECT_EQ(call.args.front(), "3");
            EXPECT_EQ(call.args.back(), "0.0125") << "the age is the step's remaining time";
        }
    }
}

TEST(CarCrashSound, OnlyContactsDeeperThanTenInAllSoundAndAnEmptyListPlaysNothing)
{
    const struct {
        std::vector<float> depths;
        bool crash;
    } cases[] = {{{4.0f, 6.0f}, false}, {{4.0f, 6.5f}, true}, {{}, false}, {{11.0f}, true}};
    for (const bool with_sounds : {true, false}) {
        for (const auto& k : cases) {
            LoadedCar c;
            Car::State& s = c.s();
            if (!with_sounds) {
                for (SoundInstance* sound : s.crash_sounds) car_sound::release(s.sounds, sound);
                s.crash_sounds.clear();
            }
            std::vector<ContactRecord> records;
            for (float depth : k.depths) records.push_back(ContactRecord{{}, {0, 1, 0}, depth, 0});
            ContactList log{std::span<ContactRecord>(records)};
            log.count = log.capacity;
            s.chassis_log = &log;
            c.car->set_engine_sound(1);
            test_world::state(c.w.world).game_time = 5.0f;
            c.car->post_update();
            EXPECT_EQ(s.crash_latch, k.crash) << k.depths.size() << (with_sounds ? "" : " without sounds");
            EXPECT_EQ(s.next_crash_time > 5.0f, k.crash);
            // While the contact lasts, the next eligible check clears the latch.
            test_world::state(c.w.world).game_time = 6.0f;
            c.car->post_update();
            EXPECT_FALSE(s.crash_latch);
            s.chassis_log = nullptr;
        }
    }
}

TEST(CarDents, ContactsPressTheLatticePointInTheirDirection)
{
    const struct {
        qrn::Vector3 offset;  // from the chassis origin, in the chassis frame
        float depth;
        float before;
        std::uint32_t i, j, k;
        float after;
    } cases[] = {
        {{200, 0, 0}, 10.0f, 0.0f, 2, 1, 1, 0.4f},   // at damage_max: the whole damage_effect
        {{200, 0, 0}, 5.0f, 0.0f, 2, 1, 1, 0.2f},    // halfway
        {{200, 0, 0}, 20.0f, 0.8f, 2, 1, 1, 1.0f},   // never beyond 1
        {{200, 0, 0}, 10.0f, 1.0f, 2, 1, 1, 1.0f},   // already broken
        {{-50, 40, 10}, 10.0f, 0.0f, 0, 2, 1, 0.4f}, // 40/50 rounds to 1, 10/50 to 0
        {{-50, 25, -25}, 10.0f, 0.0f, 0, 1, 1, 0.4f}, // halves round to even: 0.5 -> 0, -0.5 -> 0
        {{200, 0, 0}, 1.0f, 0.0f, 2, 1, 1, 0.0f},    // below damage_min
    };
    for (const auto& k : cases) {
        LoadedCar c;
        Car::State& s = c.s();
        qrn::FFMBoxGP first, second;
        first.set_lattice_size(3, 3, 3);
        second.set_lattice_size(3, 3, 3);
        first.set_lattice_value(k.i, k.j, k.k, k.before);
        s.deformers = {&first, &second};
        s.damage_min = 2.0f;
        s.damage_max = 10.0f;
        s.damage_effect = 0.4f;
        if (k.depth == 5.0f) s.damage_min = 0.0f;
        const qrn::Matrix& m = s.chassis_object->world_matrix();
        std::vector<ContactRecord> records{ContactRecord{m.transform_point(k.offset), {0, 1, 0}, k.depth, 0}};
        ContactList log{std::span<ContactRecord>(records)};
        log.count = 1;
        s.chassis_log = &log;
        c.car->post_update();
        EXPECT_NEAR(first.lattice_value(k.i, k.j, k.k), k.after, 1e-6f) << k.offset.x << " " << k.offset.y;
        if (k.after != k.before) EXPECT_NEAR(second.lattice_value(k.i, k.j, k.k), k.after, 1e-6f);
        s.chassis_log = nullptr;
        s.deformers.clear();
    }
}

TEST(CarDents, AContactAtTheChassisOriginDentsNothing)
{
    LoadedCar c;
    Car::State& s = c.s();
    qrn::FFMBoxGP box;
    box.set_lattice_size(3, 3, 3);
    s.deformers = {&box};
    s.damage_max = 10.0f;
    s.damage_effect = 0.5f;
    std::vector<ContactRecord> records{ContactRecord{s.chassis_object->world_matrix().translation(), {0, 1, 0}, 10.0f, 0}};
    ContactList log{std::span<ContactRecord>(records)};
    log.count = 1;
    s.chassis_log = &log;
    c.car->post_update();
    for (std::uint32_t i = 0; i < 3; ++i)
        for (std::uint32_t j = 0; j < 3; ++j)
            for (std::uint32_t k = 0; k < 3; ++k) EXPECT_EQ(box.lattice_value(i, j, k), 0.0f);
    s.chassis_log = nullptr;
    s.deformers.clear();
}

}  // namespace

namespace {

TEST(CarSkidSound, FadesInOverAThirdOfASecondAndSlidesOutAfterItsStart)
{
    LoadedCar c;
    Car::State& s = c.s();
    ASSERT_NE(s.skid_sound, nullptr);
    c.car->set_engine_sound(1);
    s.skid_playing = true;
    s.skid_start = 10.0f;
    const struct {
        float t;
        float volume;
        bool full;
    } fade_in[] = {{10.0f, 0.0f, false}, {10.165f, 0.5f, false}, {10.4f, 1.0f, true}};
    for (const auto& k : fade_in) {
        test_world::state(c.w.world).game_time = k.t;
        c.car->post_update();
        EXPECT_NEAR(s.skid_sound->volume(), k.volume, 1e-3f) << k.t;
        EXPECT_EQ(s.skid_full, k.full) << k.t;
    }

    // The slide-out: the volume falls from its start on, a slide-out sample
    // plays once below one half and the skid ends below 0.05.
    s.slide_out_pending = true;
    s.slide_out_start = 12.0f;
    s.slide_out_choice = 1;
    s.slide_out_played = false;
    const struct {
        float t;
        float volume;
        bool played, playing;
    } fade_out[] = {{11.9f, 1.303f, false, true},  // above 1 until the slide-out starts {12.1f, 0.697f, false, true}, {12.2f, 0.394f, true, true},
                    {12.32f, 0.0303f, true, false}};
    for (const auto& k : fade_out) {
        test_world::state(c.w.world).game_time = k.t;
        c.car->post_update();
        EXPECT_NEAR(s.skid_sound->volume(), k.volume, 1e-3f) << k.t;
        EXPECT_EQ(s.slide_out_played, k.played) << k.t;
        EXPECT_EQ(s.skid_playing, k.playing) << k.t;
    }
    EXPECT_FALSE(s.slide_out_pending);
    EXPECT_EQ(s.slide_out_sounds[1]->volume(), 1.0f);
}

}  // namespace
