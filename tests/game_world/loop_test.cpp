#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Source/GameWorld/GameCamera.h"
#include "Source/GameWorld/GameLoop.h"
#include "Source/Landscape/Landscape.h"
#include "tests/fakes/Car/FakeCar.h"
#include "tests/fakes/GameWorld/FakeGameCamera.h"
#include "tests/fakes/Landscape/FakeLandscape.h"
#include "tests/fakes/Landscape/FakeObjectManager.h"
#include "tests/fakes/effects/FakeEffects.h"
#include "tests/fakes/weapons/FakeArms.h"
#include "tests/game_world/world_support.h"

namespace {

using game_world_test::LocalDriver;
using game_world_test::WorldFixture;

constexpr float kStep = 1.0f / 64.0f;

// A world whose map has a terrain (x 0..10000, z -10000..0, height 0 unless a
// test shapes it) and an object manager; the world has entered.
struct LoopTest : WorldFixture {
    qrn::FileArchiveLocator locator;
    Landscape* landscape = nullptr;
    ObjectManager* objects = nullptr;

    LoopTest()
    {
        fake_map_start::set_filler(
            [this](PlayFieldDescription&, PlayFieldDescription::State& state, const std::string&) {
                state.landscape = std::make_unique<Landscape>(locator, world.get());
                state.object_manager = std::make_unique<ObjectManager>(state.landscape.get());
                landscape = state.landscape.get();
                objects = state.object_manager.get();
            });
        world->enter();
    }

    fake_landscape::Terrain& terrain() { return fake_landscape::terrain(*landscape); }
    GameCamera::State& camera() { return fake(*playfield().game_camera()); }
    // One main-loop pass: the clocks advance by seconds, then the world's frame.
    void frame(double seconds)
    {
        pass(seconds);
        world->frame();
    }
    std::vector<std::string> object_calls() const { return fake(*objects).log.names(); }
};

TEST_F(LoopTest, FixedStepsFollowTheGameClock)
{
    struct Case {
        std::vector<double> deltas;  // the frames, in order
        int steps_in_last;
        float camera_time_of_last;
    };
    const Case cases[] = {
        {{0.5}, 8, 8 * kStep},                                     // at most 8 steps, the rest dropped
        {{0.02, 0.005}, 0, 0.0f},                                  // the steps ran ahead of the game clock
        {{0.02, 0.02}, 1, kStep},                                  // 0.04 after 2 steps to 0.03125
        {{1.0 / 64.0}, 1, kStep},    {{0.5, 0.03}, 3, 3 * kStep},  // catch-up left it one step behind: 0.484375
        {{0.5, 0.01}, 2, 2 * kStep},
    };
    for (const Case& c : cases) {
        world.reset();
        world = std::make_unique<GameWorld>();
        world->enter();
        FakeDriver* driver = add_driver();
        Car::State& car = fake_car::state(*driver->car());
        int steps_before = 0;
        for (double delta : c.deltas) {
            steps_before = car.steps;
            camera().log.clear();
            frame(delta);
        }
        EXPECT_EQ(car.steps - steps_before, c.steps_in_last) << c.deltas.size() << " " << c.deltas.back();
        const auto updates = camera().log.named("update");
        ASSERT_EQ(updates.size(), 1u);
        EXPECT_FLOAT_EQ(std::stof(updates[0].args[0]), c.camera_time_of_last) << c.deltas.back();
        // Drivers are updated once per frame, stepped or not.
        EXPECT_EQ(fake_driver::state(*driver).updates, static_cast<int>(c.deltas.size()));
    }
}

TEST_F(LoopTest, AHalfSecondFrameRunsEightStepsAndLeavesTheSimulationOneStepBehind)
{
    FakeDriver* driver = add_driver();
    std::vector<std::pair<float, float>> steps;
    fake_car::state(*driver->car()).on_step = [&](float dt, float remaining) { steps.emplace_back(dt, remaining); };
    frame(0.5);
    ASSERT_EQ(steps.size(), 8u);
    const float t = world->game_time();
    for (std::size_t i = 0; i < steps.size(); ++i) {
        EXPECT_EQ(steps[i].first, kStep);
        EXPECT_FLOAT_EQ(steps[i].second, t - static_cast<float>(i) * kStep) << i;
    }
    // The effects, projectiles and pickups are updated once per frame.
    EXPECT_EQ(fake_arms::state(*playfield().projectile_manager()).log.count("update"), 1u);
    EXPECT_EQ(fake_arms::state(*playfield().pickup_manager()).log.count("update"), 1u);
}

TEST_F(LoopTest, EachStepRunsObjectsThenCarsThenCollisions)
{
    FakeDriver* first = add_driver();
    FakeDriver* second = add_driver();
    std::vector<std::string> seen;
    auto record = [&](const char* name) {
        return [&seen, this, name](float, float) {
            const auto calls = object_calls();
            seen.push_back(std::string(name) + " after " + (calls.empty() ? "nothing" : calls.back()));
        };
    };
    fake_car::state(*first->car()).on_step = record("first");
    fake_car::state(*second->car()).on_step = record("second");
    fake(*objects).log.clear();
    frame(2 * kStep);
    EXPECT_EQ(seen, (std::vector<std::string>{"first after step_objects", "second after step_objects",
                                              "first after step_objects", "second after step_objects"}));
    std::vector<std::string> steps;
    for (const std::string& name : object_calls())
        if (name == "step_objects" || name == "resolve_collisions") steps.push_back(name);
    EXPECT_EQ(steps,
              (std::vector<std::string>{"step_objects", "resolve_collisions", "step_objects", "resolve_collisions"}));
}

// Keeps what it saw at its own deletion.
class WatchedDriver : public FakeDriver {
public:
    struct Seen {
        bool deleted = false;
        bool died = false;
        bool camera_cleared = false;
    };
    WatchedDriver(GameWorld* world, Seen& seen) : FakeDriver(world, 0.0f), seen_(seen) {}
    ~WatchedDriver() override
    {
        seen_.deleted = true;
        seen_.died = fake_driver::state(*this).died;
        seen_.camera_cleared = GameWorld::instance()->playfield().game_camera()->car() != this;
    }

private:
    Seen& seen_;
};

TEST_F(LoopTest, ADeadDriverIsRemovedAfterItsTimer)
{
    struct Case {
        bool call_die;
        bool followed;
    };
    for (const Case c : {Case{true, true}, Case{false, false}}) {
        WatchedDriver::Seen seen;
        auto* driver = add_driver<WatchedDriver>(seen);
        driver->dead = true;
        driver->removal_timer = 2.5f;
        driver->call_die = c.call_die;
        if (c.followed) playfield().game_camera()->set_car(driver);
        for (int i = 0; i < 3; ++i) frame(1.0);  // 1.5, 0.5, then held at 0
        ASSERT_FALSE(seen.deleted);
        EXPECT_EQ(driver->removal_timer, 0.0f);
        EXPECT_EQ(fake_driver::state(*driver).radar_updates, 3);
        EXPECT_EQ(fake_driver::state(*driver).updates, 0);
        frame(1.0);
        EXPECT_TRUE(seen.deleted);
        EXPECT_EQ(seen.died, c.call_die);
        EXPECT_TRUE(seen.camera_cleared);
        EXPECT_TRUE(playfield().cars().empty());
    }
}

TEST_F(LoopTest, ConsecutiveDueDriversAreAllRemovedInOneFrame)
{
    WatchedDriver::Seen first, second, third;
    FakeDriver* before = add_driver();
    for (auto* seen : {&first, &second}) add_driver<WatchedDriver>(*seen)->dead = true;
    FakeDriver* between = add_driver();
    add_driver<WatchedDriver>(third)->dead = true;
    FakeDriver* waiting = add_driver(0.0f);  // not dead yet: left alone
    frame(0.1);
    EXPECT_TRUE(first.deleted && second.deleted && third.deleted);
    EXPECT_EQ(playfield().cars(), (std::vector<CarController*>{before, between, waiting}));
    EXPECT_EQ(fake_driver::state(*between).updates, 1);
    EXPECT_EQ(fake_driver::state(*waiting).updates, 0);
}

TEST_F(LoopTest, CarsFarBelowTheTerrainArePutAboveIt)
{
    terrain().height = [](float, float) { return 100.0f; };
    struct Case {
        bool local;
        float y;
        bool moved;
    };
    for (const Case c : {Case{false, -500.0f, true}, Case{true, -500.0f, true}, Case{false, -399.0f, false}}) {
        FakeDriver* driver = c.local ? add_driver<LocalDriver>() : add_driver();
        Car::State& car = fake_car::state(*driver->car());
        car.position = {200.0f, c.y, -200.0f};
        frame(kStep);
        const auto moves = car.log.named("move_to");
        if (!c.moved) {
            EXPECT_TRUE(moves.empty()) << c.y;
            continue;
        }
        ASSERT_EQ(moves.size(), 1u) << c.local;
        EXPECT_EQ(moves[0].args, (std::vector<std::string>{"(200, 600, -200)", "false", "true"}));
    }
}

TEST_F(LoopTest, ALocalCarOffTheTerrainGoesBackToItsSafePosition)
{
    struct Case {
        qrn::Vector3 first;   // where the car is in the first frame
        qrn::Vector3 second;  // where it is in the second
        const char* move;     // the second frame's move, or "" for none
    };
    const Case cases[] = {
        // On the terrain, then far off it: back to where it was.
        {{100.0f, 5.0f, -100.0f}, {20000.0f, 9.0f, -100.0f}, "(100, 5, -100)"},
        // Just off the edge: the nearest ring point, at the car's own height.
        {{-100.0f, 7.0f, -100.0f}, {20000.0f, 9.0f, -100.0f}, "(12, 7, -100)"},
        // Never on the terrain nor near it: it stays where it is.
        {{20000.0f, 5.0f, -100.0f}, {20000.0f, 9.0f, -100.0f}, ""},
    };
    for (const Case& c : cases) {
        // A non-local car off the terrain is never moved back.
        FakeDriver* other = add_driver();
        fake_car::state(*other->car()).position = {30000.0f, 0.0f, 0.0f};
        LocalDriver* local = add_driver<LocalDriver>();
        Car::State& car = fake_car::state(*local->car());
        car.position = c.first;
        frame(kStep);
        car.log.clear();
        car.position = c.second;
        frame(kStep);
        const auto moves = car.log.named("move_to");
        if (std::string(c.move).empty()) {
            EXPECT_TRUE(moves.empty());
        } else {
            ASSERT_EQ(moves.size(), 1u) << c.move;
            EXPECT_EQ(moves[0].args, (std::vector<std::string>{c.move, "true", "false"}));
        }
        EXPECT_TRUE(fake_car::state(*other->car()).log.named("move_to").empty());
        playfield().delete_car(other);
        playfield().delete_car(local);
    }
}

TEST_F(LoopTest, PausingCirclesAFollowCameraAndStopsTheClock)
{
    GameLoop loop(world.get());
    const std::pair<std::int32_t, bool> cases[] = {{GameCamera::kFollow, true}, {GameCamera::kFlight, false}};
    for (const auto& [mode, circles] : cases) {
        camera().mode = mode;
        camera().log.clear();
        loop.set_paused(true);
        EXPECT_TRUE(loop.paused());
        EXPECT_TRUE(application_clock.paused());
        if (circles) {
            EXPECT_EQ(camera().mode, GameCamera::kCirculate);
            EXPECT_EQ(camera().log.named("set_circulation_speed").at(0).args[0], "0.5");
        } else {
            EXPECT_EQ(camera().mode, mode);
        }
        loop.set_paused(true);  // again: nothing more
        loop.set_paused(false);
        EXPECT_FALSE(loop.paused());
        EXPECT_FALSE(application_clock.paused());
        EXPECT_EQ(camera().mode, mode);
    }
    // Leaving a paused game lets the clock run again.
    {
        GameLoop paused(world.get());
        paused.set_paused(true);
        ASSERT_TRUE(application_clock.paused());
    }
    EXPECT_FALSE(application_clock.paused());
}

TEST_F(LoopTest, APausedGameStepsNothingButTheCirclingCamera)
{
    FakeDriver* driver = add_driver();
    camera().mode = GameCamera::kFollow;
    GameLoop loop(world.get());
    loop.set_paused(true);
    camera().log.clear();
    pass(0.5);
    loop.step();
    EXPECT_EQ(fake_car::state(*driver->car()).steps, 0);
    EXPECT_EQ(fake_driver::state(*driver).updates, 0);
    const auto updates = camera().log.named("update");
    ASSERT_EQ(updates.size(), 1u);
    EXPECT_EQ(updates[0].args[0], "0.5");  // the interface clock's delta
    EXPECT_EQ(fake(*objects).log.count("update_animations"), 1u);
    EXPECT_EQ(fake(*objects).log.count("step_objects"), 0u);
}

}  // namespace
