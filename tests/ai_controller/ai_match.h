#pragma once

#include <cmath>
#include <memory>
#include <string>

#include "Source/GameWorld/GameWorld.h"
#include "Source/GameWorld/Team.h"
#include "Source/InGame/Object/Car/Car.h"
#include "Source/Landscape/Landscape.h"
#include "Source/Landscape/ObjectManager.h"
#include "Source/ai/AIController.h"
#include "Source/ai/AIStrategy.h"
#include "Source/ai/SteeringSet.h"
#include "tests/fakes/Car/FakeCar.h"
#include "tests/fakes/Car/FakeCarController.h"
#include "tests/fakes/GameWorld/TestWorld.h"
#include "tests/fakes/Landscape/FakeLandscape.h"
#include "tests/fakes/Landscape/FakeObjectManager.h"

// A match for the computer drivers: the test world with a fake object manager
// and a flat fake landscape, the real teams of the play field, and computer
// drivers over fake cars that the test places by hand.
namespace ai_test {

// The world matrix of a car facing heading (radians from +x toward +z).
inline qrn::Matrix pose(const qrn::Vector3& at, float heading)
{
    qrn::Matrix m;
    const float c = std::cos(heading);
    const float s = std::sin(heading);
    m.set_row(0, {c, 0.0f, s});
    m.set_row(1, {s, 0.0f, -c});
    m.set_row(2, {0.0f, 1.0f, 0.0f});
    m.set_translation(at);
    return m;
}

// Puts a driver on the fake car at `at`, facing heading.
inline void place(CarController& driver, const qrn::Vector3& at, float heading = 0.0f)
{
    const qrn::Matrix m = pose(at, heading);
    CarController::State& s = fake_driver::state(driver);
    s.position = at;
    s.transform = m;
    Car::State& c = fake_car::state(*driver.car());
    c.position = at;
    c.transform = m;
}

class Match {
public:
    Match()
    {
        test_world::install_object_manager(world.playfield(), std::make_unique<ObjectManager>(nullptr));
        test_world::state(world.playfield()).landscape = &landscape;
    }

    ObjectManager::State& objects() { return fake(*world.playfield().object_manager()); }
    Team& team(int index = 0) { return *world.playfield().team(index); }
    Clan* clan(int index) { return test_world::state(world.playfield()).clans.at(static_cast<std::size_t>(index)).get(); }
    void set_time(float t) { test_world::state(world).game_time = t; }
    float time() { return world.game_time(); }

    // A computer driver of clan 0 at `at`, in group `group` of team 0 (group
    // -1: no team at all); the play field owns it.
    AIController& add_ai(const qrn::Vector3& at, int group = 0, float sight = 50000.0f, float health = 100.0f,
                         const std::string& name = "ai")
    {
        auto driver = std::make_unique<AIController>(locator, &landscape, "car", name, &world, health,
                                                     sight);
        AIController* raw = driver.get();
        fake_driver::state(*raw).radius = 200.0f;
        raw->set_clan(clan(0));
        place(*raw, at);
        if (group >= 0) team().join(raw, group);
        world.playfield().add_car(std::move(driver));
        return *raw;
    }
    // A plain driver of clan `clan_index` at `at` (clan 0 is the computer drivers' own).
    FakeDriver& add_car(const qrn::Vector3& at, int clan_index = 1, float health = 100.0f)
    {
        auto driver = std::make_unique<FakeDriver>(&world, health);
        FakeDriver* raw = driver.get();
        fake_driver::state(*raw).radius = 200.0f;
        raw->set_clan(clan(clan_index));
        place(*raw, at);
        world.playfield().add_car(std::move(driver));
        return *raw;
    }

    GameWorld world;  // owns the drivers, which leave their teams when it deletes them
    qrn::FileArchiveLocator locator;
    Landscape landscape{locator, nullptr};
};

}  // namespace ai_test
