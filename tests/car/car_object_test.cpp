// The car object: its engine speed for the gauges, what a new car holds, and
// what its destruction gives back to the object, projectile and sound managers.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "tests/car/car_support.h"

namespace {

using car_test::CarWorld;
using car_test::state;

TEST(CarRpm, HeldBetween400And8000)
{
    CarWorld w;
    Car car(&w.world);
    const struct {
        float smoothed;
        float shown;
    } cases[] = {{0.0f, 400.0f}, {399.9f, 400.0f}, {400.0f, 400.0f}, {3000.0f, 3000.0f},
                 {8000.0f, 8000.0f}, {8000.5f, 8000.0f}};
    for (const auto& c : cases) {
        state(car).smoothed_rpm = c.smoothed;
        EXPECT_EQ(car.rpm(), c.shown) << c.smoothed;
    }
    state(car).smoothed_rpm = std::numeric_limits<float>::quiet_NaN();
    EXPECT_TRUE(std::isnan(car.rpm()));
}

TEST(CarObject, ANewCarHasTheDefaultsAndItsSkidSounds)
{
    CarWorld w;
    Car car(&w.world);
    const Car::State& s = state(car);
    EXPECT_EQ(s.target, -1);
    EXPECT_EQ(car.current_slot, 0);
    EXPECT_EQ(s.primary_rack, 0);
    for (const auto& slot : car.secondary_slots()) EXPECT_TRUE(slot.empty());
    EXPECT_EQ(s.map_icon_color, 0xFFFFFFu);
    EXPECT_EQ(s.nitro_start, -100.0f);
    EXPECT_EQ(s.nitro_duration, 6.0f);
    EXPECT_EQ(s.car_friction, 3.0f);
    EXPECT_EQ(s.flip_velocity, 7.0f);
    EXPECT_EQ(car.tau_lin(), 1.0);
    EXPECT_EQ(car.tau_ang(), 10.0);
    EXPECT_EQ(car.sliding_ratio(), 2.5);
    EXPECT_EQ(s.chassis_object, nullptr);
    EXPECT_TRUE(w.objects().created.empty());
    ASSERT_NE(s.skid_sound, nullptr);
    EXPECT_EQ(s.skid_sound->loop_mode(), 2u);
    for (SoundInstance* slide : s.slide_out_sounds) {
        ASSERT_NE(slide, nullptr);
        EXPECT_NE(slide->loop_mode(), 2u);
    }
}

TEST(CarObject, AMissingSkidSoundLeavesItsPointerEmpty)
{
    CarWorld w({"wheelscream.wav", "sandslide_out1.wav"});
    Car car(&w.world);
    EXPECT_EQ(state(car).skid_sound, nullptr);
    EXPECT_EQ(state(car).slide_out_sounds[0], nullptr);
    EXPECT_NE(state(car).slide_out_sounds[1], nullptr);
}

TEST(CarObject, DestructionReturnsEveryObjectProducerAndBox)
{
    CarWorld w;
    w.add_profile("buggy", car_test::drivable_profile());
    w.model_nodes["chassis"] = {"gib_spawn: debris", "rootbox primary"};
    fake_arms::state(w.projectiles).types = {"debris"};
    fake_arms::state(w.projectiles).ammo_types = {"shells"};
    fake_arms::state(w.projectiles).ammo_max = {10};
    {
        auto car = w.load("buggy");
        EXPECT_EQ(w.objects().created.size(), 5u);
        EXPECT_EQ(fake_arms::state(w.projectiles).issued.size(), 1u);
    }
    EXPECT_TRUE(w.objects().created.empty());
    EXPECT_TRUE(fake_arms::state(w.projectiles).issued.empty());
}

}  // namespace
