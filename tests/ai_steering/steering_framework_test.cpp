#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include "Source/InGame/Object/Car/Car.h"
#include "Source/ai/AIProfile.h"
#include "Source/ai/SteeringSet.h"
#include "tests/ai_steering/steering_harness.h"

namespace {

using steering_test::Driver;
using steering_test::kDegree;
using steering_test::Scene;

// A thread that adds a fixed force at every step and records its steps and stops.
class ConstantForce : public CooperativeThread {
public:
    ConstantForce(SteeringSet& set, qrn::Vector3 force, std::vector<std::string>* journal = nullptr,
                  std::string name = "")
        : set_(&set), force_(force), journal_(journal), name_(std::move(name))
    {
    }
    void step() override
    {
        set_->force().add(force_);
        if (journal_ != nullptr) journal_->push_back("step " + name_);
    }
    bool finished() const override { return done; }
    bool precedes(const CooperativeThread&) const override { return false; }
    void stop() override
    {
        if (journal_ != nullptr) journal_->push_back("stop " + name_);
    }
    std::uint32_t type_id() const override { return 0x12345678; }
    bool done = false;

private:
    SteeringSet* set_;
    qrn::Vector3 force_;
    std::vector<std::string>* journal_;
    std::string name_;
};

// A car whose per-wheel contact values a test sets.
class SlidingCar : public Car {
public:
    using Car::Car;
    void set_contact(int wheel_index, double value) { wheel(wheel_index).slip_speed = value; }
};

struct CombinerCase {
    const char* name;
    float skill;
    float steering;   // the combiner's steering before the step
    float throttle;   // the combiner's throttle before the step
    bool reversing;   // the combiner's choice before the step
    float angle;      // of the force from the car's forward axis toward its side axis, degrees
    float length;     // of the force; 0: no behaviour active
    double contact;   // the wheels' contact value
    // Expected after the step.
    float steering_after;
    float car_throttle;
    float car_brake;     // the car's brake (it was 0.25 before the step)
    bool car_handbrake;  // the car's handbrake (it was clear before the step)
    bool reversing_after;
    float steering_rate;
};

// The steering limit of a standing car is 0.45.
const CombinerCase kCombinerCases[] = {
    {"no active behaviour: steering decays by 10 %, throttle 0, full brake, handbrake", 0.5f, 0.3f, 0.5f, false, 0,
     0, -1, 0.27f, 0.0f, 1.0f, true, false, 0.0545f},
    {"a force of 500: steering decays, throttle 0, brake and handbrake kept", 0.5f, 0.3f, 0.5f, false, 0, 500, -1,
     0.27f, 0.0f, 0.25f, false, false, 0.0545f},
    {"a force straight behind: reverse at the skill's throttle cap, steering target 0", 0.5f, 0.0f, 0.0f, false, 180,
     5000, -1, 0.0f, -0.65f, 0.0f, false, true, 0.0545f},
    {"100 degrees while reversing: keeps reversing, full lock toward the force's side", 1.0f, 0.0f, 0.0f, true, 100,
     5000, -1, 0.104f, -1.0f, 0.0f, false, true, 0.104f},
    {"100 degrees driving forward: stays forward", 1.0f, 0.0f, 0.0f, false, 100, 5000, -1, -0.104f, 0.6f, 0.0f, false,
     false, 0.104f},
    {"80 degrees while reversing: drives forward again, steering against the side", 1.0f, 0.0f, 0.0f, true, 80, 5000,
     -1, -0.104f, 0.6f, 0.0f, false, false, 0.104f},
    {"driving_skill 0: steering rate 0.005 and throttle cap 0.3", 0.0f, 0.0f, 0.0f, false, 45, 5000, -1, -0.005f,
     0.3f, 0.0f, false, false, 0.005f},
    {"driving_skill 1: steering rate 0.104 and throttle cap 1.0", 1.0f, 0.0f, 0.9f, false, 45, 5000, -1, -0.104f, 1.0f,
     0.0f, false, false, 0.104f},
    {"a steering target within the rate is taken at once", 1.0f, -0.05f, 0.0f, false, 3, 5000, -1, -0.0523f, 0.6f,
     0.0f, false, false, 0.104f},
    {"a wheel contact value of 170 keeps the throttle", 1.0f, 0.0f, 0.0f, false, 0, 5000, 170.0, 0.0f, 0.6f, 0.0f,
     false, false, 0.104f},
    {"a wheel contact value above 170 eases the throttle off", 1.0f, 0.0f, 0.0f, false, 0, 5000, 171.0, 0.0f, 0.0f,
     0.0f, false, false, 0.104f},
};

class CombinerTest : public ::testing::TestWithParam<CombinerCase> {};

TEST_P(CombinerTest, TurnsTheForceIntoSteeringThrottleBrakeAndHandbrake)
{
    const CombinerCase& c = GetParam();
    Scene scene;
    Driver& d = scene.add_driver({5000, 0, -5000}, 0.0f);
    d.owner->profile_.driving_skill = c.skill;
    auto sliding = std::make_unique<SlidingCar>(&scene.world());
    sliding->set_contact(1, c.contact);
    sliding->set_contact(2, -1.0);
    fake_driver::state(*d.driver).car = std::move(sliding);
    steering_test::place(*d.driver, {5000, 0, -5000}, 0.0f);
    Car& car = *d.driver->car();
    car.brake = 0.25f;
    car.handbrake = false;

    AISteering::ExecuteSteering& combiner = d.steering->execute();
    combiner.steering = c.steering;
    combiner.throttle = c.throttle;
    combiner.reversing = c.reversing;
    const qrn::Matrix& m = car.transform();
    const qrn::Vector3 force = (m.row(0) * std::cos(c.angle * kDegree) + m.row(1) * std::sin(c.angle * kDegree)) * c.length;
    ConstantForce constant(*d.steering, force);
    if (c.length > 0) d.steering->active().add(&constant);

    d.steering->update();

    EXPECT_NEAR(combiner.steering, c.steering_after, 1e-4f);
    EXPECT_NEAR(car.throttle, c.car_throttle, 1e-5f);
    EXPECT_FLOAT_EQ(car.brake, c.car_brake);
    EXPECT_EQ(car.handbrake, c.car_handbrake);
    EXPECT_EQ(combiner.reversing, c.reversing_after);
    EXPECT_NEAR(combiner.steering_rate, c.steering_rate, 1e-6f);
}

INSTANTIATE_TEST_SUITE_P(Cases, CombinerTest, ::testing::ValuesIn(kCombinerCases),
                         [](const auto& info) { return "case" + std::to_string(info.index); });

TEST(Combiner, AFasterCarThanTheForceAsksForBrakesHarderTheFasterItIs)
{
    // The wanted speed is the force's forward part (at least 500).
    struct Row {
        float speed;
        float force_ahead;
        bool handbrake_before;
        float brake_before;
        float throttle;
        bool handbrake;
        float brake;
    };
    const Row rows[] = {{1000.0f, 5000.0f, true, 1.0f, 1.1f, false, 0.0f},
                        {2400.0f, 1200.0f, false, 0.0f, -0.1f, false, 0.0f},
                        {3600.0f, 1200.0f, false, 0.0f, -0.1f, true, 0.0f},
                        {6300.0f, 1200.0f, false, 0.0f, -0.1f, true, 1.0f},
                        {400.0f, 100.0f, false, 0.0f, 1.1f, false, 0.0f}};
    for (const Row& row : rows) {
        Scene scene;
        Driver& d = scene.add_driver({5000, 0, -5000}, 0.0f);
        Car& car = *d.driver->car();
        car.handbrake = row.handbrake_before;
        car.brake = row.brake_before;
        fake_car::state(car).speed = row.speed;
        AISteering::ExecuteSteering& combiner = d.steering->execute();
        combiner.throttle = 0.5f;
        combiner.throttle_increase = combiner.throttle_decrease = 0.6f;
        EXPECT_FLOAT_EQ(combiner.throttle_for({row.force_ahead, 0, 0}), row.throttle) << row.speed;
        EXPECT_EQ(car.handbrake, row.handbrake) << row.speed;
        EXPECT_FLOAT_EQ(car.brake, row.brake) << row.speed;
    }
}

TEST(Combiner, AnUpsideDownCarGetsNoThrottle)
{
    Scene scene;
    Driver& d = scene.add_driver({5000, 0, -5000}, 0.0f);
    qrn::Matrix flipped = steering_test::pose({5000, 0, -5000}, 0.0f);
    flipped.set_row(1, {0, 0, 1});
    flipped.set_row(2, {0, -1, 0});
    fake_car::state(*d.driver->car()).transform = flipped;
    ConstantForce ahead(*d.steering, {5000, 0, 0});
    d.steering->active().add(&ahead);
    d.steering->update();
    EXPECT_EQ(d.driver->car()->throttle, 0.0f);
}

TEST(AIProfile, ReadsTheElevenValuesOfItsBlockAndStoresTheDaredevilsCaution)
{
    ScriptDatabase settings;
    const char* keys[] = {"driving_skill",        "trigger_reaction_skill", "agression",
                          "trigger_ignore_ammo",  "ignore_enemy_weapons",   "daredevil",
                          "combat_radius",        "avoid_radius",           "waypoint_radius",
                          "respect_for_black_distance", "respect_for_black_speedmul"};
    float value = 0.05f;
    for (const char* key : keys) {
        settings.setValue("Racer", key, value);
        value += 0.05f;
    }
    settings.setValue("Other", "driving_skill", 0.9f);
    const AIProfile p(settings, "Racer");
    EXPECT_EQ(p.name, "Racer");
    const float read[] = {p.driving_skill,   p.trigger_reaction_skill, p.agression,       p.trigger_ignore_ammo,
                          p.ignore_enemy_weapons, p.daredevil,          p.combat_radius,   p.avoid_radius,
                          p.waypoint_radius, p.respect_for_black_distance, p.respect_for_black_speedmul};
    value = 0.05f;
    for (std::size_t i = 0; i < std::size(read); ++i) {
        const float expected = std::string(keys[i]) == "daredevil" ? 1.0f - value : value;
        EXPECT_FLOAT_EQ(read[i], expected) << keys[i];
        value += 0.05f;
    }
}

TEST(AIProfile, ClampsTheDaredevilValueAndReadsAMissingBlockAsZero)
{
    struct Row {
        float daredevil;
        float stored;
    };
    for (const Row row : {Row{1.5f, 0.0f}, Row{-0.2f, 1.0f}, Row{0.25f, 0.75f}}) {
        ScriptDatabase settings;
        settings.setValue("Racer", "daredevil", row.daredevil);
        EXPECT_FLOAT_EQ(AIProfile(settings, "Racer").daredevil, row.stored) << row.daredevil;
    }
    ScriptDatabase empty;
    const AIProfile missing(empty, "Nobody");
    EXPECT_EQ(missing.driving_skill, 0.0f);
    EXPECT_EQ(missing.waypoint_radius, 0.0f);
    EXPECT_EQ(missing.daredevil, 1.0f);
}

TEST(SteeringForce, DropsShortAndNotFiniteContributionsAndSumsTheRest)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Row {
        qrn::Vector3 add;
        bool kept;
    };
    const Row rows[] = {{{300, 0, 0}, false}, {{300, 1, 0}, true},   {{0, 0, -300}, false}, {{0, 0, -301}, true},
                        {{nan, 0, 0}, false}, {{1000, inf, 0}, false}, {{0, 0, -inf}, false}};
    for (const Row& row : rows) {
        Scene scene;
        SteeringSet& set = *scene.add_driver({5000, 0, -5000}, 0.0f).steering;
        set.force().add({1000, 0, 0});
        set.force().add(row.add);
        const qrn::Vector3 expected = row.kept ? qrn::Vector3{1000, 0, 0} + row.add : qrn::Vector3{1000, 0, 0};
        EXPECT_EQ(set.force().sum(), expected) << row.add.x << " " << row.add.y << " " << row.add.z;
    }
}

TEST(SteeringSet, StartsIdleWithAWaypointRadiusFallbackFromTheCarsSize)
{
    struct Row {
        float radius;
        float fallback;
    };
    for (const Row row : {Row{200.0f, 1500.0f}, Row{1000.0f, 2000.0f}}) {
        Scene scene;
        const SteeringSet& set = *scene.add_driver({5000, 0, -5000}, 0.0f, row.radius).steering;
        EXPECT_FLOAT_EQ(set.waypoint_radius_fallback(), row.fallback);
        EXPECT_FALSE(set.force_search() || set.track_mode() || set.path_mode());
        EXPECT_EQ(set.track_index(), 0);
        EXPECT_EQ(set.last_search_time(), 0.0f);
        EXPECT_TRUE(set.path().empty());
    }
}

TEST(CooperativeThreadSet, MembersRunInAddressOrderWithoutDuplicatesAndFinishedOnesLeaveWithoutStepping)
{
    Scene scene;
    SteeringSet& set = *scene.add_driver({5000, 0, -5000}, 0.0f).steering;
    std::vector<std::string> journal;
    // Threads in one array lie in ascending address order a, b, c.
    std::vector<ConstantForce> threads;
    threads.reserve(3);
    for (const char* name : {"a", "b", "c"}) threads.emplace_back(set, qrn::Vector3{}, &journal, name);
    ConstantForce &a = threads[0], &b = threads[1], &c = threads[2];
    CooperativeThreadSet& active = set.active();
    EXPECT_TRUE(active.add(&c));
    EXPECT_TRUE(active.add(&a));
    EXPECT_FALSE(active.add(&c));
    EXPECT_FALSE(active.add(nullptr));
    EXPECT_TRUE(active.add(&b));
    ASSERT_EQ(active.size(), 3);
    EXPECT_EQ(active.at(0), &a);
    EXPECT_EQ(active.at(2), &c);

    b.done = true;
    active.run();
    EXPECT_EQ(journal, (std::vector<std::string>{"step a", "stop b", "step c"}));
    EXPECT_FALSE(active.contains(&b));
    journal.clear();
    EXPECT_TRUE(active.remove(&c));
    EXPECT_FALSE(active.remove(&c));
    EXPECT_TRUE(active.add(&c));
    active.clear();
    EXPECT_EQ(journal, (std::vector<std::string>{"stop c", "stop a", "stop c"}));
    EXPECT_TRUE(active.empty());

    // Full at nine.
    std::vector<std::unique_ptr<ConstantForce>> many;
    for (int i = 0; i < CooperativeThreadSet::kCapacity + 1; ++i) {
        many.push_back(std::make_unique<ConstantForce>(set, qrn::Vector3{}));
        EXPECT_EQ(active.add(many.back().get()), i < CooperativeThreadSet::kCapacity) << i;
    }
}

TEST(CooperativeThreadSet, TheBehavioursRunInTheirSteeringSetOrderWhateverOrderTheyWereAddedIn)
{
    Scene scene;
    SteeringSet& set = *scene.add_driver({5000, 0, -5000}, 0.0f).steering;
    CooperativeThread* const in_set_order[] = {&set.separation(),   &set.alignment(),        &set.attack_position(),
                                               &set.fire_at_will(), &set.avoid_threat(),     &set.pursuit(),
                                               &set.formation_arrival(), &set.path_following(), &set.avoid_steep()};
    for (int i = 8; i >= 0; --i) ASSERT_TRUE(set.active().add(in_set_order[i]));
    for (int i = 0; i < 9; ++i) EXPECT_EQ(set.active().at(i), in_set_order[i]) << i;
}

TEST(SteeringSet, EachClassAnswersItsOwnTypeIdAndItsBases)
{
    Scene scene;
    SteeringSet& set = *scene.add_driver({5000, 0, -5000}, 0.0f).steering;
    struct Row {
        const CooperativeThread* thread;
        std::uint32_t id;
    };
    const Row rows[] = {{&set.separation(), 0x3e10797a},      {&set.alignment(), 0x0d8a0526},
                        {&set.attack_position(), 0x0f8a4658}, {&set.fire_at_will(), 0x0f6fb258},
                        {&set.avoid_threat(), 0x509f5f3a},    {&set.pursuit(), 0x598f2657},
                        {&set.formation_arrival(), 0x09f2480d}, {&set.path_following(), 0x4adf5e35},
                        {&set.avoid_steep(), 0x24b2586f}};
    for (const Row& row : rows) {
        EXPECT_EQ(row.thread->type_id(), row.id);
        EXPECT_TRUE(row.thread->is_a(row.id));
        EXPECT_TRUE(row.thread->is_a(0x6a7a61f0));
        EXPECT_TRUE(row.thread->is_a(0x15012170));
        EXPECT_FALSE(row.thread->is_a(0x674b5202));
        EXPECT_FALSE(row.thread->finished());
        EXPECT_FALSE(row.thread->precedes(set.separation()));
        for (const Row& other : rows) {
            if (other.id != row.id) {
                EXPECT_FALSE(row.thread->is_a(other.id));
            }
        }
    }
    EXPECT_EQ(set.execute().type_id(), 0x674b5202u);
    EXPECT_TRUE(set.execute().is_a(0x674b5202));
    EXPECT_FALSE(set.execute().is_a(0x15012170));
}

}  // namespace
