// The car's simulation step and the operations that move, right and steer it:
// wheel contacts and gravity on the ground and in the air, friction with the
// handbrake, the nitro push, teleports, flipping and righting, the steering
// rate and the orientation repair.

#include <gtest/gtest.h>

#include <cmath>

#include "tests/car/car_support.h"

namespace {

using car_test::CarWorld;
using car_test::Profile;
using car_test::state;

constexpr float kStep = 1.0f / 64.0f;

class CarStepTest : public ::testing::Test {
protected:
    std::unique_ptr<Car> load(Profile p = car_test::drivable_profile())
    {
        w.add_profile("buggy", p);
        auto car = w.load("buggy");
        test_world::state(w.world).frame_time = 1.0f / 30.0f;
        return car;
    }
    void run(Car& car, int steps)
    {
        for (int i = 0; i < steps; ++i) {
            car.step(kStep, 0.0f);
            if (i % 2 == 1) car.post_update();
        }
    }
    // A rotation matrix from the car's forward and up axes (model convention: z up).
    static qrn::Matrix pose(const qrn::Vector3& forward, const qrn::Vector3& up)
    {
        const qrn::Vector3 side{up.y * forward.z - up.z * forward.y, up.z * forward.x - up.x * forward.z,
                                up.x * forward.y - up.y * forward.x};
        qrn::Matrix m;
        m.set_row(0, forward);
        m.set_row(1, side);
        m.set_row(2, up);
        return m;
    }

    CarWorld w;
};

TEST_F(CarStepTest, AtRestOnFlatGroundEachWheelTouchesTheTerrainUnderGroundGravity)
{
    auto car = load();
    run(*car, 64 * 5);
    const Car::State& s = state(*car);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(s.wheel_contact_kind[static_cast<std::size_t>(i)], 1) << i;
        EXPECT_EQ(car->wheel_contacts(i).size(), 1u) << i;
        // The deepest rim point, a little under the ground while the tyre sinks in.
        EXPECT_LT(s.wheel_contact_point[static_cast<std::size_t>(i)].y, 0.0f) << i;
        EXPECT_GT(s.wheel_contact_point[static_cast<std::size_t>(i)].y, -20.0f) << i;
    }
    EXPECT_EQ(car->gravity().x, 0.0);
    EXPECT_EQ(car->gravity().y, -490.0);
    EXPECT_EQ(car->gravity().z, 0.0);
    EXPECT_LT(car->speed(), 5.0f);
    EXPECT_FALSE(car->front_wheels_airborne());
    // Resting on its wheels, level.
    EXPECT_GT(car->position().y, 20.0f);
    EXPECT_GT(car->transform().row(2).y, 0.99f);
    EXPECT_LT(car->position().y, 120.0f);
}

TEST_F(CarStepTest, InTheAirGravityHalvesItsGapToTheAirValueEachStep)
{
    Profile p = car_test::drivable_profile();
    p.set("properties", "air_gravity", -2000);
    auto car = load(p);
    car->set_gravity({10.0, -490.0, 4.0});
    double gap = -490.0 + 2000.0;
    for (int i = 0; i < 4; ++i) {
        car->step(kStep, 0.0f);
        gap /= 2.0;
        for (int k : state(*car).wheel_contact_kind) EXPECT_EQ(k, 0);
        EXPECT_TRUE(car->front_wheels_airborne());
        EXPECT_DOUBLE_EQ(car->gravity().y, -2000.0 + gap);
    }
    EXPECT_DOUBLE_EQ(car->gravity().x, 10.0 / 16.0);
    EXPECT_DOUBLE_EQ(car->gravity().z, 4.0 / 16.0);
}

TEST_F(CarStepTest, TheHandbrakeScalesBackFrictionOnlyAbove833)
{
    Profile p = car_test::drivable_profile();
    p.set("friction", "handbreak_ratio", 0.25f).set("friction", "sideway_ratio", 0.5f);
    p.set("properties", "back_wheel_friction", 2.0f);
    auto car = load(p);
    w.terrain().surface = 0.8f;
    car->handbrake = true;
    const struct {
        float speed;
        double back_factor;
    } cases[] = {{833.0f, 1.0}, {833.5f, 0.25}, {2000.0f, 0.25}};
    for (const auto& c : cases) {
        // Driving straight ahead: |v . forward| = 1, so the side ratio does not matter.
        car->world_velocity = {c.speed, 0.0f, 0.0f};
        car->substep_hook();
        const double front = 0.8 * 3.0;
        EXPECT_NEAR(car->friction(0), front, 1e-6) << c.speed;
        EXPECT_NEAR(car->friction(1), front * 2.0 * c.back_factor, 1e-6) << c.speed;
    }
    // Sliding sideways: the side ratio scales every wheel.
    car->handbrake = false;
    car->world_velocity = {0.0f, 0.0f, 100.0f};
    car->substep_hook();
    EXPECT_NEAR(car->friction(3), 0.8 * 0.5 * 3.0, 1e-6);
}

TEST_F(CarStepTest, NitroPushesWithTheSquareOfItsTimeForHalfASecond)
{
    auto car = load();
    const float fired = 10.0f;
    state(*car).nitro_start = fired;
    const struct {
        float time;
        float push;
    } cases[] = {{fired, 0.0f}, {fired + 0.25f, 2.0e6f * 0.25f}, {fired + 0.5f, 0.0f}, {fired + 3.0f, 0.0f}};
    for (const auto& c : cases) {
        car->place_upright();  // in the air, at rest
        test_world::state(w.world).game_time = c.time;
        car->step(kStep, 0.0f);
        EXPECT_FLOAT_EQ(state(*car).nitro_level, c.push) << c.time;
        // In the air only the push moves the car along its forward axis.
        if (c.push > 0.0f)
            EXPECT_GT(car->get_velocity().x, 0.0) << c.time;
        else
            EXPECT_EQ(car->get_velocity().x, 0.0) << c.time;
    }
}

TEST_F(CarStepTest, MoveToKeepsTheChosenPartsOfTheVelocity)
{
    auto car = load();
    const struct {
        bool keep_vertical_only;
        bool drop_vertical;
        Vector3d after;
    } cases[] = {{true, false, {0, -3, 0}}, {false, true, {5, 0, 7}}, {true, true, {0, 0, 0}}, {false, false, {5, -3, 7}}};
    for (const auto& c : cases) {
        car->set_velocity({5.0, -3.0, 7.0});
        car->move_to({100.0f, 400.0f, -50.0f}, c.keep_vertical_only, c.drop_vertical);
        EXPECT_EQ(car->get_velocity(), c.after);
        EXPECT_NEAR(car->position().x, 100.0f, 1e-3f);
        EXPECT_NEAR(car->position().y, 400.0f, 1e-3f);
        EXPECT_EQ(state(*car).chassis_object->position(), car->transform().translation());
    }
}

TEST_F(CarStepTest, FlipUprightRollsAboutTheForwardAxisUntilTheCarIsUp)
{
    auto car = load();
    const struct {
        const char* what;
        qrn::Vector3 up;
        double speed;
    } cases[] = {{"on the roof", {0, -1, 0}, 7.0},
                 {"on its side", {0, 0, 1}, 7.0 * (0.5 * (0.125 / 1.125) + 0.5)},
                 {"up y 0.125", {0, 0.125f, std::sqrt(1.0f - 0.125f * 0.125f)}, 0.0},
                 {"upright", {0, 1, 0}, 0.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        car->set_orientation(pose({1, 0, 0}, c.up));
        car->set_angular_velocity({1.0, 2.0, 3.0});
        car->flip_upright();
        const Vector3d omega = car->get_angular_velocity();
        EXPECT_NEAR(length(omega), c.speed, 1e-4);
        EXPECT_NEAR(omega.y, 0.0, 1e-6);
        EXPECT_NEAR(omega.z, 0.0, 1e-6);
    }
    // Rolled one way or the other, the roll brings the wheels down.
    for (float side : {1.0f, -1.0f}) {
        car->set_orientation(pose({1, 0, 0}, {0, 0, side}));
        car->flip_upright();
        const double roll = car->get_angular_velocity().x;
        car->set_angular_velocity({roll, 0.0, 0.0});
        car->step(kStep, 0.0f);
        EXPECT_GT(car->transform().row(2).y, 0.0f) << side;
        car->place_upright();
    }
}

TEST_F(CarStepTest, PlaceUprightAlwaysGivesARotationKeepingTheHorizontalHeading)
{
    auto car = load();
    w.terrain().height = [](float x, float) { return x * 0.1f; };
    const struct {
        const char* what;
        qrn::Vector3 forward;
        qrn::Vector3 up;
        qrn::Vector3 heading;
    } cases[] = {{"pointing straight down", {0, -1, 0}, {1, 0, 0}, {1, 0, 0}},
                 {"pointing straight up", {0, 1, 0}, {0, 0, 1}, {1, 0, 0}},
                 {"nose up to the side", {0, 0.6f, 0.8f}, {0, 0.8f, -0.6f}, {0, 0, 1}},
                 {"on the roof facing -x", {-1, 0, 0}, {0, -1, 0}, {-1, 0, 0}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        car->set_orientation(pose(c.forward, c.up));
        car->move_to({500.0f, 0.0f, 0.0f}, true, true);
        car->place_upright();
        const qrn::Matrix m = car->transform();
        const qrn::Vector3 x = m.row(0), y = m.row(1), z = m.row(2);
        EXPECT_NEAR(x.x, c.heading.x, 1e-5f);
        EXPECT_NEAR(x.z, c.heading.z, 1e-5f);
        EXPECT_NEAR(z.y, 1.0f, 1e-5f);  // model z is up
        const float det = x.x * (y.y * z.z - y.z * z.y) - x.y * (y.x * z.z - y.z * z.x) + x.z * (y.x * z.y - y.y * z.x);
        EXPECT_NEAR(det, 1.0f, 1e-5f);
        EXPECT_NEAR(car->position().y, 50.0f + 700.0f + 80.0f - 10.0f, 1e-2f);
        EXPECT_EQ(car->get_velocity(), (Vector3d{}));
    }
}

TEST_F(CarStepTest, SteeringMovesAtMostItsRatePerCallAndIgnoresBrokenAngles)
{
    auto car = load();
    test_world::state(w.world).frame_time = 0.1f;
    const double most = 0.1 * 1.57 + 0.1;
    car->steer(0.5f);
    EXPECT_NEAR(car->steering(), most, 1e-6);
    car->steer(0.5f);
    EXPECT_NEAR(car->steering(), 0.5, 1e-6);  // 30 degrees is the most the profile allows
    car->steer(2.0f);
    EXPECT_NEAR(car->steering(), 0.5235988, 1e-6);
    car->steer(std::nanf(""));
    car->steer(INFINITY);
    EXPECT_NEAR(car->steering(), 0.5235988, 1e-6);
    car->steer(-1.0f);
    EXPECT_NEAR(car->steering(), 0.5235988 - most, 1e-6);
}

TEST_F(CarStepTest, ControlsTakeEffectThroughThePostUpdate)
{
    auto car = load();
    car->brake = 0.5f;
    car->handbrake = true;
    car->throttle = -1.0f;
    car->post_update();
    // Reverse gear engaged, front and back wheels asked to lock.
    EXPECT_LT(car->current_gear(), 0);
    run(*car, 64 * 4);
    EXPECT_TRUE(car->wheel_locked(0));
    EXPECT_TRUE(car->wheel_locked(1));
    car->brake = 0.0f;
    car->handbrake = false;
    car->throttle = 1.0f;
    car->post_update();
    EXPECT_GT(car->current_gear(), 0);
}

TEST_F(CarStepTest, AWheelReportsAWorldObjectOnlyWhenItsContactIsShallowerThanTheTerrain)
{
    const struct {
        float plate_top;  // the tyres sink about 13 into the terrain while resting
        int kind;
    } cases[] = {{-6.0f, 2}, {6.0f, 1}};
    for (const auto& c : cases) {
        auto car = load();
        run(*car, 64 * 5);
        CollisionGroup plate;
        plate.add_wheel_box(car_test::box_corners({-400, c.plate_top - 20, -400}, {400, c.plate_top, 400}), 1.0f, 400,
                            10, 400);
        plate.set_position({0, 0, 0});
        w.objects().colliders = {&plate};
        car->step(kStep, 0.0f);
        w.objects().colliders.clear();
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(state(*car).wheel_contact_kind[static_cast<std::size_t>(i)], c.kind) << c.plate_top << " " << i;
        }
    }
}

}  // namespace

