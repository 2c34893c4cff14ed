#pragma once

#include <string>

#include "Source/GameWorld/ComputerDriver.h"
#include "Source/InGame/Core/ClassIds.h"
#include "Source/InGame/Core/TeamMember.h"
#include "tests/fakes/support/CallLog.h"

// The stand-in for the computer driver that spawning makes: a TeamMember of
// the AI kind over whichever CarController the test links, answering the
// computer driver's class id; it records its orders, formation offsets and
// snaps, and keeps the sight range it was made with.
class StandInComputerDriver final : public TeamMember {
public:
    StandInComputerDriver(const qrn::FileArchiveLocator& locator, Landscape* landscape, const std::string& car_type,
                          const std::string& name, GameWorld* world, float health, float sight)
        : TeamMember(locator, landscape, car_type, name, kAI, world, health, nullptr, 0), sight_range(sight)
    {
    }
    bool is_a(std::uint32_t id) const override { return id == class_id::AIController || TeamMember::is_a(id); }
    void order(std::int32_t kind, std::int32_t argument, bool replace) override
    {
        calls.add("order", kind, argument, replace);
    }
    void set_formation_offset(float x, float y, float z) override
    {
        offset_x = x;
        offset_z = z;
        calls.add("set_formation_offset", x, y, z);
    }
    void snap_to_formation() override { calls.add("snap_to_formation"); }

    float sight_range;
    float offset_x = 0.0f;
    float offset_z = 0.0f;
    CallLog calls;
};
