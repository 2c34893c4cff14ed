#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Source/GameWorld/GameCamera.h"
#include "Source/GameWorld/GameWorld.h"
#include "Source/InGame/Core/DisplayList.h"
#include "Source/Multiplayer/ConnectionManager.h"
#include "Source/Shell/clock.h"
#include "Source/Shell/text_console.h"
#include "engine/scene/camera.h"
#include "engine/scene/engine_context.h"
#include "engine/scene/rendering_environment.h"
#include "engine/text/text.h"
#include "platform/win32/performance_counter.h"
#include "tests/context/context_support.h"
#include "tests/fakes/GameWorld/FakeGameCamera.h"
#include "tests/fakes/GameWorld/FakeMapStart.h"
#include "tests/fakes/Multiplayer/FakeConnectionManager.h"
#include "tests/fakes/Shell/TestApplication.h"
#include "tests/render/recording_device.h"

namespace {

// Records the frame's device calls in one list.
class FrameDevice : public qrn::testing::RecordingDevice {
public:
    std::vector<std::string> calls;
    std::vector<std::array<float, 4>> viewports;

    void set_viewport(float x, float y, float width, float height) override
    {
        calls.push_back("viewport");
        viewports.push_back({x, y, width, height});
    }
    void begin_scene() override { calls.push_back("begin"); }
    void clear(std::uint32_t flags) override { calls.push_back("clear " + std::to_string(flags)); }
    void end_scene() override { calls.push_back("end"); }
    bool present(std::uint32_t) override
    {
        calls.push_back("present");
        return true;
    }
};

// An interface item that notes its passes in the device's list.
class RecordingItem : public Displayable {
public:
    explicit RecordingItem(FrameDevice& device) : device_(device) {}
    bool wants_update() override { return true; }
    bool wants_render() override { return true; }
    void update() override { device_.calls.push_back("item update"); }
    void render(qrn::RenderDevice&) override { device_.calls.push_back("item render"); }

private:
    FrameDevice& device_;
};

// The working folder for a test's scope (the settings store reads and writes
// "Data\Profiles" below it).
class WorkingFolder {
public:
    explicit WorkingFolder(const std::filesystem::path& path) : previous_(std::filesystem::current_path())
    {
        std::filesystem::create_directories(path / "Data" / "Profiles");
        std::filesystem::current_path(path);
    }
    ~WorkingFolder() { std::filesystem::current_path(previous_); }

private:
    std::filesystem::path previous_;
};

// The real world in a context with settings, key actions over fake devices,
// a recording render device, both clocks and the offline connection manager.
struct WorldTest : context_test::ContextFixture, ::testing::Test {
    WorkingFolder working{folder.path()};
    Application application;
    Clock application_clock{Clock::Role::application};
    Clock interface_clock{Clock::Role::interface};
    qrn::RenderingEnvironment environment;
    qrn::Camera scene_camera;
    ConnectionManager connection;
    qrn::EngineContext engine{""};
    FrameDevice device;
    std::unique_ptr<GameWorld> world;

    WorldTest()
    {
        start();  // devices, hub and key actions
        environment.camera = &scene_camera;
        context->render_device = &device;
        fake_map_start::set_filler(nullptr);
        world = std::make_unique<GameWorld>();
        world->map_name() = "ridge";
    }
    ~WorldTest() override
    {
        world.reset();
        context->render_device = nullptr;
    }

    GameCamera::State& camera() { return fake(*world->playfield().game_camera()); }
    // A pass of the hub and both clocks, seconds after the last.
    void tick(double seconds = 0.01)
    {
        pass(seconds);
        application_clock.update();
        interface_clock.update();
    }
    void press_and_release(dinput8::BYTE key)
    {
        set_key("Keys", key, true);
        tick();
        set_key("Keys", key, false);
        tick();
    }
};

TEST_F(WorldTest, EnterStartsTheMapAndTheClockInsideOneScene)
{
    EXPECT_FALSE(test_application::typing_lock());
    fake_map_start::log().clear();
    tick(0.5);
    world->frame();
    EXPECT_EQ(world->game_time(), 0.0f);  // the clock was not started yet
    device.calls.clear();
    world->enter();
    EXPECT_EQ(fake_map_start::log().named("start").at(0).args[0], "ridge");
    EXPECT_EQ(device.calls, (std::vector<std::string>{"begin", "clear 3", "end"}));
    ASSERT_NE(world->display_list(), nullptr);
    tick(0.25);
    world->frame();
    EXPECT_FLOAT_EQ(world->game_time(), 0.25f);
    EXPECT_FLOAT_EQ(world->frame_time(), 0.25f);
    world->leave();
    EXPECT_EQ(world->display_list(), nullptr);
}

TEST_F(WorldTest, MouseSpeedSetsTheLookSpeedOnlyFromAWholeNumber)
{
    struct Case {
        const char* kind;
        std::int32_t integer;
        const char* expected;  // the look speed given, or "" for none
    };
    const Case cases[] = {{"integer", 0, "5"}, {"integer", 100, "100"}, {"integer", 50, "22.3607"},
                          {"float", 100, ""},  {"string", 100, ""},     {"missing", 0, ""}};
    for (const Case& c : cases) {
        world.reset();
        ScriptDatabase& settings = context->settings();
        settings.clear();
        settings.set_profile("Settings");
        const std::string kind = c.kind;
        if (kind == "integer") settings.setValue("controls", "mouse_speed", c.integer);
        if (kind == "float") settings.setValue("controls", "mouse_speed", static_cast<float>(c.integer));
        if (kind == "string") settings.setValue("controls", "mouse_speed", "100");
        settings.setValue("graphics", "landscape", 50);
        settings.setValue("graphics", "jacket", 0);
        settings.setValue("graphics", "shadow", 2);
        settings.setValue("graphics", "effect_level", 3);
        world = std::make_unique<GameWorld>();
        world->enter();
        const auto speeds = camera().log.named("set_look_speed");
        if (std::string(c.expected).empty()) {
            EXPECT_TRUE(speeds.empty()) << c.kind;
        } else {
            ASSERT_EQ(speeds.size(), 1u) << c.kind << " " << c.integer;
            EXPECT_EQ(speeds[0].args[0], c.expected);
        }
        EXPECT_FLOAT_EQ(context->landscape, 0.5f);
        EXPECT_FALSE(context->jacket);
        EXPECT_TRUE(context->shadow);
        EXPECT_FALSE(context->motiontrail);  // missing reads as 0
        EXPECT_EQ(context->effect_level, 3);
    }
}

TEST_F(WorldTest, OfflineTheScriptsGetTheInGameProfileAndASessionKeepsTheSettings)
{
    const std::pair<std::uint32_t, const char*> cases[] = {{ConnectionManager::kIdle, "InGame"},
                                                           {ConnectionManager::kConnected, "Settings"},
                                                           {ConnectionManager::kHosting, "Settings"}};
    for (const auto& [state, profile] : cases) {
        world.reset();
        fake(connection).state = state;
        world = std::make_unique<GameWorld>();
        world->enter();
        EXPECT_EQ(context->settings().profile(), profile) << state;
        world.reset();
        fake(connection).state = ConnectionManager::kIdle;
    }
}

TEST_F(WorldTest, CinemaNarrowsTheSceneToTheScreensAspect)
{
    world->enter();
    context->set_aspect_width(1.25f);
    struct Case {
        bool cinema;
        std::array<float, 4> scene;
    };
    for (const Case& c : {Case{true, {0.1f, 0.0f, 0.8f, 1.0f}}, Case{false, {0.0f, 0.0f, 1.0f, 1.0f}}}) {
        world->set_cinema_requested(c.cinema);
        device.viewports.clear();
        tick();
        world->frame();
        EXPECT_EQ(world->cinema_active(), c.cinema);
        ASSERT_FALSE(device.viewports.empty());
        EXPECT_EQ(device.viewports.front(), (std::array<float, 4>{0.0f, 0.0f, 1.0f, 1.0f}));
        const auto& scene = device.viewports.back();
        for (int i = 0; i < 4; ++i) EXPECT_NEAR(scene[i], c.scene[i], 1e-6f) << c.cinema << " " << i;
        EXPECT_EQ(device.viewports.size(), c.cinema ? 2u : 1u);
    }
}

TEST_F(WorldTest, TheDisplayListIsDrawnAfterADepthClear)
{
    world->enter();
    RecordingItem item(device);
    world->display_list()->add(&item);
    device.calls.clear();
    tick();
    world->frame();
    // Scene, then the sky's depth clear inside the loop's render, then the interface.
    EXPECT_EQ(device.calls,
              (std::vector<std::string>{"viewport", "clear 3", "viewport", "begin", "end", "clear 2", "begin", "end",
                                        "clear 2", "begin", "item update", "item render", "end", "present"}));
}

TEST_F(WorldTest, ThePauseKeyPausesOnlyOffline)
{
    world->enter();
    camera().mode = GameCamera::kFollow;
    press_and_release(dinput8::DIK_P);
    world->frame();
    EXPECT_TRUE(application_clock.paused());
    EXPECT_EQ(camera().mode, GameCamera::kCirculate);
    press_and_release(dinput8::DIK_P);
    world->frame();
    EXPECT_FALSE(application_clock.paused());
    EXPECT_EQ(camera().mode, GameCamera::kFollow);

    fake(connection).state = ConnectionManager::kConnected;
    press_and_release(dinput8::DIK_P);
    world->frame();
    EXPECT_FALSE(application_clock.paused());
    fake(connection).state = ConnectionManager::kIdle;
}

TEST_F(WorldTest, LeavingAPausedGameResumesTheClock)
{
    world->enter();
    press_and_release(dinput8::DIK_P);
    world->frame();
    ASSERT_TRUE(application_clock.paused());
    world.reset();
    EXPECT_FALSE(application_clock.paused());
}

TEST_F(WorldTest, AMapThatCannotStartFailsTheEnter)
{
    fake_map_start::set_filler([](PlayFieldDescription&, PlayFieldDescription::State&, const std::string& name) {
        throw std::runtime_error("Could not start map " + name);
    });
    try {
        world->enter();
        ADD_FAILURE() << "enter did not throw";
    } catch (const std::runtime_error& error) {
        EXPECT_EQ(std::string(error.what()), "Could not start map ridge");
    }
    fake_map_start::set_filler(nullptr);
    EXPECT_NO_THROW(world.reset());
}

TEST_F(WorldTest, TheWorldRegistersWithTheConnectionManagerAndTheScriptObjects)
{
    EXPECT_EQ(connection._gameWorld, world.get());
    EXPECT_EQ(GameWorld::instance(), world.get());
    world.reset();
    EXPECT_EQ(connection._gameWorld, nullptr);
    EXPECT_EQ(GameWorld::instance(), nullptr);
}

TEST_F(WorldTest, TheMessageConsoleDropsEachLineFiftySecondsAfterItWasAdded)
{
    world->enter();
    TextConsole& console = world->message_console();
    console.print_text("first");
    // Seconds after the previous frame, then the lines left after this frame.
    struct Case {
        double seconds;
        std::vector<std::string> lines;
        const char* add_after;  // a line added once this frame is drawn, or null
    };
    const Case cases[] = {{1.0, {"first"}, nullptr},
                          {48.5, {"first"}, "second"},  // 49.5 s after "first"
                          {1.0, {"second"}, nullptr},   // 50.5 s after "first", 1 s after "second"
                          {48.8, {"second"}, nullptr},  // 49.8 s after "second"
                          {0.4, {}, nullptr}};
    double elapsed = 0.0;
    for (const Case& c : cases) {
        elapsed += c.seconds;
        tick(c.seconds);
        world->frame();
        std::vector<std::string> lines;
        for (std::size_t i = 0; i < console.line_count(); ++i) lines.push_back(console.line(i).text);
        EXPECT_EQ(lines, c.lines) << elapsed << " s";
        if (c.add_after != nullptr) console.print_text(c.add_after);
    }
}

// Both clocks, the offline connection manager and the rendering environment
// only when has_environment is set.
void destroy_world(bool has_environment)
{
    win32::testing::HeldPerformanceCounter counter{1000};
    Clock application_clock{Clock::Role::application};
    Clock interface_clock{Clock::Role::interface};
    ConnectionManager connection;
    std::optional<qrn::RenderingEnvironment> environment;
    if (has_environment) environment.emplace();
    auto world = std::make_unique<GameWorld>();
    if (environment) environment->fog_enabled = true;
    world.reset();
    EXPECT_EQ(GameWorld::instance(), nullptr);
    if (environment) EXPECT_FALSE(environment->fog_enabled);
}

TEST(GameWorldDestruction, SwitchesTheFogOffAndNeedsNoRenderingEnvironment)
{
    for (const bool has_environment : {true, false}) {
        SCOPED_TRACE(has_environment ? "with a rendering environment" : "without a rendering environment");
        destroy_world(has_environment);
    }
}

}  // namespace
