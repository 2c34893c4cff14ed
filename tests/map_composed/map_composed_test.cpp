// A whole map start on the built map "sandpit": the real game world, loop,
// map start and loader with the real terrain, objects, navigation, gravel,
// effects, projectiles, weapon pool, forts, drivers, router and radar, on a
// recording device with the sandpit's data copied into a temporary game
// folder. The cars. profiles and the HUD's files are not part of the built
// data yet, so the car, the HUD and the shock wave (its texture) are their fakes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "Source/GameWorld/GameWorld.h"
#include "Source/GameWorld/PlayFieldDescription.h"
#include "Source/InGame/Core/CarController.h"
#include "Source/InGame/Core/ClassIds.h"
#include "Source/InGame/Core/MessageRouter.h"
#include "Source/Landscape/Landscape.h"
#include "Source/Landscape/ObjectManager.h"
#include "Source/Landscape/ObjectManagerState.h"
#include "Source/ai/WaypointPaths.h"
#include "Source/Multiplayer/ConnectionManager.h"
#include "Source/Shell/clock.h"
#include "Source/Shell/context.h"
#include "Source/Shell/data_file_index.h"
#include "engine/scene/engine_context.h"
#include "engine/scene/rendering_environment.h"
#include "platform/ui/message_box.h"
#include "platform/win32/debug_output.h"
#include "platform/win32/performance_counter.h"
#include "platform/win32/registry_store.h"
#include "tests/fakes/Car/FakeCar.h"
#include "tests/fakes/Multiplayer/FakeConnectionManager.h"
#include "tests/fakes/support/TestAccess.h"
#include "tests/render/recording_device.h"
#include "tests/support/temp_folder.h"

namespace {

class SandpitStart : public ::testing::Test {
protected:
    SandpitStart()
    {
        std::filesystem::copy(std::string(CORVANE_GAMEDATA_DIR) + "/data", folder.path() / "data",
                              std::filesystem::copy_options::recursive);
        folder.write("data/maps/sandpit/map.qsf",
                     "import ScriptDatabase;\n"
                     "init() { ScriptDatabase.set_value(\"probe\", \"init\", \"ran\"); }\n");
        std::filesystem::current_path(folder.path());
        index = std::make_unique<DataFileIndex>("data");
        context = std::make_unique<Context>(registry);
        context->render_device = &device;
        ui::testing::set_message_box_handler([this](const std::string& caption, const std::string& text, unsigned) {
            boxes.push_back(caption + ": " + text);
            return ui::IDOK;
        });
        win32::testing::set_debug_output_sink([this](std::string_view text) { debug_output.append(text); });
    }
    ~SandpitStart() override
    {
        win32::testing::set_debug_output_sink({});
        ui::testing::set_message_box_handler({});
        context.reset();
        index.reset();
        std::filesystem::current_path(previous);
    }

    corvane_test::TempFolder folder;
    std::filesystem::path previous = std::filesystem::current_path();
    win32::RegistryStore registry{folder / "registry"};
    qrn::EngineContext engine{""};
    qrn::RenderingEnvironment environment;
    qrn::testing::RecordingDevice device;
    win32::testing::HeldPerformanceCounter counter{1000};
    Clock application_clock{Clock::Role::application};
    Clock interface_clock{Clock::Role::interface};
    ConnectionManager connection;
    MessageRouter router;
    std::unique_ptr<DataFileIndex> index;
    std::unique_ptr<Context> context;
    std::vector<std::string> boxes;
    std::string debug_output;
};

TEST_F(SandpitStart, StartsRuns120FramesAndLeavesNothingBehind)
{
    std::int64_t frequency = 1;
    win32::QueryPerformanceFrequency(&frequency);
    {
        GameWorld world;
        world.map_name() = "sandpit";
        world.enter();

        EXPECT_TRUE(debug_output.ends_with("PlayfieldDescription Done..\n")) << debug_output;
        PlayFieldDescription& playfield = world.playfield();
        // The player's squad of the in-game profile: the player and two wingmen.
        ASSERT_EQ(playfield.cars().size(), 3u);
        EXPECT_TRUE(playfield.cars().front()->is_a(class_id::InteractiveController));
        EXPECT_EQ(context->settings().get_string("probe", "init"), "ran");
        ASSERT_NE(playfield.landscape(), nullptr);
        EXPECT_EQ(playfield.landscape()->world_size().first, 32250.0f);
        // The player's car stands at the spawn position of the map.
        const NamedNode* spawn = playfield.object_manager()->find_named_node("SPAWN_PLAYER");
        ASSERT_NE(spawn, nullptr);
        const qrn::Vector3 placed = fake_car::state(*playfield.cars().front()->car()).position;
        EXPECT_EQ(placed.x, spawn->position.x);
        EXPECT_EQ(placed.z, spawn->position.z);

        for (int frame = 0; frame < 120; ++frame) {
            counter.advance(frequency / 60);
            application_clock.update();
            interface_clock.update();
            world.frame();
            router.flush();
        }
        EXPECT_GT(world.game_time(), 1.5f);
        EXPECT_FALSE(router.receivers().empty());
    }
    EXPECT_TRUE(router.receivers().empty());
    EXPECT_TRUE(boxes.empty()) << boxes.front();
    // Everything the map made was given back before its manager went.
    EXPECT_EQ(debug_output.find("never released"), std::string::npos) << debug_output;
    EXPECT_EQ(debug_output.find("still registered"), std::string::npos) << debug_output;
}

// The level objects of the built map as the map start loads them: the named
// spawn positions, path a, the avoid volumes, the two forts of the bikers, the
// mortar, the turning beacon and the static rocks and shrubs, and with the
// settings' gravel of 100 the whole gravel of the map's gravel file.
TEST_F(SandpitStart, TheMapStartLoadsEveryLevelObjectOfTheBuiltMap)
{
    GameWorld world;
    world.map_name() = "sandpit";
    world.enter();
    PlayFieldDescription& playfield = world.playfield();
    ASSERT_NE(playfield.object_manager(), nullptr);
    ObjectManager& objects = *playfield.object_manager();
    const ObjectManager::State& state = TestAccess::state(objects);

    // The level model is authored z up: world (x, height, z) = (x, z, -y).
    for (const auto& [name, x, z] : {std::tuple{"SPAWN_PLAYER", 16000.0f, -24000.0f},
                                      std::tuple{"SPAWN_RAIDERS", 22000.0f, -5000.0f}}) {
        const NamedNode* node = objects.find_named_node(name);
        ASSERT_NE(node, nullptr) << name;
        EXPECT_NEAR(node->position.x, x, 0.5f) << name;
        EXPECT_NEAR(node->position.z, z, 0.5f) << name;
    }
    // The player's car takes its heading from the spawn's x row: north along
    // the track (world +z), with the nitro pickup on that line a short drive
    // ahead, where a player who drives straight on takes it.
    const NamedNode* spawn = objects.find_named_node("SPAWN_PLAYER");
    ASSERT_NE(spawn, nullptr);
    const qrn::Vector3 heading = spawn->orientation.row(0);
    EXPECT_NEAR(heading.x, 0.0f, 1e-4f);
    EXPECT_NEAR(heading.y, 0.0f, 1e-4f);
    EXPECT_NEAR(heading.z, 1.0f, 1e-4f);
    const auto nitro = std::find_if(objects.pickup_places().begin(), objects.pickup_places().end(),
                                    [](const PickupPlace& place) { return place.text.find("\"nitro\"") != std::string::npos; });
    ASSERT_NE(nitro, objects.pickup_places().end());
    const float ahead = nitro->position.z - spawn->position.z, aside = nitro->position.x - spawn->position.x;
    EXPECT_GE(ahead, 1000.0f);
    EXPECT_LE(ahead, 2500.0f);
    EXPECT_LE(std::abs(aside), 200.0f);
    ASSERT_NE(objects.waypoint_paths(), nullptr);
    EXPECT_EQ(objects.waypoint_paths()->waypoint_count(0), 6);
    EXPECT_TRUE(const_cast<WaypointPaths*>(objects.waypoint_paths())->check_complete());
    EXPECT_EQ(state.avoid_objects.size(), 2u);

    ASSERT_EQ(objects.fort_places().size(), 2u);
    std::set<std::string> fort_files;
    for (const FortPlace& place : objects.fort_places()) {
        EXPECT_EQ(place.clan, "bikers") << place.file;
        fort_files.insert(place.file);
    }
    EXPECT_EQ(fort_files, (std::set<std::string>{"fort_gate.quorin", "watchtower.quorin"}));
    ASSERT_EQ(objects.projectile_places().size(), 1u);
    const ProjectilePlace& mortar = objects.projectile_places().front();
    EXPECT_EQ(mortar.projectile, "fort_boom");
    EXPECT_NEAR(mortar.direction.y, -1.0f, 1e-4f) << "the mortar points down";

    ASSERT_EQ(state.animated_objects.size(), 1u);
    EXPECT_EQ(state.animated_objects[0].length, 4.0f) << "the beacon turns once in four seconds";
    // The map's five static instances, and the gate fort's wall.
    std::multiset<std::string> statics;
    for (const CollisionInstance& instance : state.instances) statics.insert(instance.model->name);
    EXPECT_EQ(statics, (std::multiset<std::string>{"rock_a", "rock_a", "rock_a", "shrub", "shrub", "wall_a"}));

    ASSERT_NE(playfield.landscape(), nullptr);
    const auto& gravel = playfield.landscape()->gravel();
    const auto with_companion = std::count_if(gravel.begin(), gravel.end(),
                                              [](const Landscape::GravelEntry& entry) { return entry.companion; });
    EXPECT_EQ(with_companion, 40);
    EXPECT_EQ(gravel.size() - std::size_t(with_companion), 6u);
    EXPECT_TRUE(boxes.empty()) << boxes.front();
}

// A crater burnt into the terrain as the weapons make one (the block "boom0",
// centred, merged, heights as displacements) changes the ground of a
// single-player game; while a session runs every program must keep the same
// ground, so the heights stay as they were.
TEST_F(SandpitStart, ACraterLowersTheGroundOnlyOutsideASession)
{
    GameWorld world;
    world.map_name() = "sandpit";
    world.enter();
    ASSERT_NE(world.playfield().landscape(), nullptr);
    Landscape& terrain = *world.playfield().landscape();
    // The top of the west hill (sample 30, 40), where the ground can sink, and
    // two points within the crater block there (21 samples of 250 units).
    const float x = 7500.0f, z = -10000.0f;
    const std::pair<float, float> points[] = {{x, z}, {x + 1000.0f, z}, {x, z - 1000.0f}};
    const auto heights = [&] {
        std::vector<float> out;
        for (const auto& [px, pz] : points) out.push_back(terrain.height_at(px, pz));
        return out;
    };

    // The sessions first: a crater outside one changes the ground for good.
    const struct {
        const char* what;
        std::uint32_t session;
        bool lowers;
    } cases[] = {
        {"hosting a session", ConnectionManager::kHosting, false},
        {"joined to a session", ConnectionManager::kConnected, false},
        {"single player", ConnectionManager::kIdle, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fake(connection).state = c.session;
        const std::vector<float> before = heights();
        EXPECT_EQ(terrain.stamp_block("boom0", x, z, true, false, false, true), -1);
        fake(connection).state = ConnectionManager::kIdle;
        const std::vector<float> after = heights();
        for (std::size_t i = 0; i < before.size(); ++i) {
            if (c.lowers)
                EXPECT_LT(after[i], before[i]) << "point " << i;
            else
                EXPECT_EQ(after[i], before[i]) << "point " << i;
        }
    }
    EXPECT_TRUE(boxes.empty()) << boxes.front();
}

}  // namespace
