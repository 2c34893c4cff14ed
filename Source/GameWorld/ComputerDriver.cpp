#include "Source/GameWorld/ComputerDriver.h"

#include "Source/ai/AIController.h"

std::unique_ptr<TeamMember> make_computer_driver(const qrn::FileArchiveLocator& locator, Landscape* landscape,
                                                 const std::string& car_type, const std::string& name,
                                                 GameWorld* world, float health, float sight_range)
{
    return std::make_unique<AIController>(locator, landscape, car_type, name, world, health, sight_range);
}
