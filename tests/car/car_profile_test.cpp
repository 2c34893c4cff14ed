// Reading a car's profile: the values each key gives, the defaults of missing
// keys, the sound lists, pickups and ammunition, and the errors of broken or
// unsafe profiles.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <stdexcept>

#include "tests/car/car_support.h"

namespace {

using car_test::CarWorld;
using car_test::Profile;
using car_test::state;

struct ProfileCase {
    const char* what;
    std::function<void(Profile&)> edit;
    std::function<void(Car&)> check;
};

TEST(CarProfile, KeysGiveTheirValues)
{
    const char* b = "properties";
    const ProfileCase cases[] = {
        {"no camera height gives 0", [&](Profile& p) { p.erase(b, "camera_height"); },
         [](Car& c) { EXPECT_EQ(c.camera_height, 0.0f); }},
        {"no car friction keeps 3", [](Profile&) {}, [](Car& c) { EXPECT_EQ(state(c).car_friction, 3.0f); }},
        {"car friction 0 keeps 3", [](Profile& p) { p.set("friction", "car_friction", 0); },
         [](Car& c) { EXPECT_EQ(state(c).car_friction, 3.0f); }},
        {"car friction 2", [](Profile& p) { p.set("friction", "car_friction", 2); },
         [](Car& c) { EXPECT_EQ(state(c).car_friction, 2.0f); }},
        {"steering in degrees", [&](Profile& p) { p.set(b, "max_steering_angle", 30); },
         [](Car& c) { EXPECT_NEAR(state(c).max_steering_angle, 0.5235988f, 1e-7f); }},
        {"camera angle in degrees", [&](Profile& p) { p.set(b, "camera_min_angle", -45); },
         [](Car& c) { EXPECT_NEAR(c.camera_min_angle, -0.7853982f, 1e-7f); }},
        {"gears truncated", [&](Profile& p) { p.set(b, "forward_gears", 4.9f); },
         [](Car& c) { EXPECT_EQ(c.forward_gear_count(), 4); }},
        {"nitro charges", [&](Profile& p) { p.set(b, "nr_nitro", 3); },
         [](Car& c) {
             EXPECT_EQ(c.nr_nitro, 3);
             EXPECT_EQ(c.nitro_count, 3);
         }},
        {"axle middle and span", [&](Profile& p) { p.set_text(b, "front_wheel_position", "120 -10 0"); },
         [](Car& c) {
             EXPECT_EQ(c.attachment(0).x, 120.0);
             EXPECT_EQ(c.attachment(0).y, -10.0);
             EXPECT_EQ(c.attachment(0).z, 70.0);
         }},
        {"aim offset x, z, y", [&](Profile& p) { p.set_text(b, "aim_offset", "1,2,3"); },
         [](Car& c) {
             EXPECT_EQ(c.aim_offset().x, 1.0f);
             EXPECT_EQ(c.aim_offset().y, 3.0f);
             EXPECT_EQ(c.aim_offset().z, 2.0f);
         }},
        {"integer damping ignored", [&](Profile& p) { p.set_int(b, "linear_damping", 5); },
         [](Car& c) { EXPECT_EQ(c.tau_lin(), 1.0); }},
        {"float damping used", [&](Profile& p) { p.set(b, "linear_damping", 0.5f); },
         [](Car& c) { EXPECT_EQ(c.tau_lin(), 0.5); }},
        {"pickup after a comma and blank is looked up with the blank", [&](Profile& p) { p.set_text(b, "pickups", "a, b"); },
         [](Car& c) { EXPECT_EQ(state(c).pickup_types, (std::vector<std::int32_t>{0})); }},
        {"pickups without blanks", [&](Profile& p) { p.set_text(b, "pickups", "b,a"); },
         [](Car& c) { EXPECT_EQ(state(c).pickup_types, (std::vector<std::int32_t>{1, 0})); }},
        {"empty suspension list loads the ten defaults", [](Profile& p) { p.set_text("sound", "suspension", ""); },
         [](Car& c) { EXPECT_EQ(state(c).suspension_sounds.size(), 10u); }},
        {"two blanks between two names", [](Profile& p) { p.set_text("sound", "suspension", "gnissel01.wav  gnissel02.wav"); },
         [](Car& c) { EXPECT_EQ(state(c).suspension_sounds.size(), 2u); }},
        {"front drive", [&](Profile& p) { p.set_text(b, "drive_wheels", "1 1 0 0"); },
         [](Car& c) {
             c.throttle = 1.0f;
             c.post_update();
             EXPECT_GT(c.drive_torque(0), 0.0);
             EXPECT_GT(c.drive_torque(3), 0.0);
             EXPECT_EQ(c.drive_torque(1), 0.0);
         }},
        {"rear drive by default", [](Profile&) {},
         [](Car& c) {
             c.throttle = 1.0f;
             c.post_update();
             EXPECT_EQ(c.drive_torque(0), 0.0);
             EXPECT_GT(c.drive_torque(1), 0.0);
             EXPECT_GT(c.drive_torque(2), 0.0);
         }},
        {"outside engine volumes fall back", [&](Profile& p) {
             p.set(b, "outside_engine_volume", 0.5f).set(b, "outside_engine_min_range", 0);
             p.set_text(b, "outside_engine_sound_waiting", "data\\sound\\enemy_engine.wav");
         },
         [](Car& c) {
             ASSERT_NE(state(c).outside_engine_sound_waiting, nullptr);
             EXPECT_EQ(state(c).outside_engine_sound_waiting->volume(), 0.5f);
             EXPECT_EQ(state(c).outside_engine_sound->min_distance(), 1000.0f);
             EXPECT_EQ(state(c).outside_engine_sound->max_distance(), 1.0e9f);
         }},
        {"map icon colour", [&](Profile& p) { p.set_text(b, "map_icon_color", "ff8000"); },
         [](Car& c) { EXPECT_EQ(state(c).map_icon_color, 0xFF8000u); }},
    };
    for (const ProfileCase& c : cases) {
        SCOPED_TRACE(c.what);
        CarWorld w;
        fake_arms::state(w.pickups).types = {"a", "b"};
        Profile p = car_test::drivable_profile();
        p.set(b, "camera_height", 12);
        c.edit(p);
        w.add_profile("buggy", p);
        bool ready = false;
        auto car = w.load("buggy", &ready);
        EXPECT_TRUE(ready);
        c.check(*car);
    }
}

TEST(CarProfile, AmmunitionIsReadPerTypeAndClampedToItsMaximum)
{
    CarWorld w;
    fake_arms::state(w.projectiles).ammo_types = {"shells", "rockets"};
    fake_arms::state(w.projectiles).ammo_max = {0, 0};
    Profile p = car_test::drivable_profile();
    p.set_int("ammo_box_max", "shells", 50).set_int("ammo_box", "shells", 80);
    p.set_int("ammo_box_max", "rockets", 10).set_int("ammo_box", "rockets", 4);
    w.add_profile("buggy", p);
    auto car = w.load("buggy");
    ASSERT_NE(car->ammo_box(), nullptr);
    EXPECT_EQ(car->ammo_box()->max(0), 50u);
    EXPECT_EQ(car->ammo_box()->count(0), 50u);
    EXPECT_EQ(car->ammo_box()->count(1), 4u);
}

TEST(CarProfile, APowerCurveGivesTwelvePointsAndNoneKeepsTheDefault)
{
    CarWorld w;
    Profile p = car_test::drivable_profile();
    w.add_profile("buggy", p);
    p.set_text("properties", "power_curve", "0 1 2 3 4 5 6 5 4 3 2 1");
    w.add_profile("tank", p);
    auto plain = w.load("buggy");
    auto curved = w.load("tank");
    EXPECT_EQ(state(*plain).power_curve_points, 0);
    ASSERT_EQ(state(*curved).power_curve_points, 12);
    EXPECT_EQ(state(*curved).power_curve_rpm[11], 8250.0);
    EXPECT_EQ(state(*curved).power_curve[6], 6.0);
    // The peak (6 at 4500) is scaled to the engine power.
    EXPECT_NEAR(curved->engine_output(4500.0), curved->engine_power(), 1e-3 * curved->engine_power());
    // Without a curve the gearbox keeps its own, scaled to the car's power.
    CGearBox reference;
    CGearBox::Setup setup;
    setup.forward_top_speed = 3000.0;
    setup.backward_top_speed = 800.0;
    setup.forward_gears = 4;
    setup.backward_gears = 1;
    setup.wheel_radius = 40.0;
    setup.engine_power = 4.0e8;
    setup.drive_flags = {0, 1, 1, 0};
    ASSERT_TRUE(reference.setup(setup));
    for (double rpm : {1000.0, 3000.0, 6000.0}) EXPECT_EQ(plain->engine_output(rpm), reference.engine_output(rpm));
}

struct FailureCase {
    const char* what;
    std::function<void(CarWorld&, Profile&)> edit;
    const char* car;
    std::string message;  // the whole text, or its start when it ends in '*'
};

TEST(CarProfile, BrokenProfilesFailWithAnErrorNamingTheProblem)
{
    const char* b = "properties";
    const FailureCase cases[] = {
        {"no car folder", [](CarWorld&, Profile&) {}, "ghost", "Car::Load - Cant find car ghost"},
        {"no profile", [](CarWorld& w, Profile&) { w.profiles.clear(); }, "buggy",
         "Car::Load - Profile not found for car buggy"},
        {"missing engine sound", [](CarWorld& w, Profile& p) {
             w.sound.fake.refuse("data\\sound\\nothing.wav");
             p.set_text("sound", "engine_base", "nothing.wav");
         }, "buggy",
         "Engine sound not found :nothing.wav"},
        {"missing pitch sound", [](CarWorld& w, Profile& p) {
             w.sound.fake.refuse("data\\sound\\none.wav");
             p.set_text("sound", "engine_pitch2", "none.wav");
         }, "buggy",
         "Engine pitch sound 2 not found :none.wav"},
        {"suspension list of blanks", [](CarWorld&, Profile& p) { p.set_text("sound", "suspension", "   "); }, "buggy",
         "Suspension sound not found :"},
        {"missing crash sound", [](CarWorld& w, Profile& p) {
             w.sound.fake.refuse("data\\sound\\bang.wav");
             p.set_text("sound", "crash", "kaross1.wav bang.wav");
         },
         "buggy", "Suspension sound not found :bang.wav"},
        {"no forward gears", [&](CarWorld&, Profile& p) { p.set(b, "forward_gears", 0); }, "buggy",
         "Car::Load - car buggy: \"forward_gears\"*"},
        {"negative backward gears", [&](CarWorld&, Profile& p) { p.set(b, "backward_gears", -2); }, "buggy",
         "Car::Load - car buggy: \"backward_gears\"*"},
        {"too many gears", [&](CarWorld&, Profile& p) { p.set(b, "forward_gears", 101); }, "buggy",
         "Car::Load - car buggy: \"forward_gears\"*"},
        {"one-point power curve", [&](CarWorld&, Profile& p) { p.set_text(b, "power_curve", "5"); }, "buggy",
         "Car::Load - car buggy: \"power_curve\"*"},
        {"overlong mesh name", [&](CarWorld&, Profile& p) { p.set_text(b, "chassis_mesh", std::string(256, 'c')); },
         "buggy", "Car::Load - car buggy: name in \"chassis_mesh\"*"},
        {"overlong node name", [](CarWorld& w, Profile&) { w.model_nodes["chassis"] = {std::string(300, 'n')}; },
         "buggy", "Car::Load - car buggy: name in \"model node\"*"},
        {"outside sound above the data folder",
         [&](CarWorld&, Profile& p) { p.set_text(b, "outside_engine_sound", "data\\..\\..\\secret.wav"); }, "buggy",
         "Car::Load - car buggy: \"outside_engine_sound\" names a file outside the data folder*"},
        {"absolute waiting sound", [&](CarWorld&, Profile& p) { p.set_text(b, "outside_engine_sound_waiting", "/etc/x.wav"); },
         "buggy", "Car::Load - car buggy: \"outside_engine_sound_waiting\"*"},
        {"drive letter", [&](CarWorld&, Profile& p) { p.set_text(b, "outside_engine_sound", "C:\\x.wav"); }, "buggy",
         "Car::Load - car buggy: \"outside_engine_sound\"*"},
        {"engine sound above the sound folder", [](CarWorld&, Profile& p) { p.set_text("sound", "engine_base", "../../x.wav"); },
         "buggy", "Car::Load - car buggy: \"engine_base\"*"},
        {"mesh above the car folder", [&](CarWorld&, Profile& p) { p.set_text(b, "front_wheel_mesh", "..\\tank\\wheel"); },
         "buggy", "Car::Load - car buggy: \"front_wheel_mesh\"*"},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.what);
        CarWorld w;
        Profile p = car_test::drivable_profile();
        w.add_profile("buggy", p);
        c.edit(w, p);
        if (!w.profiles.empty()) w.add_profile("buggy", p);
        try {
            w.load(c.car);
            ADD_FAILURE() << "loaded";
        } catch (const std::runtime_error& e) {
            const std::string text = e.what();
            if (c.message.back() == '*')
                EXPECT_EQ(text.substr(0, c.message.size() - 1), c.message.substr(0, c.message.size() - 1)) << text;
            else
                EXPECT_EQ(text, c.message);
        }
        // Whatever the car made before the error went back with it.
        EXPECT_TRUE(w.objects().created.empty());
    }
}

TEST(CarProfile, RefusedDynamicsAnswerFalseAndLeaveAnInertCar)
{
    CarWorld w;
    Profile p = car_test::drivable_profile();
    p.set("properties", "chassis_mass", 0);
    w.add_profile("buggy", p);
    bool ready = true;
    auto car = w.load("buggy", &ready);
    EXPECT_FALSE(ready);
    EXPECT_TRUE(car->weapon_racks().empty());
    const qrn::Vector3 before = car->position();
    for (int i = 0; i < 64; ++i) car->step(1.0f / 64.0f, 0.0f);
    car->post_update();
    const qrn::Vector3 after = car->position();
    EXPECT_EQ(before, after);
    EXPECT_FALSE(std::isnan(car->world_velocity.x + car->world_velocity.y + car->world_velocity.z));
}

TEST(CarPreLoad, LoadsEachModelAsOftenAsTheCarWill)
{
    CarWorld w;
    Profile p = car_test::drivable_profile();
    p.set_text("properties", "broken_chassis_mesh", "wreck");
    w.add_profile("buggy", p);
    Car::pre_load(&w.world, "buggy");
    std::vector<std::string> loaded;
    for (const Call& call : w.objects().log.calls())
        if (call.name == "create_lod_object") loaded.push_back(call.args.at(1));
    const std::string folder = "data\\graphics\\vehicles\\buggy\\";
    EXPECT_EQ(loaded, (std::vector<std::string>{folder + "wheel_f", folder + "wheel_f", folder + "wheel_b",
                                                folder + "wheel_b", folder + "chassis", folder + "wreck"}));
    EXPECT_THROW(
        {
            try {
                Car::pre_load(&w.world, "ghost");
            } catch (const std::runtime_error& e) {
                EXPECT_STREQ(e.what(), "ghost is missing :( (Car::pre_load)");
                throw;
            }
        },
        std::runtime_error);
}

}  // namespace
