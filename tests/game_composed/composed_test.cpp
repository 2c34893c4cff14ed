#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "Source/GameWorld/GameCamera.h"
#include "Source/GameWorld/GameWorld.h"
#include "Source/Landscape/Landscape.h"
#include "Source/Landscape/ObjectManager.h"
#include "Source/Multiplayer/ConnectionManager.h"
#include "Source/Shell/application.h"
#include "Source/Shell/clock.h"
#include "Source/Shell/context.h"
#include "engine/persist/object_database.h"
#include "engine/scene/camera.h"
#include "engine/scene/model.h"
#include "engine/scene/rendering_environment.h"
#include "platform/ui/message_box.h"
#include "platform/win32/event_pump.h"
#include "platform/win32/performance_counter.h"
#include "platform/win32/registry_store.h"
#include "tests/d3ddriver/gl_draw_fixture.h"
#include "tests/fakes/Car/FakeCar.h"
#include "tests/fakes/Car/FakeCarController.h"
#include "tests/fakes/GameWorld/FakeMapStart.h"
#include "tests/fakes/Landscape/FakeLandscape.h"
#include "tests/fakes/effects/FakeEffects.h"
#include "tests/fakes/weapons/FakeArms.h"
#include "tests/render/memory_locator.h"
#include "tests/scene/model_support.h"
#include "tests/support/temp_folder.h"

// The real game world, loop and camera on the Direct3D device over OpenGL
// (headless), with a map the fake map start makes: a flat terrain, a sky
// model and two drivers.
namespace qrn::testing {
namespace {

const char* const kRenderMethods =
    "Diffuse { Method { shader GouraudDiffuse d3dff_transform d3dff_light } }\n"
    "Gouraud { Method { shader Gouraud d3dff_transform } }\n";

// Drivers and forts that count how many of them are alive.
int live_drivers = 0;
int live_forts = 0;

class CountedDriver : public FakeDriver {
public:
    explicit CountedDriver(GameWorld* world) : FakeDriver(world) { ++live_drivers; }
    ~CountedDriver() override { --live_drivers; }
    // Once per frame while alive; runs the test's hook.
    void update() override
    {
        FakeDriver::update();
        if (on_update) on_update();
    }
    std::function<void()> on_update;
};

class CountedFort : public Fort {
public:
    explicit CountedFort(GameWorld* world) : Fort(world) { ++live_forts; }
    ~CountedFort() override { --live_forts; }
};

// The sky: the textured quad 200 ahead of wherever the loop puts it (the
// camera's position), facing the camera and large enough to fill the view.
class Sky : public RenderableObject3D {
public:
    explicit Sky(Model& model) : model_(model) {}
    void render(RenderDevice& device) override
    {
        const Matrix& view = RenderingEnvironment::instance()->camera->world_matrix();
        Matrix orientation;
        for (int row = 0; row < 3; ++row)
            for (int column = 0; column < 3; ++column) orientation.m[row][column] = view.m[row][column] * 400.0f;
        model_.set_local_orientation(orientation);
        model_.set_position(position() - view.row(2) * 200.0f);
        model_.update_transforms();
        model_.render(device);
        ++renders;
    }
    int renders = 0;

private:
    Model& model_;
};

void expect_no_managers()
{
    EXPECT_EQ(fake_arms::live_projectile_managers, 0);
    EXPECT_EQ(fake_arms::live_pickup_managers, 0);
    EXPECT_EQ(fake_effects::live_effect_managers, 0);
}

class ComposedRunTest : public GlDrawTest {
protected:
    void SetUp() override
    {
        Archive methods = corvane_test::fixed_archive("render_methods.txt", std::string(kRenderMethods));
        context_.render_methods().parse(methods);
        locator_.files["rock.tga"] = tga_file(2, 2, {0xC86428, 0xC86428, 0xC86428, 0xC86428});
        auto model = parts_.make_model("quad", QuadModelFile::kOpaque, 1);
        Archive archive = corvane_test::fixed_archive("quad.quorin", parts_.file({model.get()}));
        database_.load_content(archive);
        dynamic_cast<GeneralImageParser&>(*database_.objects()[0]).set_locator(&locator_);
        environment_.camera = &camera_;
        environment_.ambient = 0x00202020;
        // The map's fog: a thick red ahead (+z), a thin blue behind.
        environment_.fog_enabled = true;
    }

    // The map the fake start makes: a flat terrain over everything, an object
    // manager, the sky, the fog values, two drivers and a fort.
    void install_map()
    {
        fake_map_start::set_filler(
            [this](PlayFieldDescription& playfield, PlayFieldDescription::State& field, const std::string&) {
                GameWorld* world = playfield.owner();
                field.landscape = std::make_unique<Landscape>(locator_files_, world);
                fake_landscape::terrain(*field.landscape).min_x = -100000.0f;
                fake_landscape::terrain(*field.landscape).max_z = 100000.0f;
                field.object_manager = std::make_unique<ObjectManager>(field.landscape.get());
                auto made = std::make_unique<Sky>(sky_model());
                sky = made.get();
                field.sky = std::move(made);
                field.fog_front_color = 0x00FF0000;
                field.fog_back_color = 0x000000FF;
                field.fog_front_density = 0.02f;
                field.fog_back_density = 0.01f;
                for (int i = 0; i < 2; ++i) {
                    auto driver = std::make_unique<CountedDriver>(world);
                    if (i == 0) driver->on_update = first_driver_hook;
                    drivers.push_back(driver.get());
                    playfield.add_car(std::move(driver));
                }
                field.forts.push_back(new CountedFort(world));
            });
    }
    void TearDown() override
    {
        fake_map_start::set_filler(nullptr);
        GlDrawTest::TearDown();
    }

    Sky* sky = nullptr;
    std::vector<CountedDriver*> drivers;
    std::function<void()> first_driver_hook;
    FileArchiveLocator locator_files_;

    Model& sky_model() { return dynamic_cast<Model&>(*database_.objects().at(QuadModelFile::kSharedObjects)); }

    RenderingEnvironment environment_;
    Camera camera_;
    MemoryLocator locator_;
    QuadModelFile parts_;
    ObjectDatabase database_;
};

TEST_F(ComposedRunTest, SixtyFramesRunAndEverythingIsDestroyed)
{
    make_device();
    win32::testing::HeldPerformanceCounter counter{1000};
    Clock application_clock(Clock::Role::application);
    Clock interface_clock(Clock::Role::interface);
    ConnectionManager connection;
    corvane_test::TempFolder folder;
    win32::RegistryStore registry{folder / "registry"};
    ::Context context(registry);
    context.render_device = device_.get();
    install_map();
    std::int64_t frequency = 1;
    win32::QueryPerformanceFrequency(&frequency);
    {
        GameWorld world;
        world.map_name() = "flat";
        world.enter();
        ASSERT_NE(sky, nullptr);
        EXPECT_EQ(live_drivers, 2);
        EXPECT_EQ(live_forts, 1);
        EXPECT_EQ(fake_arms::live_projectile_managers, 1);
        EXPECT_EQ(fake_effects::live_effect_managers, 1);
        for (int frame = 0; frame < 60; ++frame) {
            counter.advance(frequency / 60);
            application_clock.update();
            interface_clock.update();
            world.frame();
            if (frame == 0) {
                // Turn the spectator 60 degrees from +z: the fog blends three parts front, one back.
                Matrix turn;
                turn.set_rotation(0.0f, std::numbers::pi_v<float> / 3.0f, 0.0f);
                camera_.set_local_orientation(turn);
                camera_.update_transforms();
                world.playfield().game_camera()->set_mode(GameCamera::kSpectator);
            }
        }
        EXPECT_EQ(sky->renders, 60);
        for (CarController* driver : world.playfield().cars()) EXPECT_EQ(fake_car::state(*driver->car()).renders, 60);
        EXPECT_EQ(fake_arms::state(*world.playfield().forts()[0]).log.count("update"), 60u);

        // The fog for the rest of the scene: t = (1 + cos 60) / 2 = 0.75 on the front values.
        const float c = camera_.world_matrix().m[2][2];
        EXPECT_NEAR(c, 0.5f, 1e-3f);
        EXPECT_TRUE(environment_.fog_enabled);
        EXPECT_NEAR(environment_.fog_density, 0.02f * 0.75f + 0.01f * 0.25f, 1e-4f);
        EXPECT_EQ(environment_.fog_colour, 0x00BF003Fu);

        // The last frame as presented: the sky's own colour at the top, unfogged.
        read_front_buffer();
        const D3DCOLOR presented = pixel(32, 2);
        const auto sky_alone = [&](bool fogged) {
            frame(0xFF000000, [&] {
                environment_.fog_enabled = fogged;
                sky->render(*device_);
            });
            environment_.fog_enabled = true;
            return pixel(32, 2);
        };
        const D3DCOLOR unfogged = sky_alone(false);
        const D3DCOLOR fogged = sky_alone(true);
        EXPECT_THAT(presented, RgbNear(unfogged, 2));
        EXPECT_THAT(unfogged, ::testing::Not(RgbNear(0xFF000000, 4)));  // the sky was drawn
        EXPECT_THAT(fogged, ::testing::Not(RgbNear(unfogged, 8)));      // fog would show
    }
    EXPECT_EQ(live_drivers, 0);
    EXPECT_EQ(live_forts, 0);
    expect_no_managers();
    EXPECT_EQ(GameWorld::instance(), nullptr);
}

TEST_F(ComposedRunTest, TheMainLoopBuildsRunsAndDestroysTheGameWorld)
{
    make_device();
    win32::take_quit();
    std::vector<std::string> boxes;
    ui::testing::set_message_box_handler([&](const std::string&, const std::string& text, unsigned) {
        boxes.push_back(text);
        return ui::IDOK;
    });
    win32::testing::HeldPerformanceCounter counter{1000};
    std::int64_t frequency = 1;
    win32::QueryPerformanceFrequency(&frequency);
    Clock application_clock(Clock::Role::application);
    Clock interface_clock(Clock::Role::interface);
    corvane_test::TempFolder folder;
    win32::RegistryStore registry{folder / "registry"};
    ::Context context(registry);
    install_map();
    int frames = 0;
    {
        Application application;
        application.set_connection_manager(std::make_unique<ConnectionManager>());
        context.render_device = device_.get();
        application.set_render_device(std::move(device_));
        application.set_world_factories(nullptr, [&](const std::string& name) {
            auto world = std::make_unique<GameWorld>();
            world->map_name() = name;
            return world;
        });
        application.request_game("flat");
        // The first driver counts the frames, moves the clock on and ends the loop after 60.
        first_driver_hook = [&] {
            ++frames;
            counter.advance(frequency / 60);
            if (frames == 60) win32::post_quit(0);
        };
        EXPECT_EQ(application.run(), 0);
        EXPECT_EQ(frames, 60);
        EXPECT_TRUE(boxes.empty()) << boxes.front();
        ASSERT_NE(GameWorld::instance(), nullptr);
        EXPECT_EQ(GameWorld::instance()->playfield().map_name(), "flat");
        EXPECT_EQ(sky->renders, 60);
        EXPECT_EQ(live_drivers, 2);
        // The game clock ran: a 1/60 s frame runs one or two fixed steps.
        EXPECT_GE(fake_car::state(*drivers[1]->car()).steps, 59);
        context.render_device = nullptr;
    }
    EXPECT_EQ(GameWorld::instance(), nullptr);
    EXPECT_EQ(live_drivers, 0);
    EXPECT_EQ(live_forts, 0);
    expect_no_managers();
    ui::testing::set_message_box_handler({});
    win32::take_quit();
}

}  // namespace
}  // namespace qrn::testing
