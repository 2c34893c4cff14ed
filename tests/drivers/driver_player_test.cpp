// The local player's driver over the context's key actions (bound to a fake
// joystick and mouse), and the network driver over received car states.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "Source/Multiplayer/ConnectionManager.h"
#include "Source/Multiplayer/Packages/WorldPackages.h"
#include "Source/Shell/clock.h"
#include "Source/net/netEvents.h"
#include "platform/win32/debug_output.h"
#include "platform/win32/performance_counter.h"
#include "tests/context/context_support.h"
#include "tests/drivers/driver_support.h"
#include "tests/fakes/Multiplayer/FakeConnectionManager.h"
#include "tests/fakes/Multiplayer/FakeServer.h"

namespace {

using driver_test::DriverWorld;

// Racks of the test car: the primary rack and two side racks.
void arm(DriverWorld& w) { w.model_nodes["chassis"] = {"rootbox primary", "rootbox side_a", "rootbox side_b"}; }

void give_weapons(CarController& driver)
{
    for (WeaponRack* rack : driver.car()->weapon_racks()) fake_arms::state(*rack).accepted = {"minigun", "rocket", "mine"};
    driver.set_weapons({"minigun", "", "", "rocket", "mine", ""});
}

RecordingGun* gun(CarController& driver, std::size_t rack)
{
    return static_cast<RecordingGun*>(driver.car()->weapon_racks().at(rack)->current_gun());
}

std::size_t shots(CarController& driver, std::size_t rack) { return gun(driver, rack)->log.count("fire"); }

// The key actions: Accelerate and Brake/Reverse on the joystick's X and Y
// axes without tuning, the buttons of actions 3 to 15 on joystick buttons of
// the same numbers, and Zoom In / Zoom Out on the mouse's X and Y movement.
struct PlayerTest : context_test::ContextFixture, ::testing::Test {
    DriverWorld w;
    std::unique_ptr<InteractiveController> player;

    PlayerTest()
    {
        add_keyboard_and_mouse();
        back_end.devices.push_back(dinput8::fake::joystick(dinput8::DI8DEVTYPE_JOYSTICK, "Stick", next_id(), 0, 0, 20));
        make_hub();
        context->load_bindings(bindings_path());
        qrn::InputDevice& stick = device("JOYS 1");
        qrn::InputDevice& mouse = device("MOUS 1");
        for (std::int32_t action = 1; action <= 17; ++action) context->controll(action)->clear_bindings();
        for (std::int32_t action : {1, 2}) {
            auto* pedal = context->controll(action);
            hub->add_binding(pedal, stick.object(static_cast<std::uint32_t>(action - 1)), &stick, false);
            pedal->set_remapped(false);
            pedal->set_rate_limited(false);
            pedal->set_dead_zone(0.0f, 0.0f);
            pedal->set_range(-1.0f, 1.0f);
        }
        for (std::int32_t action = 3; action <= 15; ++action)
            hub->add_binding(context->controll(action), stick.object(static_cast<std::uint32_t>(2 + action)), &stick,
                             false);
        hub->add_binding(context->controll(16), mouse.object(0), &mouse, false);
        hub->add_binding(context->controll(17), mouse.object(1), &mouse, false);
        arm(w);
        test_world::state(w.world).frame_time = 1.0f / 60.0f;
        player = std::make_unique<InteractiveController>(w.locator, &w.landscape, "buggy", "player", &w.world, 100.0f,
                                                         nullptr, 3);
        give_weapons(*player);
    }
    ~PlayerTest() override { player.reset(); }

    void hold(std::int32_t action, bool down) { back_end.device("Stick").set_byte(48 + static_cast<std::size_t>(action), down ? 0x80 : 0); }
    void pedals(float a, float b)
    {
        back_end.device("Stick").set_long(0, static_cast<dinput8::LONG>(std::lround(a * 10000.0f)));
        back_end.device("Stick").set_long(4, static_cast<dinput8::LONG>(std::lround(b * 10000.0f)));
    }
    // One pass of input, then the driver's update.
    void step()
    {
        pass(1.0 / 60.0);
        player->update();
    }
    Car& car() { return *player->car(); }
};

TEST_F(PlayerTest, PedalsGiveThrottleBrakeAndHandbrake)
{
    const struct {
        float a, b, forward;  // pedals and the velocity along the car's axis
        float throttle, brake;
        bool handbrake;
    } cases[] = {
        {0.6f, 0.2f, 0.0f, 0.4f, 0.0f, false},   // both: the difference
        {0.5f, 0.0f, -150.0f, 0.5f, 0.5f, false}, // accelerating while rolling back brakes
        {0.5f, 0.0f, -50.0f, 0.5f, 0.0f, false},
        {0.0f, 0.8f, 150.0f, -0.8f, 0.0f, true},  // braking while rolling forward pulls the handbrake
        {0.0f, 0.8f, 50.0f, -0.8f, 0.0f, false},  // slow: reverse
        {0.0f, 0.0f, 150.0f, 0.0f, 0.0f, false},  // released
    };
    for (const auto& c : cases) {
        const qrn::Vector3 axis = car().transform().row(0);
        car().world_velocity = {axis.x * c.forward, axis.y * c.forward, axis.z * c.forward};
        pedals(c.a, c.b);
        step();
        EXPECT_NEAR(car().throttle, c.throttle, 1e-5f) << c.a << " " << c.b << " at " << c.forward;
        EXPECT_NEAR(car().brake, c.brake, 1e-5f) << c.a << " " << c.b << " at " << c.forward;
        EXPECT_EQ(car().handbrake, c.handbrake) << c.a << " " << c.b << " at " << c.forward;
    }
}

TEST_F(PlayerTest, FireSlotsAndNitroFollowTheirActions)
{
    w.at(1.0f);
    car().nitro_count = 3;
    hold(4, true);
    hold(5, true);
    step();
    step();
    EXPECT_EQ(shots(*player, 0), 2u) << "primary fire held";
    EXPECT_EQ(shots(*player, 1), 2u) << "secondary fire from the current slot 0";
    EXPECT_EQ(shots(*player, 2), 0u);
    hold(4, false);
    hold(5, false);

    // Secondary Weapon 2 (slot 1) on pressing; unlimited guns cannot be selected directly.
    gun(*player, 2)->shots = 5;
    hold(7, true);
    step();
    EXPECT_EQ(car().current_slot, 1);
    hold(7, false);
    hold(11, true);  // next slot: back to slot 0 (unlimited counts for cycling)
    step();
    step();
    EXPECT_EQ(car().current_slot, 0) << "once per press";
    hold(11, false);
    EXPECT_GE(fake_interface::state(w.hud).time_for_update_calls, 3);

    // Nitro held for three passes uses one charge; a new press another.
    hold(13, true);
    for (int i = 0; i < 3; ++i) step();
    EXPECT_EQ(car().nitro_count, 2);
    hold(13, false);
    step();
    w.at(10.0f);
    hold(13, true);
    step();
    EXPECT_EQ(car().nitro_count, 1);
}

TEST_F(PlayerTest, ZoomInHeldReachesItsLimitAfterFifteenPasses)
{
    int passes = 0;
    while (player->zoom > 0.05f && passes < 100) {
        back_end.device("Rodent").set_long(0, 10);  // the mouse moves: Zoom In's relative axis is above 0
        step();
        ++passes;
    }
    EXPECT_EQ(passes, 15) << "about 0.24 s at 60 passes per second";
    EXPECT_EQ(player->zoom, 0.05f);
    back_end.device("Rodent").set_long(0, 10);
    step();
    EXPECT_EQ(player->zoom, 0.05f);
    EXPECT_EQ(fake(w.camera).log.named("set_target_zoom").back().args[0], "0.05");
}

TEST_F(PlayerTest, InputSwitchedOffHoldsTheCarAndIgnoresEveryAction)
{
    context->input_enabled = false;
    gun(*player, 2)->shots = 5;
    pedals(0.9f, 0.0f);
    hold(4, true);
    hold(5, true);
    hold(7, true);
    car().nitro_count = 3;
    hold(13, true);
    back_end.device("Rodent").set_long(0, 10);
    step();
    EXPECT_EQ(car().throttle, 0.0f);
    EXPECT_EQ(car().brake, 1.0f);
    EXPECT_TRUE(car().handbrake);
    EXPECT_EQ(shots(*player, 0), 0u);
    EXPECT_EQ(shots(*player, 1), 0u);
    EXPECT_EQ(car().current_slot, 0);
    EXPECT_EQ(car().nitro_count, 3);
    EXPECT_EQ(player->zoom, 1.0f);

    // Fire switched off alone still drives.
    context->input_enabled = true;
    context->fire_disabled = true;
    step();
    EXPECT_NEAR(car().throttle, 0.9f, 1e-5f);
    EXPECT_EQ(shots(*player, 0), 0u);
}

TEST_F(PlayerTest, AimsAtTheCameraAimPointAndShowsTheHealthBarOfAHitDriver)
{
    fake(w.camera).aim_point = {10, 20, 30};
    step();
    EXPECT_EQ(player->aim_target->where.x, 10.0f);
    EXPECT_EQ(player->target(), player->aim_target->handle());
    EXPECT_EQ(w.radar().entries.count(player.get()), 0u) << "the player's own car has no radar entry";

    auto other = w.driver("other");
    player->on_hit_victim(other.get());
    EXPECT_TRUE(other->health_bar_shown);
    AimTarget aim(&w.world, nullptr);
    player->on_hit_victim(&aim);  // no driver: nothing
}

// On a client the player's car state goes to the server under the driver's
// net key, so the send's completion, which comes addressed to that context,
// reaches the driver: only then does the next state go out.
TEST_F(PlayerTest, AClientSendsItsNextCarStateOnceThePreviousSendIsComplete)
{
    ConnectionManager connection;
    RecordingClient& client = install_recording_client(connection);
    win32::testing::HeldPerformanceCounter counter(0);
    Clock clock(Clock::Role::application);
    InteractiveController sender(w.locator, &w.landscape, "buggy", "p", &w.world, 100.0f, &client, 7);
    const auto sends = [&] { return fake(connection).log.named("send"); };
    // A pass 50 ms on (past the 1/30 s between two states) after a heartbeat.
    const auto frame = [&] {
        counter.advance(50'000'000);
        clock.update();
        connection._heartbeatSeen = 1;
        sender.update();
    };
    frame();
    ASSERT_EQ(sends().size(), 1u);
    const std::vector<std::string> first = sends()[0].args;  // type id, target id, asynchronous, context
    EXPECT_EQ(first[0], std::to_string(AbsoluteCarState::kTypeId));
    EXPECT_EQ(first[2], "true");
    EXPECT_EQ(first[3], "7") << "sent under the driver's net key";
    frame();
    EXPECT_EQ(sends().size(), 1u) << "no state while the last one is in flight";

    net::netSendComplete done;
    done.asyncHandle = 41;
    done.targetId = static_cast<std::uint32_t>(std::stoul(first[3]));
    client.deliver(done);
    EXPECT_TRUE(sender.ready_to_send);
    frame();
    EXPECT_EQ(sends().size(), 2u);
}

TEST(PlayerClassIds, TheDriversAnswerTheirIdsAndTheirBases)
{
    DriverWorld w;
    ConnectionManager connection;
    RecordingClient& client = install_recording_client(connection);
    InteractiveController player(w.locator, &w.landscape, "buggy", "p", &w.world, 100.0f, &client, 1);
    NetworkController peer(w.locator, &w.landscape, "buggy", "n", &w.world, 100.0f, &client, 2);
    const std::uint32_t common[] = {class_id::Damageble, class_id::Target, class_id::CarController,
                                    class_id::TeamMember};
    for (std::uint32_t id : common) {
        EXPECT_TRUE(player.is_a(id)) << std::hex << id;
        EXPECT_TRUE(peer.is_a(id)) << std::hex << id;
    }
    EXPECT_TRUE(player.is_a(class_id::InteractiveController));
    EXPECT_FALSE(player.is_a(class_id::NetworkController));
    EXPECT_TRUE(peer.is_a(class_id::NetworkController));
    EXPECT_FALSE(peer.is_a(class_id::InteractiveController));
    EXPECT_FALSE(peer.is_a(class_id::AIController));
    EXPECT_FALSE(peer.is_a(class_id::AimTarget));
    EXPECT_EQ(peer.kind, CarController::kNetwork);
    EXPECT_EQ(player.kind, CarController::kLocal);
    // The player registers the send completion and the car state, the peer the car state.
    EXPECT_EQ(fake(connection).log.count("addHandler"), 3u);
}

// A network driver with armed racks, fed through its handler.
struct PeerTest : ::testing::Test {
    DriverWorld w;
    ConnectionManager connection;
    RecordingClient* client = nullptr;
    std::unique_ptr<NetworkController> peer;

    PeerTest()
    {
        arm(w);
        client = &install_recording_client(connection);
        peer = std::make_unique<NetworkController>(w.locator, &w.landscape, "buggy", "peer", &w.world, 100.0f, client,
                                                   9);
        give_weapons(*peer);
        gun(*peer, 2)->shots = 5;
    }
    AbsoluteCarState state(std::uint8_t controls)
    {
        AbsoluteCarState s;
        std::array<double, 22> values{};
        peer->car()->get_state(values);
        values[4] = 1234.0;  // x of the position
        s.setState(values.data());
        s.controls = controls;
        s.aimPoint[0] = 5.0f;
        s.targetId = 9;
        return s;
    }
    std::vector<std::size_t> fired() { return {shots(*peer, 0), shots(*peer, 1), shots(*peer, 2)}; }
};

TEST_F(PeerTest, ControlBytesFireAndSelectUntilTheNextState)
{
    // Racks: primary, side_a (rocket, slot 0), side_b (mine, slot 1).
    const struct {
        std::uint8_t controls;
        int slot;
        std::vector<std::size_t> after_handler;
        std::vector<std::size_t> after_two_updates;
    } cases[] = {
        {0x0B, 1, {1, 0, 1}, {3, 0, 3}},  // primary and secondary from slot 1
        {0x13, 2, {1, 0, 0}, {3, 0, 0}},  // slot 2 is empty
        {0x20, 4, {0, 0, 0}, {0, 0, 0}},  // slot 4 without fire bits
        {0x02, 0, {0, 1, 0}, {0, 3, 0}},
        {0xFA, -1, {0, 0, 1}, {0, 0, 3}},  // -1: the current slot (1)
        {0xA3, -12, {1, 0, 0}, {3, 0, 0}}, // bits 3 to 7 signed: -12 names no slot
        {0x2A, 5, {0, 1, 1}, {0, 3, 3}},   // 5: every front rack but the primary (all sides are 0 here)
    };
    for (const auto& c : cases) {
        peer->car()->current_slot = 1;
        for (std::size_t i = 0; i < 3; ++i) gun(*peer, i)->log.clear();
        AbsoluteCarState s = state(c.controls);
        peer->on_state(&s);
        EXPECT_EQ(peer->remote_slot, c.slot) << std::hex << int(c.controls);
        EXPECT_EQ(fired(), c.after_handler) << std::hex << int(c.controls);
        peer->update();
        peer->update();
        EXPECT_EQ(fired(), c.after_two_updates) << std::hex << int(c.controls);
    }
    EXPECT_EQ(peer->car()->position().x, 1234.0f);
    EXPECT_EQ(peer->aim_target->where.x, 5.0f);
    EXPECT_EQ(peer->target(), peer->aim_target->handle());
}

TEST_F(PeerTest, BrokenStatesAndOtherPackagesAreDropped)
{
    AbsoluteCarState good = state(0x03);
    peer->on_state(&good);
    const float x = peer->car()->position().x;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    for (const std::pair<int, double>& broken : {std::pair{4, nan}, std::pair{11, inf}, std::pair{0, 0.0}}) {
        AbsoluteCarState s = state(0x00);
        s.state[4] = 99.0f;
        s.state[broken.first] = static_cast<float>(broken.second);
        if (broken.first == 0) s.state[1] = s.state[2] = s.state[3] = 0.0f;  // no rotation at all
        peer->on_state(&s);
        EXPECT_EQ(peer->car()->position().x, x) << broken.first;
        EXPECT_TRUE(peer->remote_primary) << "the last good state still fires";
    }
    AbsoluteCarState aim = state(0x00);
    aim.aimPoint[1] = std::numeric_limits<float>::infinity();
    peer->on_state(&aim);
    EXPECT_TRUE(peer->remote_primary);

    net::netSendComplete other;
    peer->on_state(&other);
    EXPECT_TRUE(peer->remote_primary);

    // A rotation of any length is normalised.
    AbsoluteCarState scaled = state(0x00);
    for (int i = 0; i < 4; ++i) scaled.state[i] *= 3.0f;
    peer->on_state(&scaled);
    std::array<double, 22> values{};
    peer->car()->get_state(values);
    EXPECT_NEAR(values[0] * values[0] + values[1] * values[1] + values[2] * values[2] + values[3] * values[3], 1.0,
                1e-6);
    EXPECT_FALSE(peer->remote_primary);
}

TEST_F(PeerTest, EveryNoteInTheDebugOutputCountsTheStatesAppliedSoFarAndTellsHowTheCarStands)
{
    std::string debug;
    win32::testing::set_debug_output_sink([&](std::string_view text) { debug += text; });
    const std::uint32_t every = NetworkController::kStatesPerNote;
    AbsoluteCarState good = state(0x00);
    AbsoluteCarState broken = state(0x00);
    broken.state[4] = std::numeric_limits<float>::quiet_NaN();
    // Upright at x 1234 and z -567, then tilted 60 degrees about the x axis.
    good.state[6] = -567.0f;
    AbsoluteCarState tilted = good;
    tilted.state[0] = 0.8660254f;
    tilted.state[1] = 0.5f;
    tilted.state[2] = tilted.state[3] = 0.0f;
    std::string notes;
    for (std::uint32_t i = 1; i <= 2 * every + 1; ++i) {
        peer->on_state(i <= every ? &good : &tilted);
        peer->on_state(&broken);  // dropped, and not counted
        EXPECT_EQ(peer->states_applied(), i);
    }
    win32::testing::set_debug_output_sink({});
    std::string expected;
    for (const auto& [applied, up] : {std::pair{every, "1.00"}, {2 * every, "0.50"}})
        expected += "NetworkController: " + std::to_string(applied) +
                    " car states applied to player 9, its car at (1234, -567) with up " + up + "\n";
    std::string noted;
    for (std::size_t at = debug.find("NetworkController: "); at != std::string::npos;
         at = debug.find("NetworkController: ", at + 1)) {
        const std::string line = debug.substr(at, debug.find('\n', at) + 1 - at);
        if (line.find("applied") != std::string::npos) noted += line;
    }
    EXPECT_EQ(noted, expected) << debug;
}

TEST(PeerDriver, NeedsANetworkInterface)
{
    DriverWorld w;
    EXPECT_THROW(NetworkController(w.locator, &w.landscape, "buggy", "n", &w.world, 100.0f, nullptr, 2),
                 std::invalid_argument);
    EXPECT_TRUE(w.objects().created.empty());
}

}  // namespace
