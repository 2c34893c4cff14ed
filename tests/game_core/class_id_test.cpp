#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>

#include "Source/InGame/Core/CarController.h"
#include "Source/InGame/Core/TeamMember.h"
#include "tests/fakes/Car/FakeCarController.h"
#include "tests/game_core/game_support.h"

namespace {

class FakeInteractive : public StandIn<FakeDriver, class_id::InteractiveController> {
public:
    using StandIn::StandIn;
};
class FakeNetwork : public StandIn<FakeDriver, class_id::NetworkController> {
public:
    using StandIn::StandIn;
};
using FakeAimTarget = StandIn<PlainTarget, class_id::AimTarget>;
using FakeFortCannon = StandIn<PlainTarget, class_id::FortCannon>;
using FakeFortHitBox = StandIn<PlainTarget, class_id::FortHitBox>;

// A car driver before TeamMember: answers CarController and its bases.
class BareDriver : public CarController {
public:
    explicit BareDriver(GameWorld* world)
        : CarController(fake_driver::locator(), nullptr, "car", "bare", kLocal, world, 50.0f, nullptr, 0)
    {
    }
};

const std::uint32_t kAllIds[] = {class_id::Damageble,
                                 class_id::Target,
                                 class_id::CarController,
                                 class_id::TeamMember,
                                 class_id::InteractiveController,
                                 class_id::AIController,
                                 class_id::NetworkController,
                                 class_id::AimTarget,
                                 class_id::FortCannon,
                                 class_id::FortHitBox,
                                 class_id::Fort,
                                 class_id::World,
                                 class_id::GameWorld,
                                 0u};

struct Family {
    const char* name;
    std::function<std::unique_ptr<qrn::RTTI>(GameWorld*)> make;
    std::set<std::uint32_t> answers;
};

class TargetFamilyIds : public ::testing::TestWithParam<Family> {};

TEST_P(TargetFamilyIds, AnswerTheirOwnIdAndTheirBasesOnly)
{
    LoadedMap map;
    const std::unique_ptr<qrn::RTTI> object = GetParam().make(&map.world);
    for (std::uint32_t id : kAllIds)
        EXPECT_EQ(object->is_a(id), GetParam().answers.contains(id))
            << GetParam().name << " asked 0x" << std::hex << id;
}

const std::set<std::uint32_t> kDriverIds = {class_id::TeamMember, class_id::CarController, class_id::Target,
                                            class_id::Damageble};

INSTANTIATE_TEST_SUITE_P(
    Table, TargetFamilyIds,
    ::testing::Values(
        Family{"Damageble", [](GameWorld*) { return std::make_unique<Damageble>(1.0f, 1.0f); }, {class_id::Damageble}},
        Family{"Target",
               [](GameWorld* w) { return std::make_unique<PlainTarget>(w); },
               {class_id::Target, class_id::Damageble}},
        Family{"CarController",
               [](GameWorld* w) { return std::make_unique<BareDriver>(w); },
               {class_id::CarController, class_id::Target, class_id::Damageble}},
        Family{"TeamMember", [](GameWorld* w) { return std::make_unique<FakeDriver>(w); }, kDriverIds},
        Family{"InteractiveController",
               [](GameWorld* w) { return std::make_unique<FakeInteractive>(w); },
               {class_id::InteractiveController, class_id::TeamMember, class_id::CarController, class_id::Target,
                class_id::Damageble}},
        Family{"AIController",
               [](GameWorld* w) { return std::make_unique<FakeAIDriver>(w); },
               {class_id::AIController, class_id::TeamMember, class_id::CarController, class_id::Target,
                class_id::Damageble}},
        Family{"NetworkController",
               [](GameWorld* w) { return std::make_unique<FakeNetwork>(w); },
               {class_id::NetworkController, class_id::TeamMember, class_id::CarController, class_id::Target,
                class_id::Damageble}},
        Family{"AimTarget",
               [](GameWorld* w) { return std::make_unique<FakeAimTarget>(w); },
               {class_id::AimTarget, class_id::Target, class_id::Damageble}},
        Family{"FortCannon",
               [](GameWorld* w) { return std::make_unique<FakeFortCannon>(w); },
               {class_id::FortCannon, class_id::Target, class_id::Damageble}},
        Family{"FortHitBox",
               [](GameWorld* w) { return std::make_unique<FakeFortHitBox>(w); },
               {class_id::FortHitBox, class_id::Target, class_id::Damageble}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WorldIds, TheGameWorldAnswersItsOwnIdAndTheWorldsAndReportsItsOwnTypeId)
{
    GameWorld world;
    EXPECT_TRUE(world.is_a(class_id::GameWorld));
    EXPECT_TRUE(world.is_a(class_id::World));
    EXPECT_FALSE(world.is_a(class_id::Target));
    EXPECT_EQ(world.type_id(), class_id::GameWorld);
    World plain;
    EXPECT_TRUE(plain.is_a(class_id::World));
    EXPECT_FALSE(plain.is_a(class_id::GameWorld));
    EXPECT_EQ(plain.type_id(), class_id::World);
}

}  // namespace
