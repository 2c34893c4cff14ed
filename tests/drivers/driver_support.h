#pragma once

// Drivers over the car test world: real cars from a drivable profile, the
// fake HUD with the fake radar, the recording router, the fake game camera,
// and a map script that records its area calls.

#include <memory>
#include <string>

#include "Source/InGame/Core/CarController.h"
#include "Source/InGame/Core/MessageRouter.h"
#include "Source/InGame/Object/Car/CarControllerState.h"
#include "Source/InGame/Object/Car/InteractiveController.h"
#include "Source/InGame/Object/Car/NetworkController.h"
#include "Source/InGame/Object/Car/AimTarget.h"
#include "Source/GameWorld/GameCamera.h"
#include "Source/InGame/Interface/HUD.h"
#include "tests/car/car_support.h"
#include "tests/fakes/GameWorld/FakeGameCamera.h"
#include "tests/fakes/InGame/FakeMessageRouter.h"
#include "tests/fakes/Interface/FakeInterface.h"
#include "tests/fakes/Interface/FakeRadar.h"

namespace driver_test {

inline CarController::State& state(CarController& driver) { return TestAccess::state(driver); }

class DriverWorld : public car_test::CarWorld {
public:
    DriverWorld()
    {
        add_profile("buggy", car_test::drivable_profile());
        auto& field = test_world::state(world.playfield());
        field.hud = &hud;
        field.game_camera = &camera;
    }
    ~DriverWorld() { test_world::state(world.playfield()).cars.clear(); }

    void at(float seconds) { test_world::state(world).game_time = seconds; }
    Radar::State& radar() { return fake_interface::state(*hud.radar()); }
    MessageRouter::State& sent() { return fake(router); }
    Clan* clan(const std::string& name) { return world.playfield().clan_by_name(name); }

    std::unique_ptr<CarController> driver(const std::string& name = "joe", const std::string& car = "buggy")
    {
        return std::make_unique<CarController>(locator, &landscape, car, name, CarController::kAI, &world, 100.0f,
                                               nullptr, 7);
    }

    MessageRouter router;
    HUD hud{nullptr, &world};
    GameCamera camera{&world};
};

// Puts the car at p keeping its velocity.
inline void put(CarController& driver, const qrn::Vector3& p) { driver.car()->move_to(p, false, false); }

}  // namespace driver_test
