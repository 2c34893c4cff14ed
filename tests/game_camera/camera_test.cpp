#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <memory>
#include <numbers>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "Source/GameWorld/GameCamera.h"
#include "Source/Multiplayer/ConnectionManager.h"
#include "Source/Multiplayer/Packages/SessionPackages.h"
#include "Source/Shell/clock.h"
#include "Source/Shell/context.h"
#include "Source/Sound/sound_manager.h"
#include "engine/scene/camera.h"
#include "engine/scene/rendering_environment.h"
#include "platform/win32/debug_output.h"
#include "platform/win32/performance_counter.h"
#include "platform/win32/registry_store.h"
#include "tests/context/context_support.h"
#include "tests/fakes/Car/FakeCar.h"
#include "tests/fakes/Car/FakeCarController.h"
#include "tests/fakes/GameWorld/TestWorld.h"
#include "tests/fakes/Landscape/FakeLandscape.h"
#include "tests/fakes/Multiplayer/FakeConnectionManager.h"
#include "tests/sound/sound_test_support.h"
#include "tests/support/temp_folder.h"

namespace {

constexpr float kDegree = std::numbers::pi_v<float> / 180.0f;

// The camera of a test world whose terrain the test shapes, with a scene
// camera in the rendering environment and the application clock held.
struct CameraTest : ::testing::Test {
    win32::testing::HeldPerformanceCounter counter{1000};
    Clock application_clock{Clock::Role::application};
    qrn::RenderingEnvironment environment;
    qrn::Camera scene_camera;
    GameWorld world;
    qrn::FileArchiveLocator locator;
    Landscape landscape{locator, &world};
    std::unique_ptr<GameCamera> camera = std::make_unique<GameCamera>(&world);

    CameraTest()
    {
        environment.camera = &scene_camera;
        test_world::state(world.playfield()).landscape = &landscape;
        test_world::state(world.playfield()).game_camera = camera.get();
    }
    ~CameraTest() override { test_world::state(world.playfield()).game_camera = nullptr; }

    fake_landscape::Terrain& terrain() { return fake_landscape::terrain(landscape); }

    // A driver whose car stands at position with the given follow values.
    CarController* add_car(const qrn::Vector3& position, float height, float distance, float min_angle, float max_angle)
    {
        auto driver = std::make_unique<FakeDriver>(&world);
        Car& car = *driver->car();
        fake_car::state(car).position = position;
        car.camera_height = height;
        car.camera_distance = distance;
        car.camera_min_angle = min_angle;
        car.camera_max_angle = max_angle;
        CarController* raw = driver.get();
        world.playfield().add_car(std::move(driver));
        return raw;
    }

    void advance_clock(double seconds)
    {
        std::int64_t frequency = 1;
        win32::QueryPerformanceFrequency(&frequency);
        counter.advance(static_cast<std::int64_t>(std::llround(seconds * static_cast<double>(frequency))));
        application_clock.update();
    }
};

TEST_F(CameraTest, ZoomClosesOnItsTargetAndSetsTheFieldOfView)
{
    struct Case {
        float target, dt, zoom;
    };
    const Case cases[] = {{2.0f, 0.1f, 1.5f}, {1.0f, 0.1f, 1.0f}, {0.5f, 0.0f, 1.0f}, {0.0f, 0.2f, 0.0f}};
    for (const Case& c : cases) {
        camera = std::make_unique<GameCamera>(&world);
        camera->set_target_zoom(c.target);
        camera->update(c.dt);
        EXPECT_NEAR(scene_camera.field_of_view, c.zoom * 85.0f * kDegree, 1e-4f) << c.target << " " << c.dt;
    }
    EXPECT_EQ(camera->scene_camera(), &scene_camera);
    EXPECT_EQ(scene_camera.near_distance, 10.0f);
    EXPECT_EQ(scene_camera.far_distance, 32000.0f);
}

TEST_F(CameraTest, FollowCameraStartsBehindTheCarAndStopsAtAHillOnTheLineFromTheCar)
{
    // A wall of height 1000 below x = -50; the car looks along +x, so the
    // camera's orbit lies behind it on the -x side, inside the wall.
    terrain().height = [](float x, float) { return x < -50.0f ? 1000.0f : 0.0f; };
    terrain().min_x = -10000.0f;
    terrain().max_z = 10000.0f;
    CarController* driver = add_car({0.0f, 10.0f, 0.0f}, 5.0f, 200.0f, 0.3f, 0.3f);
    fake_car::state(*driver->car()).transform = qrn::Matrix();  // first axis +x
    camera->set_car(driver);
    camera->follow();
    camera->update(0.0f);

    const qrn::Vector3 target(0.0f, 15.0f, 0.0f);
    const qrn::Vector3 p = scene_camera.position();
    EXPECT_NEAR(p.x, -50.0f, 1.0f);
    // On the segment from the car's camera point to the desired position.
    const float yaw = std::atan2(1.0f, 0.0f);
    const qrn::Vector3 desired(-std::cos(0.3f) * std::sin(yaw) * 200.0f, std::sin(0.3f) * 200.0f,
                               std::cos(yaw) * std::cos(0.3f) * 200.0f);
    const float along = (p.x - target.x) / desired.x;
    EXPECT_NEAR(p.y, target.y + desired.y * along, 0.5f);
    EXPECT_NEAR(p.z, target.z + desired.z * along, 0.5f);

    // Without the hill the camera reaches the full distance, behind the car.
    terrain().height = [](float, float) { return 0.0f; };
    camera->set_car(driver);
    camera->update(0.0f);
    EXPECT_NEAR((scene_camera.position() - target).length(), 200.0f, 0.5f);
    EXPECT_NEAR(scene_camera.position().x, -200.0f * std::cos(0.3f), 0.5f);
    EXPECT_NEAR(scene_camera.position().z, 0.0f, 0.5f);

    // For every heading the camera stands against it on the ground plane.
    for (const float angle : {0.0f, 0.7f, 1.6f, 2.5f, 3.1f, -0.7f, -1.6f, -2.5f}) {
        qrn::Matrix turned;
        turned.set_rotation(0.0f, angle, 0.0f);
        fake_car::state(*driver->car()).transform = turned;
        camera->set_car(driver);
        camera->update(0.0f);
        const qrn::Vector3 heading = turned.row(0);
        const qrn::Vector3 back = scene_camera.position() - target;
        const float flat = std::hypot(back.x, back.z);
        EXPECT_NEAR((back.x * heading.x + back.z * heading.z) / flat, -1.0f, 1e-3f) << angle;
    }
}

TEST_F(CameraTest, SpectatorStaysBetweenItsHeightsAboveTheTerrain)
{
    terrain().height = [](float, float) { return 1000.0f; };
    const std::pair<float, float> cases[] = {{0.0f, 1150.0f}, {5000.0f, 5000.0f}, {90000.0f, 16150.0f}};
    for (const auto& [start, expected] : cases) {
        scene_camera.set_position({100.0f, start, -100.0f});
        camera->update(0.1f);
        EXPECT_EQ(camera->mode(), GameCamera::kSpectator);
        EXPECT_FLOAT_EQ(scene_camera.position().y, expected) << start;
    }
}

TEST_F(CameraTest, FlightRunsUntilItsEndOrUntilTheModeChanges)
{
    qrn::Camera flight;
    CarController* driver = add_car({0.0f, 0.0f, 0.0f}, 2.0f, 50.0f, 0.1f, 0.5f);
    camera->set_car(driver);

    camera->start_flight(&flight, 5.0f);
    camera->set_mode(GameCamera::kFlight);
    advance_clock(4.9);
    camera->update(0.1f);
    EXPECT_EQ(camera->mode(), GameCamera::kFlight);
    EXPECT_EQ(environment.camera, &flight);
    advance_clock(0.1);
    camera->update(0.1f);
    EXPECT_EQ(camera->mode(), GameCamera::kFollow);

    camera->start_flight(&flight, -1.0f);
    camera->set_mode(GameCamera::kFlight);
    advance_clock(1000.0);
    camera->update(0.1f);
    EXPECT_EQ(camera->mode(), GameCamera::kFlight);
    camera->set_mode(GameCamera::kSpectator);
    EXPECT_EQ(camera->mode(), GameCamera::kSpectator);
}

// The view direction of a camera: its negated third axis.
qrn::Vector3 view_direction(const qrn::Camera& camera) { return camera.world_matrix().row(2) * -1.0f; }

float angle_between(const qrn::Vector3& a, const qrn::Vector3& b)
{
    const float c = (a.x * b.x + a.y * b.y + a.z * b.z) / (a.length() * b.length());
    return std::acos(std::clamp(c, -1.0f, 1.0f));
}

// The two views of the debugger's line on a mode change: "view (x y z) at (x
// y z), before (x y z) at (x y z)".
struct ReportedSwitch {
    int from = 0, to = 0;
    qrn::Vector3 view, at, view_before, at_before;
};

bool parse_switch(const std::string& line, ReportedSwitch& out)
{
    return std::sscanf(line.c_str(),
                       "GameCamera: mode %d to %d, view (%f %f %f) at (%f %f %f), before (%f %f %f) at (%f %f %f)",
                       &out.from, &out.to, &out.view.x, &out.view.y, &out.view.z, &out.at.x, &out.at.y, &out.at.z,
                       &out.view_before.x, &out.view_before.y, &out.view_before.z, &out.at_before.x, &out.at_before.y,
                       &out.at_before.z) == 14;
}

// The debugger output's lines while it lives.
struct DebugLines {
    std::vector<std::string> lines;
    DebugLines()
    {
        win32::testing::set_debug_output_sink([this](std::string_view text) { lines.emplace_back(text); });
    }
    ~DebugLines() { win32::testing::set_debug_output_sink({}); }
    DebugLines(const DebugLines&) = delete;
    DebugLines& operator=(const DebugLines&) = delete;
};

TEST_F(CameraTest, ClearingTheFollowedDriverFliesOnAsSpectatorFromTheViewThePlayerHad)
{
    DebugLines debug;
    std::vector<std::string>& lines = debug.lines;
    // Flat ground far below, so that the spectator's height rule moves nothing.
    terrain().height = [](float, float) { return -5000.0f; };
    struct Case {
        float heading, min_angle, max_angle;
    };
    // The car's heading on the ground (radians about y) and the follow pitch
    // bounds: looking down steeply or flat, ahead along every quarter.
    const Case cases[] = {
        {0.0f, 0.5f, 0.5f}, {0.9f, 0.2f, 0.2f}, {2.4f, 0.8f, 0.8f}, {-1.3f, 0.05f, 0.05f}, {3.1f, 0.4f, 0.4f}};
    for (const Case& c : cases) {
        SCOPED_TRACE("heading " + std::to_string(c.heading));
        camera = std::make_unique<GameCamera>(&world);
        test_world::state(world.playfield()).game_camera = camera.get();
        CarController* driver = add_car({1000.0f, 200.0f, -2000.0f}, 50.0f, 400.0f, c.min_angle, c.max_angle);
        qrn::Matrix turned;
        turned.set_rotation(0.0f, c.heading, 0.0f);
        fake_car::state(*driver->car()).transform = turned;
        camera->update(0.0f);  // as the map loader does before it selects the follow mode
        camera->set_car(driver);
        camera->follow();
        camera->set_target_zoom(1.4f);
        for (int frame = 0; frame < 20; ++frame) camera->update(0.05f);
        ASSERT_EQ(camera->mode(), GameCamera::kFollow);
        const qrn::Vector3 view = view_direction(scene_camera);
        const qrn::Vector3 position = scene_camera.position();
        const float field_of_view = scene_camera.field_of_view;

        lines.clear();
        camera->set_car(nullptr);
        camera->update(0.05f);
        EXPECT_EQ(camera->mode(), GameCamera::kSpectator);
        EXPECT_LT(angle_between(view_direction(scene_camera), view), 0.001f);
        EXPECT_LT((scene_camera.position() - position).length(), 0.01f);
        // The zoom goes on from the field of view the player had.
        EXPECT_NEAR(scene_camera.field_of_view, field_of_view, 1e-3f);

        // The debugger's line gives both views.
        ReportedSwitch reported;
        ASSERT_FALSE(lines.empty());
        ASSERT_TRUE(parse_switch(lines.front(), reported)) << lines.front();
        EXPECT_EQ(reported.from, GameCamera::kFollow);
        EXPECT_EQ(reported.to, GameCamera::kSpectator);
        EXPECT_LT(angle_between(reported.view_before, view), 0.001f);
        EXPECT_LT(angle_between(reported.view, view), 0.001f);
        EXPECT_LT((reported.at - position).length(), 0.1f);

        // Without input the spectator stays where it took over.
        camera->update(0.05f);
        EXPECT_LT(angle_between(view_direction(scene_camera), view), 0.001f);
        EXPECT_LT((scene_camera.position() - position).length(), 0.01f);
        world.playfield().delete_car(driver);
    }
}

TEST_F(CameraTest, WithoutADriverFollowAndSpectatorTurnSpectatorAndCirculateKeepsTheLastPosition)
{
    CarController* driver = add_car({300.0f, 0.0f, -300.0f}, 10.0f, 100.0f, 0.1f, 0.5f);
    camera->set_car(driver);
    camera->set_mode(GameCamera::kCirculate);
    camera->update(0.1f);
    const qrn::Vector3 centre(300.0f, 10.0f, -300.0f);
    EXPECT_NEAR((scene_camera.position() - centre).length(), 100.0f, 0.5f);
    camera->set_car(nullptr);
    camera->update(0.1f);
    EXPECT_EQ(camera->mode(), GameCamera::kCirculate);
    EXPECT_NEAR((scene_camera.position() - centre).length(), 100.0f, 0.5f);

    camera->set_mode(GameCamera::kFollow);
    camera->update(0.1f);
    EXPECT_EQ(camera->mode(), GameCamera::kSpectator);
}

// The listener through a real sound manager over the fake sound library.
struct ListenerTest : CameraTest {
    corvane_test::FakeSound sound;
    corvane_test::TempFolder folder;
    win32::RegistryStore registry{folder / "registry"};
    Context context{registry};
    SoundManager manager{44100, 16, 16};

    ListenerTest() { context.set_sound_manager(&manager); }
    ~ListenerTest() override { context.set_sound_manager(nullptr); }
};

// The four vectors of the last listener call: position, velocity, forward, up.
std::array<qrn::Vector3, 4> last_listener(const fsound::FakeBackend& fake)
{
    std::array<qrn::Vector3, 4> v{};
    const std::string call = fake.calls().back();
    const int read =
        std::sscanf(call.c_str(), "3D_Listener_SetAttributes(%f %f %f, %f %f %f, %f %f %f, %f %f %f)", &v[0].x, &v[0].y,
                    &v[0].z, &v[1].x, &v[1].y, &v[1].z, &v[2].x, &v[2].y, &v[2].z, &v[3].x, &v[3].y, &v[3].z);
    EXPECT_EQ(read, 12) << call;
    return v;
}

void expect_near(const qrn::Vector3& a, const qrn::Vector3& b, float tolerance)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

TEST_F(ListenerTest, ListenerGetsTheCameraPositionOrientationAndVelocity)
{
    CarController* driver = add_car({0.0f, 0.0f, 0.0f}, 10.0f, 100.0f, 0.1f, 0.5f);
    camera->set_car(driver);
    camera->set_mode(GameCamera::kCirculate);
    camera->update(0.0f);
    const qrn::Vector3 before = scene_camera.position();
    test_world::state(world).frame_time = 0.5f;
    camera->update(0.5f);  // a quarter radian further round
    const qrn::Vector3 after = scene_camera.position();
    ASSERT_GT((after - before).length(), 1.0f);

    const auto [position, velocity, forward, up] = last_listener(sound.fake);
    expect_near(position, after, 0.01f);
    expect_near(velocity, (after - before) * 2.0f, 0.05f);
    expect_near(forward, scene_camera.world_matrix().row(2), 0.001f);
    expect_near(up, scene_camera.world_matrix().row(1), 0.001f);
}

TEST_F(ListenerTest, NoFrameTimeGivesNoVelocity)
{
    CarController* driver = add_car({0.0f, 0.0f, 0.0f}, 10.0f, 100.0f, 0.1f, 0.5f);
    camera->set_car(driver);
    camera->set_mode(GameCamera::kCirculate);
    camera->update(0.0f);
    test_world::state(world).frame_time = 0.0f;  // paused: the camera still circles
    const qrn::Vector3 before = scene_camera.position();
    camera->update(0.5f);
    ASSERT_GT((scene_camera.position() - before).length(), 1.0f);
    const auto listener = last_listener(sound.fake);
    expect_near(listener[1], qrn::Vector3(), 0.0f);
    EXPECT_TRUE(std::isfinite(listener[0].x));
}

// The camera with the key actions over a fake keyboard and mouse (Primary Fire
// on the first mouse button) and the connection manager, offline until a test
// opens a session; the session's client records what is sent.
struct RespawnTest : context_test::ContextFixture, CameraTest {
    ConnectionManager connection;

    RespawnTest()
    {
        start();
        advance_clock(10.0);    // well past the first interval of the clock
        camera->update(0.01f);  // the map's first frame, fire up
    }

    // Fire pressed and released over `seconds` of clock time, then one camera update.
    void release_fire_after(double seconds)
    {
        back_end.device("Rodent").set_byte(12, 0x80);
        pass(seconds / 2.0);
        back_end.device("Rodent").set_byte(12, 0);
        pass(seconds / 2.0);
        application_clock.update();
        camera->update(0.01f);
    }
    // RespawnMe packages sent so far.
    std::size_t requests()
    {
        std::size_t sent = 0;
        for (const auto& call : fake(connection).log.named("send"))
            if (call.args.at(0) == std::to_string(RespawnMe().typeId())) ++sent;
        return sent;
    }
};

TEST_F(RespawnTest, FireReleasedInASessionAsksForARespawnAtMostOnceInTwoSeconds)
{
    fake(connection).state = ConnectionManager::kConnected;
    ASSERT_EQ(context->controll(4)->control_name(), "Primary Fire");
    // Seconds since the previous release, and the requests sent so far.
    const std::pair<double, std::size_t> releases[] = {
        {0.2, 1}, {0.2, 1}, {1.0, 1}, {0.5, 1}, {0.5, 2}, {1.9, 2}, {0.2, 3}, {3.0, 4}, {0.1, 4}};
    double elapsed = 0.0;
    for (const auto& [gap, expected] : releases) {
        elapsed += gap;
        release_fire_after(gap);
        EXPECT_EQ(requests(), expected) << "release at " << elapsed << " s";
    }
    // Every request goes to the host as a plain send.
    for (const auto& call : fake(connection).log.named("send"))
        EXPECT_EQ(call.args, (std::vector<std::string>{std::to_string(RespawnMe().typeId()), call.args.at(1), "false", "0"}));
}

TEST_F(RespawnTest, NoRespawnIsAskedForOfflineWhileACarIsFollowedOrWithoutARelease)
{
    release_fire_after(3.0);
    EXPECT_EQ(requests(), 0u) << "offline";

    fake(connection).state = ConnectionManager::kHosting;
    camera->set_car(add_car({0.0f, 0.0f, 0.0f}, 10.0f, 100.0f, 0.1f, 0.5f));
    release_fire_after(3.0);
    EXPECT_EQ(requests(), 0u) << "car followed";

    camera->set_car(nullptr);
    back_end.device("Rodent").set_byte(12, 0x80);  // held, not released
    pass(3.0);
    camera->update(0.01f);
    EXPECT_EQ(requests(), 0u) << "fire held";
    back_end.device("Rodent").set_byte(12, 0);
    pass(0.01);
    camera->update(0.01f);
    EXPECT_EQ(requests(), 1u) << "fire released";
}

// The menu click that joined or hosted may still be held when the map is
// built: its release is no request, and the player's own first press and
// release in the map is one.
TEST_F(RespawnTest, AReleaseOfAPressMadeBeforeTheMapAsksForNothingAndTheNextPressAndReleaseDoes)
{
    fake(connection).state = ConnectionManager::kConnected;
    back_end.device("Rodent").set_byte(12, 0x80);
    pass(0.05);
    camera = std::make_unique<GameCamera>(&world);
    test_world::state(world.playfield()).game_camera = camera.get();
    camera->update(0.0f);  // the loader's update, the button still down
    back_end.device("Rodent").set_byte(12, 0);
    pass(0.05);
    application_clock.update();
    camera->update(0.01f);
    EXPECT_EQ(requests(), 0u) << "the menu click's release asked for a car";

    release_fire_after(1.5);
    EXPECT_EQ(requests(), 1u) << "the first press and release in the map asked for nothing";
}

// The spectator over the key actions' default bindings on a fake keyboard
// and mouse: Accelerate on W, Look Horisontal on the mouse's X movement.
struct SpectatorInputTest : context_test::ContextFixture, CameraTest {
    SpectatorInputTest()
    {
        start();
        // The camera takes its look controls when it is made.
        camera = std::make_unique<GameCamera>(&world);
        test_world::state(world.playfield()).game_camera = camera.get();
    }
    float heading() const
    {
        const qrn::Vector3 view = view_direction(scene_camera);
        return std::atan2(view.x, view.z);
    }
};

TEST_F(SpectatorInputTest, AfterTheFollowedCarIsGoneWMovesTheViewAheadAndTheMouseTurnsIt)
{
    terrain().height = [](float, float) { return -5000.0f; };
    CarController* driver = add_car({0.0f, 0.0f, 0.0f}, 50.0f, 400.0f, 0.4f, 0.4f);
    camera->update(0.0f);
    camera->set_car(driver);
    camera->follow();
    camera->update(0.0f);
    camera->set_car(nullptr);
    world.playfield().delete_car(driver);
    pass();
    camera->update(0.05f);
    ASSERT_EQ(camera->mode(), GameCamera::kSpectator);
    const qrn::Vector3 view = view_direction(scene_camera);
    const qrn::Vector3 start = scene_camera.position();

    // W held (the pedal's value reaches 1 within a tenth of a second), then a
    // frame of a tenth of a second: 10000 units a second along the view.
    set_key("Keys", dinput8::DIK_W, true);
    pass(0.2);
    camera->update(0.1f);
    const qrn::Vector3 moved = scene_camera.position() - start;
    EXPECT_NEAR(moved.length(), 1000.0f, 1.0f);
    EXPECT_LT(angle_between(moved, view), 0.001f);
    set_key("Keys", dinput8::DIK_W, false);
    pass(0.2);
    camera->update(0.1f);
    EXPECT_LT((scene_camera.position() - start - moved).length(), 0.01f) << "W let go: the view stays";

    // The mouse moves 250 steps along x (a relative value of 0.025): the
    // view turns an eighth of a turn about the vertical, its pitch kept.
    const float before = heading();
    back_end.device("Rodent").set_long(0, 250);
    pass();
    camera->update(0.1f);
    back_end.device("Rodent").set_long(0, 0);
    float turned = heading() - before;
    if (turned > std::numbers::pi_v<float>) turned -= 2.0f * std::numbers::pi_v<float>;
    if (turned < -std::numbers::pi_v<float>) turned += 2.0f * std::numbers::pi_v<float>;
    EXPECT_NEAR(std::abs(turned), std::numbers::pi_v<float> / 4.0f, 0.01f);
    EXPECT_NEAR(view_direction(scene_camera).y, view.y, 1e-4f);
}

}  // namespace
