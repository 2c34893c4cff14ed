// The built map "sandpit" started and played by the real main loop: the
// application asks for the game, its world factory makes the real game world,
// which starts the map through the real map start and loader with the real
// terrain, objects, navigation, gravel, effects, projectiles, pickups, weapon
// pool, forts, drivers, router and radar, and the loop runs 120 frames on the
// Direct3D device over the recording back end (no graphics, so the sanitizer
// build checks this program for leaks). The car, the HUD and the computer
// drivers are fakes, as in the composed map start.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Source/GameWorld/GameWorld.h"
#include "Source/GameWorld/PlayFieldDescription.h"
#include "Source/InGame/Core/CarController.h"
#include "Source/InGame/Core/MessageRouter.h"
#include "Source/Multiplayer/ConnectionManager.h"
#include "Source/Shell/application.h"
#include "Source/Shell/clock.h"
#include "Source/Shell/context.h"
#include "Source/Shell/data_file_index.h"
#include "engine/D3DDriver/d3d_render_device.h"
#include "engine/scene/engine_context.h"
#include "engine/scene/rendering_environment.h"
#include "platform/d3d8/fake/fake_direct3d.h"
#include "platform/ui/message_box.h"
#include "platform/win32/debug_output.h"
#include "platform/win32/event_pump.h"
#include "platform/win32/performance_counter.h"
#include "platform/win32/registry_store.h"
#include "tests/support/temp_folder.h"

namespace {

constexpr int kFrames = 120;

// The game world with a hook after each of its frames.
class WatchedWorld final : public GameWorld {
public:
    void frame() override
    {
        GameWorld::frame();
        if (after_frame) after_frame(*this);
    }
    std::function<void(WatchedWorld&)> after_frame;
};

TEST(SandpitLoop, TheMainLoopStartsSandpitPlays120FramesAndLeavesNothingBehind)
{
    corvane_test::TempFolder folder;
    std::filesystem::copy(std::string(CORVANE_GAMEDATA_DIR) + "/data", folder.path() / "data",
                          std::filesystem::copy_options::recursive);
    // The mission script needs the real HUD; this one notes that init ran.
    folder.write("data/maps/sandpit/map.qsf",
                 "import ScriptDatabase;\n"
                 "init() { ScriptDatabase.set_value(\"probe\", \"init\", \"ran\"); }\n");
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(folder.path());

    std::vector<std::string> boxes;
    ui::testing::set_message_box_handler([&](const std::string& caption, const std::string& text, unsigned) {
        boxes.push_back(caption + ": " + text);
        return ui::IDOK;
    });
    std::string debug_output;
    win32::testing::set_debug_output_sink([&](std::string_view text) { debug_output.append(text); });
    win32::take_quit();
    {
        win32::RegistryStore registry{folder / "registry"};
        qrn::EngineContext engine{""};
        qrn::RenderingEnvironment environment;
        win32::testing::HeldPerformanceCounter counter{1000};
        std::int64_t frequency = 1;
        win32::QueryPerformanceFrequency(&frequency);
        Clock application_clock{Clock::Role::application};
        Clock interface_clock{Clock::Role::interface};
        DataFileIndex index("data");
        Context context(registry);

        auto back_end = std::make_shared<d3d8::fake::FakeBackEnd>();
        back_end->config = d3d8::fake::FakeConfig::standard();
        auto device = std::make_unique<qrn::D3DRenderDevice>(nullptr, "data\\d3d", [back_end](d3d8::UINT version) {
            return version == d3d8::D3D_SDK_VERSION ? d3d8::fake::create_direct3d(back_end) : nullptr;
        });
        device->go_windowed();

        int frames = 0;
        std::size_t cars = 0;
        float game_time = 0.0f;
        std::string init;
        bool receivers = false;
        {
            Application application;
            application.set_connection_manager(std::make_unique<ConnectionManager>());
            context.render_device = device.get();
            application.set_render_device(std::move(device));
            application.set_world_factories(nullptr, [&](const std::string& name) {
                auto world = std::make_unique<WatchedWorld>();
                world->map_name() = name;
                // Each frame moves the clock on by 1/60 s; the loop ends after 120.
                world->after_frame = [&](WatchedWorld& played) {
                    if (++frames == 1) init = context.settings().get_string("probe", "init");
                    back_end->clear_calls();
                    cars = played.playfield().cars().size();
                    receivers = !MessageRouter::instance()->receivers().empty();
                    game_time = played.game_time();
                    counter.advance(frequency / 60);
                    if (frames == kFrames) win32::post_quit(0);
                };
                return world;
            });
            application.request_game("sandpit");
            EXPECT_EQ(application.run(), 0);
            EXPECT_EQ(frames, kFrames);
            ASSERT_NE(GameWorld::instance(), nullptr);
            EXPECT_EQ(GameWorld::instance()->playfield().map_name(), "sandpit");
            context.render_device = nullptr;
        }
        EXPECT_NE(debug_output.find("PlayfieldDescription Done..\n"), std::string::npos) << debug_output;
        EXPECT_EQ(cars, 3u) << "the player's squad: the player and two wingmen";
        EXPECT_GT(game_time, 1.5f);
        EXPECT_TRUE(receivers) << "the play registers its receivers with the router";
        EXPECT_EQ(init, "ran") << "the map script's init ran";
        // The map's end leaves nothing behind.
        EXPECT_EQ(GameWorld::instance(), nullptr);
        EXPECT_EQ(debug_output.find("never released"), std::string::npos) << debug_output;
        EXPECT_EQ(debug_output.find("still registered"), std::string::npos) << debug_output;
        EXPECT_TRUE(boxes.empty()) << boxes.front();
    }
    win32::take_quit();
    win32::testing::set_debug_output_sink({});
    ui::testing::set_message_box_handler({});
    std::filesystem::current_path(previous);
}

}  // namespace
