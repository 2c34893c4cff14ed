#include "Source/InGame/Core/TeamMember.h"

#include "Source/GameWorld/Team.h"
#include "Source/InGame/Core/ClassIds.h"

TeamMember::TeamMember(const qrn::FileArchiveLocator& locator, Landscape* landscape, const std::string& car_name,
                       const std::string& driver_name, std::int32_t kind, GameWorld* world, float health,
                       net::netIoInterface* net_interface, std::uint32_t net_key)
    : CarController(locator, landscape, car_name, driver_name, kind, world, health, net_interface, net_key)
{
}

TeamMember::~TeamMember()
{
    if (team_ != nullptr) team_->leave(this);
}

bool TeamMember::is_a(std::uint32_t id) const { return id == class_id::TeamMember || CarController::is_a(id); }
