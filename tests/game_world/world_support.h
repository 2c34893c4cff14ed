#pragma once

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "Source/GameWorld/GameWorld.h"
#include "Source/GameWorld/PlayFieldDescription.h"
#include "Source/InGame/Core/ClassIds.h"
#include "Source/Multiplayer/ConnectionManager.h"
#include "Source/Shell/clock.h"
#include "engine/scene/camera.h"
#include "engine/scene/rendering_environment.h"
#include "platform/win32/performance_counter.h"
#include "tests/fakes/Car/FakeCarController.h"
#include "tests/fakes/GameWorld/FakeMapStart.h"

namespace game_world_test {

// The local player's driver as the loop knows it: by its class id.
class LocalDriver : public FakeDriver {
public:
    using FakeDriver::FakeDriver;
    bool is_a(std::uint32_t id) const override { return id == class_id::InteractiveController || FakeDriver::is_a(id); }
};

// The globals a game world runs among: both clocks over a held counter (a
// test moves them with pass), the rendering environment with a scene camera,
// and the offline connection manager. The world is the real one; its map is
// whatever the test's filler puts into the play field at enter.
struct WorldFixture : ::testing::Test {
    win32::testing::HeldPerformanceCounter counter{1000};
    Clock application_clock{Clock::Role::application};
    Clock interface_clock{Clock::Role::interface};
    qrn::RenderingEnvironment environment;
    qrn::Camera scene_camera;
    ConnectionManager connection;
    std::unique_ptr<GameWorld> world;

    WorldFixture()
    {
        environment.camera = &scene_camera;
        fake_map_start::log().clear();
        fake_map_start::set_filler(nullptr);
        world = std::make_unique<GameWorld>();
    }
    ~WorldFixture() override
    {
        world.reset();
        fake_map_start::set_filler(nullptr);
    }

    static std::int64_t counts(double seconds)
    {
        std::int64_t frequency = 1;
        win32::QueryPerformanceFrequency(&frequency);
        return static_cast<std::int64_t>(std::llround(seconds * static_cast<double>(frequency)));
    }
    // One main-loop pass of the clocks: both advance by seconds.
    void pass(double seconds)
    {
        counter.advance(counts(seconds));
        application_clock.update();
        interface_clock.update();
    }
    PlayFieldDescription& playfield() { return world->playfield(); }
    PlayFieldDescription::State& field() { return fake_map_start::state(playfield()); }

    template <class Driver = FakeDriver, class... Args>
    Driver* add_driver(Args&&... args)
    {
        auto driver = std::make_unique<Driver>(world.get(), std::forward<Args>(args)...);
        Driver* raw = driver.get();
        playfield().add_car(std::move(driver));
        return raw;
    }
};

}  // namespace game_world_test
