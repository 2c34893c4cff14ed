// A whole map start on the built map "sandpit": the real game world, loop,
// map start and loader with the real terrain, objects, navigation, gravel,
// effects, projectiles, weapon pool, forts, drivers, router and radar, on a
// recording device with the sandpit's data copied into a temporary game
// folder. The cars' profiles and the HUD's files are not part of the built
// data yet, so the car, the HUD and the shock wave (its texture) are their fakes.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "Source/GameWorld/GameWorld.h"
#include "Source/GameWorld/PlayFieldDescription.h"
#include "Source/InGame/Core/CarController.h"
#include "Source/InGame/Core/ClassIds.h"
#include "Source/InGame/Core/MessageRouter.h"
#include "Source/Landscape/Landscape.h"
#include "Source/Landscape/ObjectManager.h"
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
}

}  // namespace
