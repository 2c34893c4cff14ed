#pragma once

#include <cstdint>
#include <string>

#include "Source/InGame/Core/CarController.h"
#include "Source/InGame/Core/ClassIds.h"
#include "Source/InGame/Core/TeamMember.h"
#include "Source/InGame/Object/Car/Car.h"
#include "engine/io/file_archive_locator.h"
#include "engine/math/matrix.h"
#include "tests/fakes/support/CallLog.h"
#include "tests/fakes/support/TestAccess.h"

// The link fake of CarController: it makes a car without a profile; the
// Target answers (position, transform, velocity, speed, radius) come from
// this state, which a test sets; update, update_radar and die are counted or
// recorded (die runs once), and so are set_weapons, place_at and set_target.
struct CarController::State {
    CallLog log;
    std::unique_ptr<Car> car;
    qrn::Vector3 position;
    qrn::Matrix transform;
    qrn::Vector3 velocity;
    float speed = 0.0f;
    float radius = 0.0f;
    int updates = 0;
    int radar_updates = 0;
    bool died = false;
    // The radar objects the driver answers; a test that wants them sets them
    // and keeps them alive as long as the driver (null by default).
    BlipRadarObject* blip = nullptr;
    DistanceMesureRadarObject* distance = nullptr;
    HealthBarRadarObject* health_bar = nullptr;
    InfoTextRadarObject* info_text = nullptr;
    ArrowRadarObject* arrow = nullptr;
};

namespace fake_driver {

inline CarController::State& state(CarController& driver) { return TestAccess::state(driver); }

// A locator for drivers built in tests; the fake reads nothing through it.
inline const qrn::FileArchiveLocator& locator()
{
    static const qrn::FileArchiveLocator shared;
    return shared;
}

}  // namespace fake_driver

// A concrete driver for tests: records the orders it gets and answers the
// ids of TeamMember and its bases only.
class FakeDriver : public TeamMember {
public:
    explicit FakeDriver(GameWorld* world, float health = 100.0f, std::uint32_t net_key = 0,
                        const std::string& name = "driver")
        : TeamMember(fake_driver::locator(), nullptr, "car", name, kLocal, world, health, nullptr, net_key)
    {
    }
    CallLog orders;
    void order(std::int32_t kind, std::int32_t argument, bool replace) override
    {
        orders.add("order", kind, argument, replace);
    }
};

// The stand-in for the computer driver: records order, set_formation_offset,
// snap_to_formation and set_attacker, and answers the computer driver's id.
class FakeAIDriver : public TeamMember {
public:
    explicit FakeAIDriver(GameWorld* world, float health = 100.0f, const std::string& name = "ai")
        : TeamMember(fake_driver::locator(), nullptr, "car", name, kAI, world, health, nullptr, 0)
    {
    }
    CallLog calls;
    bool is_a(std::uint32_t id) const override { return id == class_id::AIController || TeamMember::is_a(id); }
    void order(std::int32_t kind, std::int32_t argument, bool replace) override
    {
        calls.add("order", kind, argument, replace);
    }
    void set_formation_offset(float x, float y, float z) override { calls.add("set_formation_offset", x, y, z); }
    void snap_to_formation() override { calls.add("snap_to_formation"); }
    void set_attacker(ObjectHandle attacker) override { calls.add("set_attacker", attacker); }
};
