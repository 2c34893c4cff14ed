#pragma once

#include <memory>
#include <string>

namespace qrn {
class FileArchiveLocator;
}
class GameWorld;
class Landscape;
class TeamMember;

// Makes the computer driver of a spawned group member: its car of car_type,
// named name, with health and the sight range (already scaled). The driver
// constructor's failures (an unknown car type) pass through.
std::unique_ptr<TeamMember> make_computer_driver(const qrn::FileArchiveLocator& locator, Landscape* landscape,
                                                 const std::string& car_type, const std::string& name,
                                                 GameWorld* world, float health, float sight_range);
