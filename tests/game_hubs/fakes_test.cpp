#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>

#include "Source/InGame/Core/MessagePackage.h"
#include "Source/InGame/Core/MessageRouter.h"
#include "Source/Multiplayer/Packages/SessionPackages.h"
#include "engine/io/file_archive_locator.h"
#include "engine/scene/engine_context.h"
#include "engine/scene/object3d.h"
#include "tests/fakes/Car/FakeCar.h"
#include "tests/fakes/Car/FakeCarController.h"
#include "tests/fakes/GameWorld/FakeGameCamera.h"
#include "tests/fakes/GameWorld/TestWorld.h"
#include "tests/fakes/Interface/FakeInterface.h"
#include "tests/fakes/Interface/FakeRadar.h"
#include "tests/fakes/Landscape/FakeLandscape.h"
#include "tests/fakes/Landscape/FakeObjectManager.h"
#include "tests/fakes/Multiplayer/FakeConnectionManager.h"
#include "tests/fakes/Multiplayer/FakeServer.h"
#include "tests/fakes/ai/FakeNavigation.h"
#include "tests/fakes/effects/FakeEffects.h"
#include "tests/fakes/weapons/FakeArms.h"
#include "tests/render/recording_device.h"

namespace {

TEST(FakeObjectManager, SearchesAnswerTheScriptedHandlesCutAtTheMaximum)
{
    ObjectManager objects(nullptr);
    fake(objects).cone_targets = {0x101, 0x201, 0x301};
    fake(objects).radius_targets = {0x501};
    struct Case {
        const char* what;
        int maximum;
        int expected;
    };
    for (const Case& c : {Case{"all", 10, 3}, Case{"cut", 2, 2}, Case{"none", 0, 0}, Case{"negative", -1, 0}}) {
        ObjectHandle out[8] = {};
        EXPECT_EQ(objects.find_target_in_cone({}, qrn::Matrix(), 0.3f, 1000.0f, c.maximum, out), c.expected) << c.what;
        if (c.expected > 1) {
            EXPECT_EQ(out[1], 0x201) << c.what;
        }
    }
    ObjectHandle out[2] = {};
    EXPECT_EQ(objects.find_targets_in_radius(0, 0, 0, 100, 2, out), 1);
    EXPECT_EQ(objects.find_enemy_in_cone(nullptr, {}, qrn::Matrix(), 0.5f, 10.0f, 2, out), 0);
    EXPECT_EQ(fake(objects).log.names(),
              (std::vector<std::string>{"find_target_in_cone", "find_target_in_cone", "find_target_in_cone",
                                        "find_target_in_cone", "find_targets_in_radius", "find_enemy_in_cone"}));
}

TEST(FakeObjectManager, RayCastsKindsOwnersAreasAndFactoriesAnswerAsScripted)
{
    ObjectManager objects(nullptr);
    EXPECT_FLOAT_EQ(objects.ray_cast(nullptr, nullptr, {}, {0, 0, 1}, 10.0f), -1.0f);
    fake(objects).ray_fraction = 0.5f;
    EXPECT_FLOAT_EQ(objects.ray_cast(nullptr, nullptr, {}, {0, 0, 1}, 10.0f), 0.5f);
    fake(objects).line_of_sight = false;
    EXPECT_FALSE(objects.line_of_sight(1, 2));

    qrn::Object3D outside;
    EXPECT_EQ(objects.object_kind(&outside), -1);
    EXPECT_EQ(objects.object_owner(&outside), 0);
    objects.set_object_kind(&outside, 2);  // no slot: ignored
    EXPECT_EQ(objects.object_kind(&outside), -1);

    // Without a factory the class id cannot be made: an error, never a null object.
    try {
        objects.create_object("f\\", "n", class_id::PickUp, true, false);
        ADD_FAILURE() << "create_object made an object without a factory";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "ObjectManager::create_object - cannot create f\\n");
    }
    EXPECT_TRUE(fake(objects).created.empty());
    objects.register_class(class_id::PickUp, [] { return new qrn::Object3D; });
    qrn::Object3D* made = objects.create_object("f", "n", class_id::PickUp, true, false);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(objects.object_kind(made), 0);
    objects.set_object_kind(made, 4);
    objects.set_object_owner(made, 0x101);
    EXPECT_EQ(objects.object_kind(made), 4);
    EXPECT_EQ(objects.object_owner(made), 0x101);
    objects.unregister_object(made);
    EXPECT_EQ(fake(objects).created.size(), 0u);

    fake(objects).areaboxes_here = {"start", "pit"};
    fake(objects).areabox_flags["pit"] = true;
    fake(objects).areabox_positions["start"] = {1, 2, 3};
    EXPECT_EQ(objects.areaboxes_at(0, 0, 0), (std::vector<std::string>{"start", "pit"}));
    EXPECT_TRUE(objects.areabox_flag("pit"));
    EXPECT_FALSE(objects.areabox_flag("start"));
    EXPECT_EQ(objects.areabox_position("start"), (qrn::Vector3{1, 2, 3}));
    EXPECT_EQ(objects.areabox_position("none"), qrn::Vector3{});
}

TEST(FakeConnectionManager, NetworkIdsAreTheIdentityOfflineAndTheMapInASession)
{
    ConnectionManager connection;
    EXPECT_EQ(ConnectionManager::instance(), &connection);
    EXPECT_FALSE(connection.multiplayerActive());
    EXPECT_EQ(connection.toNetworkId(0x102), 0x102);
    fake(connection).to_network[0x102] = 77;
    fake(connection).from_network[77] = 0x102;
    struct Case {
        std::uint32_t state;
        std::int32_t to_known, to_unknown, from_known;
    };
    for (const Case& c :
         {Case{ConnectionManager::kIdle, 0x102, 0x305, 77}, Case{ConnectionManager::kConnected, 77, -1, 0x102},
          Case{ConnectionManager::kHosting, 77, -1, 0x102}}) {
        fake(connection).state = c.state;
        EXPECT_EQ(connection.toNetworkId(0x102), c.to_known) << c.state;
        EXPECT_EQ(connection.toNetworkId(0x305), c.to_unknown) << c.state;
        EXPECT_EQ(connection.fromNetworkId(77), c.from_known) << c.state;
    }
}

TEST(FakeConnectionManager, TeamColoursFollowTheTeamIndexWithRedOutsideTheTable)
{
    const ConnectionManager connection;
    struct Case {
        std::int32_t team;
        float r, g, b;
    };
    for (const Case& c : {Case{-1, 1, 0, 0}, Case{0, 1, 0, 0}, Case{1, 0, 1, 0}, Case{5, 0, 1, 1}, Case{6, 1, 0, 0},
                          Case{-7, 1, 0, 0}}) {
        const ConnectionManager::Color colour = connection.getTeamColor(c.team);
        EXPECT_EQ(colour.r, c.r) << c.team;
        EXPECT_EQ(colour.g, c.g) << c.team;
        EXPECT_EQ(colour.b, c.b) << c.team;
    }
}

TEST(FakeConnectionManager, ClientIsNullOfflineAndTheRecordingDoubleInASessionOrOnceInstalled)
{
    struct Case {
        const char* what;
        std::uint32_t state;
        bool install;
        bool has_client;
    };
    for (const Case& c : {Case{"idle", ConnectionManager::kIdle, false, false},
                          Case{"searching", ConnectionManager::kSearching, false, false},
                          Case{"connecting", ConnectionManager::kConnecting, false, false},
                          Case{"connected", ConnectionManager::kConnected, false, true},
                          Case{"hosting", ConnectionManager::kHosting, false, true},
                          Case{"installed while idle", ConnectionManager::kIdle, true, true}}) {
        ConnectionManager connection;
        fake(connection).state = c.state;
        if (c.install) install_recording_client(connection);
        net::netClient* client = connection.client();
        EXPECT_EQ(client != nullptr, c.has_client) << c.what;
        if (client == nullptr) continue;
        EXPECT_NE(dynamic_cast<RecordingClient*>(client), nullptr) << c.what;
        EXPECT_EQ(connection.client(), client) << c.what << ": one double for the whole session";
    }
}

TEST(FakeConnectionManager, RecordingClientLogsEachCallWithItsArgumentsAndStillReachesTheHandlers)
{
    struct Receiver {
        std::vector<std::uint32_t> targets;
        void on(net::netPackage* package) { targets.push_back(package->targetId); }
    };
    ConnectionManager connection;
    fake(connection).state = ConnectionManager::kConnected;
    net::netClient& client = *connection.client();
    Receiver receiver;
    const std::string owner = call_arg::text(static_cast<const void*>(&receiver));
    std::uint32_t async = 0;
    net::netIoPackageHandler* handler = nullptr;
    const auto package = [](std::uint32_t target) {
        RespawnMe respawn;
        respawn.targetId = target;
        return respawn;
    };

    struct Step {
        const char* what;
        std::function<void()> act;
        Call recorded;
        std::vector<std::uint32_t> delivered;  // targets the receiver has seen afterwards
    };
    const std::string type = std::to_string(RespawnMe::kTypeId);
    const Step steps[] = {
        {"register", [&] { handler = client.addHandler(RespawnMe::kTypeId, 7, &receiver, &Receiver::on); },
         Call{"addHandler", {type, "7", owner}}, {}},
        {"deliver to the handler's target", [&] { auto p = package(7); client.deliver(p); },
         Call{"deliver", {type, "7"}}, {7}},
        {"deliver to another target", [&] { auto p = package(8); client.deliver(p); }, Call{"deliver", {type, "8"}},
         {7}},
        {"send synchronously", [&] { auto p = package(9); client.send(p, nullptr, 3); },
         Call{"send", {type, "9", "false", "3"}}, {7}},
        {"send to a player asynchronously", [&] { auto p = package(4); client.sendTo(12, p, &async, 5); },
         Call{"sendTo", {"12", type, "4", "true", "5"}}, {7}},
        {"deliver after retiring", [&] { handler->active = 0; auto p = package(7); client.deliver(p); },
         Call{"deliver", {type, "7"}}, {7}},
    };
    for (const Step& step : steps) {
        fake(connection).log.clear();
        step.act();
        EXPECT_EQ(fake(connection).log.calls(), std::vector<Call>{step.recorded}) << step.what;
        EXPECT_EQ(receiver.targets, step.delivered) << step.what;
    }
}

TEST(FakeServer, ExistsOnlyWhenMadeAndCountsHandlesPerType)
{
    EXPECT_EQ(Server::instance(), nullptr);
    {
        Server server;
        EXPECT_EQ(Server::instance(), &server);
        EXPECT_EQ(server.newHandle(2), 1u);
        EXPECT_EQ(server.newHandle(2), 2u);
        EXPECT_EQ(server.newHandle(3), 1u);
        server.postMessage(RemoveMessage(1.0f, 0x101, true));
        server.addSpawnPoint({1, 2, 3}, 4);
        EXPECT_EQ(fake(server).posted_kinds, std::vector<std::uint8_t>{8});
        EXPECT_EQ(fake(server).log.named("addSpawnPoint").front().args, (std::vector<std::string>{"(1, 2, 3)", "4"}));
        EXPECT_FALSE(server.isReplaying());
    }
    EXPECT_EQ(Server::instance(), nullptr);
}

TEST(FakeProjectileManager, MakesRecordingProducersForKnownTypesAndChecksReleases)
{
    ProjectileManager projectiles(nullptr);
    fake_arms::state(projectiles).types = {"bullet", "rocket"};
    fake_arms::state(projectiles).ammo_types = {"shells"};
    fake_arms::state(projectiles).ammo_max = {50};
    EXPECT_EQ(projectiles.create_producer("laser", 0x101), nullptr);
    ProjectileProducer* producer = projectiles.create_producer("rocket", 0x101);
    ASSERT_NE(producer, nullptr);
    const ProjectileShot shot{{1, 2, 3}, {0, 0, 1}, {}, 0x201};
    EXPECT_TRUE(producer->fire(&shot, nullptr));
    EXPECT_EQ(static_cast<RecordingProducer*>(producer)->shots.front().target, 0x201);
    EXPECT_EQ(projectiles.find_projectile("rocket"), 1);
    EXPECT_EQ(projectiles.projectile_name(2), "");
    projectiles.release_producer(producer);
    projectiles.release_producer(nullptr);
    RecordingProducer stranger("bullet", 1);
    EXPECT_THROW(projectiles.release_producer(&stranger), std::runtime_error);

    AmmoBox* box = projectiles.create_ammo_box();
    EXPECT_EQ(box->type_count(), 1);
    box->set_ammo(0, 80);
    EXPECT_EQ(box->count(0), 50u);
    box->add_ammo(0, -70);
    EXPECT_EQ(box->count(0), 0u);
    box->set_ammo(3, 1);  // out of range: nothing
    AmmoBox::destroy(box);
    projectiles.kill_all();
    EXPECT_EQ(fake_arms::state(projectiles).kill_all_calls, 1);
}

TEST(FakePickUpManager, RegistersWithTheRouterAnswersTypesAndAppendsTheGivenSpawns)
{
    MessageRouter router;
    {
        PickUpManager pickups(nullptr);
        EXPECT_EQ(router.receivers(), std::vector<MessageReceiver*>{&pickups});
        fake_arms::state(pickups).types = {"health", "nitro"};
        EXPECT_EQ(pickups.find_type("nitro"), 1);
        EXPECT_EQ(pickups.find_type("ammo"), -1);
        const qrn::Vector3 at{5, 0, 5};
        pickups.spawn_pickup(1, true, &at, nullptr, nullptr, -1);
        EXPECT_EQ(fake_arms::state(pickups).log.named("spawn_pickup").front().args,
                  (std::vector<std::string>{"1", "true", "(5, 0, 5)", "(0, 0, 0)", "(0, 0, 0)", "-1"}));
        SpawnPickUpMessage spawn;
        spawn.pickup_id = 9;
        fake_arms::state(pickups).to_send = {spawn, spawn};
        MessagePackage package;
        pickups.send_all_pickups(package);
        struct Receiver : MessageReceiver {
            std::vector<std::int32_t> ids;
            void on_spawn_pickup(SpawnPickUpMessage& m) override { ids.push_back(m.pickup_id); }
        } receiver;
        package.messages.seek(0);
        package.dispatchMessages({&receiver});
        EXPECT_EQ(receiver.ids, (std::vector<std::int32_t>{9, 9}));
    }
    EXPECT_TRUE(router.receivers().empty());
}

TEST(FakeWeaponRack, MountsOnlyAcceptedWeaponsAndStepsThroughItsGuns)
{
    WeaponRack rack(nullptr, nullptr);
    rack.add_weapon_name("minigun");
    rack.add_weapon_name("rocket");
    EXPECT_FALSE(rack.add_gun("laser"));
    EXPECT_TRUE(rack.add_gun("minigun"));
    EXPECT_TRUE(rack.add_gun("rocket"));
    EXPECT_EQ(rack.gun_count(), 2);
    EXPECT_EQ(rack.current_gun()->name(), "minigun");
    rack.next_gun();
    EXPECT_EQ(rack.current_gun()->name(), "rocket");
    EXPECT_EQ(rack.threat_vector({}, {}, 1.0f), qrn::Vector3{});
    rack.clear_guns();
    EXPECT_EQ(rack.current_gun(), nullptr);
}

TEST(FakeEffects, FindEffectUsesTheNameTableAndSpawnRefusesUnknownIds)
{
    EffectManager effects(nullptr);
    EXPECT_EQ(effects.find_effect("effect3"), 3);
    EXPECT_EQ(effects.find_effect("sparks"), -1);
    fake_effects::state(effects).ids["sparks"] = 7;
    const EffectTransform where{{1, 2, 3}, {}, {0, 1, 0}};
    struct Case {
        int id;
        bool started;
    };
    for (const Case& c : {Case{0, true}, Case{7, true}, Case{6, false}, Case{-1, false}})
        EXPECT_EQ(effects.spawn_effect(c.id, &where, 0.5f), c.started) << c.id;
    ASSERT_EQ(fake_effects::state(effects).spawns.size(), 2u);
    EXPECT_EQ(fake_effects::state(effects).spawns[1].transform.direction, (qrn::Vector3{0, 1, 0}));
}

TEST(FakeTextureManager, SharesKnownTexturesAndCallsTheFatalHookForMissingOnes)
{
    qrn::EngineContext context("");
    qrn::testing::RecordingDevice device;
    TextureManager textures(device);
    fake_effects::state(textures).available = {"blip"};
    qrn::Texture* first = textures.load_texture("hud", "blip", false, false, true);
    EXPECT_EQ(textures.load_texture("hud", "blip", false, false, true), first);
    EXPECT_EQ(fake_effects::state(textures).uses["blip"], 2);
    EXPECT_THROW(textures.load_texture("hud", "missing", false, false, true), std::runtime_error);
    std::string fatal;
    fake_effects::state(textures).fatal_error = [&](const std::string& name) { fatal = name; };
    EXPECT_EQ(textures.load_texture("hud", "gone", false, false, true), nullptr);
    EXPECT_EQ(fatal, "gone");
}

TEST(FakeInterface, TheRadarKeepsEntriesAndTheHudCountsUpdates)
{
    Radar radar;
    int owner = 0;
    BlipRadarObject blip;
    radar.set_entry_color(&owner, {1, 0, 0, 1});  // no entry yet: nothing
    radar.add_entry(&owner);
    radar.add_entry(&owner);
    radar.attach(&owner, &blip);
    radar.set_entry_color(&owner, {1, 1, 0, 1});
    radar.set_entry_visible(&owner, false);
    const auto& entry = fake_interface::state(radar).entries.at(&owner);
    EXPECT_EQ(entry.objects, std::vector<RadarObject*>{&blip});
    EXPECT_EQ(entry.color.g, 1.0f);
    EXPECT_FALSE(entry.visible);
    radar.remove_entry(&owner);
    EXPECT_TRUE(fake_interface::state(radar).entries.empty());

    blip.fade_in(0.1f);
    blip.set_opacity(0.0f);
    EXPECT_EQ(fake_interface::state(blip).log.names(), (std::vector<std::string>{"fade_in", "set_opacity"}));

    HUD hud(nullptr, nullptr);
    hud.time_for_update();
    hud.set_player(nullptr);
    EXPECT_EQ(fake_interface::state(hud).time_for_update_calls, 2);
    EXPECT_NE(hud.radar(), nullptr);
}

TEST(FakeNavigation, LoadsNothingButStillRefusesAMissingWaypointFile)
{
    ObstacleMap obstacles;
    WaypointGraph graph;
    EXPECT_THROW(graph.load(nullptr, {1000.0f, 1000.0f}, obstacles), std::runtime_error);
    EXPECT_FALSE(obstacles.blocked(0, 0));
    WaypointPaths paths;
    EXPECT_TRUE(paths.check_complete());
    fake_navigation::state(paths).complete = false;
    EXPECT_FALSE(paths.check_complete());
    EXPECT_EQ(AvoidDummy::create(nullptr, true), nullptr);
}

TEST(FakeDrivers, TheLinkFakeDriverCountsRecordsAndDiesOnce)
{
    GameWorld world;
    FakeDriver driver(&world, 100.0f, 5, "Alpha");
    ASSERT_NE(driver.car(), nullptr);
    fake_driver::state(driver).position = {1, 2, 3};
    EXPECT_EQ(*driver.position(), (qrn::Vector3{1, 2, 3}));
    driver.update();
    driver.update();
    driver.update_radar();
    driver.die();
    driver.die();
    driver.set_target(0x301);
    EXPECT_EQ(fake_driver::state(driver).updates, 2);
    EXPECT_EQ(fake_driver::state(driver).radar_updates, 1);
    EXPECT_EQ(fake_driver::state(driver).log.count("die"), 1u);
    EXPECT_EQ(driver.target(), 0x301);
    EXPECT_EQ(driver.order_word(), -1);
    EXPECT_EQ(driver.track_point(-1), driver.track_point(63));

    FakeAIDriver ai(&world);
    ai.set_attacker(0x101);
    ai.snap_to_formation();
    EXPECT_TRUE(ai.is_a(class_id::AIController));
    EXPECT_EQ(ai.calls.names(), (std::vector<std::string>{"set_attacker", "snap_to_formation"}));
}

TEST(FakeCarAndCamera, RecordMovesAndFollowTheCar)
{
    Car car(nullptr);
    car.move_to({1, 0, 2}, true, false);
    car.step(1.0f / 64.0f, 0.0f);
    car.nr_nitro = 3;
    car.add_nitro(5);
    EXPECT_EQ(car.position(), (qrn::Vector3{1, 0, 2}));
    EXPECT_EQ(fake_car::state(car).steps, 1);
    EXPECT_EQ(car.nitro_count, 3);
    Car::pre_load(nullptr, "buggy");
    EXPECT_EQ(fake_car::pre_loads().named("pre_load").back().args.back(), "buggy");

    GameCamera camera(nullptr);
    EXPECT_EQ(camera.mode(), GameCamera::kSpectator);
    camera.follow();
    camera.set_car(nullptr);
    EXPECT_EQ(camera.mode(), GameCamera::kFollow);
    EXPECT_EQ(fake(camera).log.names(), (std::vector<std::string>{"set_mode", "set_car"}));
}

TEST(TestWorld, TheClockRunsOnlyAfterItStartsAndTheCinemaFlagIsCopiedPerFrame)
{
    GameWorld world;
    test_world::state(world).clock_delta = 0.5f;
    world.frame();
    EXPECT_FLOAT_EQ(world.game_time(), 0.0f);
    world.enter();
    world.set_cinema_requested(false);
    EXPECT_TRUE(world.cinema_active());
    world.frame();
    world.frame();
    EXPECT_FLOAT_EQ(world.game_time(), 1.0f);
    EXPECT_FLOAT_EQ(world.frame_time(), 0.5f);
    EXPECT_FALSE(world.cinema_active());
    ASSERT_NE(world.display_list(), nullptr);
    world.leave();
    EXPECT_EQ(world.display_list(), nullptr);
    EXPECT_EQ(world.playfield().owner(), &world);
    EXPECT_EQ(world.playfield().object_manager(), nullptr);
    EXPECT_EQ(world.playfield().clan_by_id(3)->name(), "Bikers Clan");
    EXPECT_EQ(world.playfield().clan_by_id(6), nullptr);
}

}  // namespace

namespace {

TEST(FakeLandscape, AnswersFromItsHeightFunctionAndRecordsTheTerrainEdits)
{
    qrn::FileArchiveLocator locator;
    Landscape land(locator, nullptr);
    fake_landscape::terrain(land).height = [](float x, float) { return x < 500.0f ? 0.0f : 100.0f; };
    EXPECT_FLOAT_EQ(land.height_at(10, -10), 0.0f);
    EXPECT_FLOAT_EQ(land.height_at(600, -10), 100.0f);
    EXPECT_EQ(land.normal_at(0, 0), (qrn::Vector3{0, 1, 0}));
    EXPECT_TRUE(land.contains(10, -10));
    EXPECT_FALSE(land.contains(-10, -10));
    ASSERT_NE(land.heightmap_data(), nullptr);

    struct Case {
        const char* what;
        qrn::Vector3 start;
        qrn::Vector3 direction;
        float length;
        float fraction;
    };
    const Case cases[] = {
        {"down onto flat ground", {10, 50, -10}, {0, -1, 0}, 100, 0.5f},
        {"level into the step", {0, 50, -10}, {1, 0, 0}, 1000, 0.5f},
        {"too short", {10, 50, -10}, {0, -1, 0}, 40, -1.0f},
        {"starting below the ground", {600, 50, -10}, {0, 1, 0}, 10, 0.0f},
    };
    for (const Case& c : cases) {
        ContactRecord hit{};
        EXPECT_NEAR(land.ray_cast(c.start, c.direction, c.length, hit), c.fraction, 1e-3f) << c.what;
    }
    land.apply_crater(1, 2, 3, 5000);
    land.update_gravel(0, 50, 0);
    EXPECT_EQ(land.stamp_block("boom0", 1, 2, true, false, false, true), -1);
    EXPECT_EQ(fake_landscape::terrain(land).log.names(),
              (std::vector<std::string>{"apply_crater", "update_gravel", "stamp_block"}));
}

}  // namespace
