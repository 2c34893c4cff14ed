// A composed run: a spread of six ballistic shells, each exploding where it
// lands, fired over flat ground at three targets; the explosions' hits go
// through the real message router to the real rule book, flushed every frame.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "Source/GameWorld/GameWorld.h"
#include "Source/GameWorld/PlayFieldDescription.h"
#include "Source/GameWorld/RuleBook.h"
#include "Source/InGame/Core/MessageRouter.h"
#include "Source/InGame/Core/Target.h"
#include "Source/InGame/Object/weapons/ProjectileClasses.h"
#include "Source/InGame/Object/weapons/ProjectileManager.h"
#include "Source/Landscape/Landscape.h"
#include "Source/Landscape/ObjectManager.h"
#include "Source/Multiplayer/ConnectionManager.h"
#include "Source/Shell/context.h"
#include "engine/io/file_archive_locator.h"
#include "engine/io/zml_node.h"
#include "engine/scene/engine_context.h"
#include "platform/win32/crt.h"
#include "platform/win32/registry_store.h"
#include "tests/fakes/GameWorld/TestWorld.h"
#include "tests/fakes/Landscape/FakeObjectManager.h"
#include "tests/support/memory_data_store.h"
#include "tests/support/temp_folder.h"

namespace {

constexpr float kFrame = 1.0f / 64.0f;
constexpr float kRange = 400.0f;
constexpr float kDamageMax = 40.0f;
constexpr float kDamageMin = 10.0f;

// Where each shell came down, as a probe in the impact list records it.
std::vector<qrn::Vector3>& landings()
{
    static std::vector<qrn::Vector3> points;
    return points;
}

class Landing : public ProjectileClasses::ProjectileSubProducer {
public:
    using ProjectileSubProducer::ProjectileSubProducer;
    void produce(const ProjectileShot* shot, const ProjectileClasses::ShotContext*) override
    {
        landings().push_back(shot->position);
    }
};

class Standing : public Target {
public:
    Standing(GameWorld* world, const qrn::Vector3& at) : Target(1000.0f, world), where(at) {}
    qrn::Vector3 where;
    qrn::Vector3 still;
    qrn::Matrix matrix;
    const qrn::Vector3* position() const override { return &where; }
    const qrn::Matrix* transform() const override { return &matrix; }
    const qrn::Vector3* velocity() const override { return &still; }
    float speed() const override { return 0.0f; }
    float radius() const override { return 1.0f; }
    Clan* clan() const override { return nullptr; }
    bool is_hostile(Target*) const override { return true; }
};

TEST(Barrage, SixShellsExplodeWhereTheyLandAndTheRuleBookTakesTheSumOfTheirDamage)
{
    landings().clear();
    ProjectileClasses::register_sub_producer(
        "landing", [](ProjectileManager* m, const qrn::ZMLNode&) { return std::make_unique<Landing>(m); });
    qrn::EngineContext engine{""};
    corvane_test::TempFolder registry_folder;
    win32::RegistryStore registry{(registry_folder.path() / "registry").string()};
    Context context{registry};
    ConnectionManager connection;
    MessageRouter router;
    GameWorld world;
    qrn::FileArchiveLocator locator;
    Landscape landscape{locator, &world};
    ProjectileManager projectiles{&world};
    test_world::install_object_manager(world.playfield(), std::make_unique<ObjectManager>(&landscape));
    test_world::state(world.playfield()).landscape = &landscape;
    test_world::state(world.playfield()).projectile_manager = &projectiles;
    RuleBook rules{&world};
    win32::srand(17);

    qrn::Archive archive = corvane_test::fixed_archive(
        "game_projectiles.xml",
        "<w><projectile name=\"mortar\"><on_fire><spread multiplier=\"6\" min_angle=\"2\" max_angle=\"6\">"
        "<ballistic exit_velocity=\"1000\"><landscape_impact><landing/>"
        "<range_damage range=\"400\" damage_max=\"40\" damage_min=\"10\"/></landscape_impact></ballistic>"
        "</spread></on_fire></projectile></w>");
    projectiles.load(archive, false);

    Standing shooter(&world, {0, 50, 0});
    std::vector<std::unique_ptr<Standing>> targets;
    for (const qrn::Vector3& at : {qrn::Vector3{120, 0, 0}, qrn::Vector3{200, 0, 60}, qrn::Vector3{0, 0, -150}}) {
        targets.push_back(std::make_unique<Standing>(&world, at));
        fake(*world.playfield().object_manager()).radius_targets.push_back(targets.back()->handle());
    }

    ProjectileProducer* mortar = projectiles.create_producer("mortar", shooter.handle());
    ASSERT_NE(mortar, nullptr);
    const float r = 1.0f / std::sqrt(2.0f);
    const ProjectileShot shot{{0, 50, 0}, {r, r, 0}, {}, kNoObject};
    ASSERT_TRUE(mortar->fire(&shot, nullptr));
    EXPECT_EQ(projectiles.live_objects().size(), 6u);

    float now = 0.0f;
    for (int frame = 0; frame < 64 && !projectiles.live_objects().empty(); ++frame) {
        now += kFrame;
        test_world::state(world).game_time = now;
        test_world::state(world).frame_time = kFrame;
        projectiles.update();
        router.flush();
    }
    // Every shell landed, its trail faded, and the list is empty.
    for (int frame = 0; frame < 64 && !projectiles.live_objects().empty(); ++frame) {
        now += kFrame;
        test_world::state(world).game_time = now;
        projectiles.update();
        router.flush();
    }
    EXPECT_TRUE(projectiles.live_objects().empty());
    ASSERT_EQ(landings().size(), 6u);

    for (const auto& target : targets) {
        float expected = 0.0f;
        for (const qrn::Vector3& landing : landings()) {
            const float distance = (target->where - landing).length();
            if (distance < kRange) expected += kDamageMax + (kDamageMin - kDamageMax) * distance / kRange;
        }
        EXPECT_GT(expected, 0.0f);
        EXPECT_NEAR(1000.0f - target->health, expected, 0.01f * expected);
    }
    EXPECT_FLOAT_EQ(shooter.health, 1000.0f);

    projectiles.release_producer(mortar);
    projectiles.kill_all();
    ProjectileClasses::unregister_sub_producer("landing");
}

}  // namespace
