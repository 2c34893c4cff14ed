#include <filesystem>
#include <functional>
#include <string>

#include "Source/InGame/Core/CarController.h"
#include "Source/InGame/Core/ClassIds.h"
#include "Source/InGame/Core/MessageRouter.h"
#include "Source/InGame/Object/weapons/Fort.h"
#include "Source/Landscape/Landscape.h"
#include "engine/scene/camera.h"
#include "tests/fakes/Car/FakeCar.h"
#include "tests/fakes/GameWorld/FakeGameCamera.h"
#include "tests/fakes/InGame/FakeMessageRouter.h"
#include "tests/fakes/Interface/FakeInterface.h"
#include "tests/fakes/effects/FakeEffects.h"
#include "tests/fakes/weapons/FakeArms.h"
#include "tests/map_start/map_start_support.h"
#include "tests/support/memory_data_store.h"

namespace {

using map_start_test::MapFiles;
using map_start_test::MapFixture;

// A script that records where it came from and counts its "init" calls.
std::string probe_script(const std::string& origin)
{
    return "import ScriptDatabase;\ninit() { ScriptDatabase.set_value(\"probe\", \"from\", \"" + origin +
           "\"); ScriptDatabase.set_value(\"probe\", \"runs\", ScriptDatabase.value(\"probe\", \"runs\") + 1); }\n";
}

class MapStart : public MapFixture {
protected:
    MapStart()
    {
        player_group();
        map_records();
        settings().setValue("probe", "runs", 0);
    }
};

TEST_F(MapStart, BuildsTheMapInTheLoadersOrderAndRunsInitOnce)
{
    MapFiles files;
    files.script = probe_script("plain");
    write_map("dunes", files);
    make_world();

    ASSERT_EQ(start_error("dunes"), "no error");

    EXPECT_EQ(debug_output.find("Load Particle mgr... Done\n"), 0u);
    const char* steps[] = {"Load Particle mgr 2.. Done\n", "Landscape - Load Heightmap... Done\n",
                           "AvoidMap - Loading... Done\n",  "Graph - Loading... Done\n",
                           "Object Manager - Load Map... Done\n", "Landscape - Load Gravel... Done\n",
                           "FAILED to load game_dialog.xml"};
    std::size_t at = 0;
    for (const char* step : steps) {
        const std::size_t found = debug_output.find(step, at);
        ASSERT_NE(found, std::string::npos) << step;
        at = found;
    }
    EXPECT_TRUE(debug_output.ends_with("PlayfieldDescription Done..\n"));

    EXPECT_EQ(settings().get_string("probe", "from"), "plain");
    EXPECT_EQ(settings().get_integer("probe", "runs"), 1);
    EXPECT_EQ(field().map_name, "dunes");
    // The view camera's lens and the environment's current camera.
    EXPECT_FLOAT_EQ(field().camera->field_of_view, 75.0f * 3.14159265f / 180.0f);
    EXPECT_FLOAT_EQ(field().camera->far_distance, 32000.0f);
    EXPECT_EQ(environment.camera, field().camera.get());

    ASSERT_EQ(playfield().cars().size(), 1u);
    CarController* player = playfield().cars().front();
    EXPECT_TRUE(player->is_a(class_id::InteractiveController));
    EXPECT_EQ(fake(*field().game_camera).car, player);
    EXPECT_EQ(fake_interface::state(*field().hud).player, player);
    // All five markers exist once init runs.
    EXPECT_NE(field().friend_marker, nullptr);
    EXPECT_NE(field().target_marker, nullptr);
    EXPECT_NE(field().crosshair, nullptr);
    EXPECT_EQ(fake(*field().object_manager).log.count("build_quadtree"), 1u);
}

struct FailureCase {
    const char* name;
    std::function<void(MapFiles&)> files;
    std::function<void(MapFixture&)> setup;
    const char* map;
    const char* error;        // "no error" when the map starts
    const char* ran_through;  // debug output the loader wrote before the failure
};

const FailureCase kFailures[] = {
    {"enciphered_script_alone",
     [](MapFiles& f) {
         f.script.reset();
         f.enciphered_script = probe_script("enc");
     },
     nullptr, "dunes", "no error", "PlayfieldDescription Done..\n"},
    {"plain_script_wins",
     [](MapFiles& f) {
         f.script = probe_script("plain");
         f.enciphered_script = probe_script("enc");
     },
     nullptr, "dunes", "no error", "PlayfieldDescription Done..\n"},
    {"no_script_after_the_whole_loader", [](MapFiles& f) { f.script.reset(); }, nullptr, "dunes",
     "Could not find map script for map dunes", "PlayfieldDescription Done..\n"},
    {"script_without_init", [](MapFiles& f) { f.script = "helper() { }\n"; }, nullptr, "dunes", "no error",
     "PlayfieldDescription Done..\n"},
    {"no_waypoint_graph_after_obstacles", [](MapFiles& f) { f.waypoints = false; }, nullptr, "dunes",
     "missing .wp-file", "AvoidMap - Loading... Done\nGraph - Loading... "},
    {"no_obstacle_image", [](MapFiles& f) { f.obstacles = false; }, nullptr, "dunes",
     "Could not load obstacle map for map dunes", "AvoidMap - Loading... "},
    {"terrain_not_loaded", nullptr, [](MapFixture&) { fake_landscape::load_answer() = false; }, "dunes",
     "Could not load terrain for map dunes", "Landscape - Load Heightmap... "},
    {"no_player_spawn_position", nullptr,
     [](MapFixture& m) { m.settings().setValue("player_squad_a", "spawn_position", ""); }, "dunes",
     "No player_squad_a->spawn_position", "Landscape - Load Gravel... Done\n"},
    {"name_leading_out_of_the_maps", nullptr, nullptr, "..\\x", "Could not start map ..\\x", ""},
    {"name_with_a_separator", nullptr, nullptr, "dunes/x", "Could not start map dunes/x", ""},
    {"name_of_no_map_folder", nullptr, nullptr, "nowhere", "Could not start map nowhere", ""},
    {"name_with_a_control_byte", nullptr, nullptr, "du\nnes", "Could not start map du\nnes", ""},
};

class MapStartFailures : public MapStart, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(MapStartFailures, FailWithTheirTextAfterTheStepsBefore)
{
    const FailureCase& c = GetParam();
    MapFiles files;
    files.script = probe_script("plain");
    if (c.files) c.files(files);
    write_map("dunes", files);
    if (c.setup) c.setup(*this);
    make_world();

    EXPECT_EQ(start_error(c.map), c.error);
    EXPECT_NE(debug_output.find(c.ran_through), std::string::npos) << debug_output;
    if (std::string(c.name) == "enciphered_script_alone") EXPECT_EQ(settings().get_string("probe", "from"), "enc");
    if (std::string(c.name) == "plain_script_wins") EXPECT_EQ(settings().get_string("probe", "from"), "plain");
    // A refused name touches no file: nothing was loaded.
    if (c.ran_through[0] == '\0') {
        EXPECT_TRUE(debug_output.empty());
        EXPECT_EQ(field().friend_marker, nullptr);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, MapStartFailures, ::testing::ValuesIn(kFailures),
                         [](const auto& info) { return std::string(info.param.name); });

// The definition files of the effects, projectiles and pickups: plain, else
// enciphered, else none (no failure).
TEST_F(MapStart, LoadsTheDefinitionFilesThatExist)
{
    write_map("dunes");
    folder.write("data/effects/game_effects.xml.enc", "x");
    folder.write("data/weapons/game_projectiles.xml", "x");
    folder.write("data/weapons/game_projectiles.xml.enc", "x");
    make_world();
    ASSERT_EQ(start_error("dunes"), "no error");

    EXPECT_EQ(fake_effects::state(*field().effect_manager).log.named("load"),
              (std::vector<Call>{{"load", {"true"}}}));
    EXPECT_EQ(fake_arms::state(*field().projectile_manager).log.named("load"),
              (std::vector<Call>{{"load", {"false"}}}));
    EXPECT_EQ(fake_arms::state(*field().pickup_manager).log.count("load"), 0u);
    EXPECT_EQ(fake_arms::state(*field().pickup_manager).log.count("clear"), 1u);
}

TEST_F(MapStart, LoadsAReadOnlyPickupsFile)
{
    write_map("dunes");
    const std::string pickups = folder.write("data/pickups/pickups.xml", "<pickups/>");
    std::filesystem::permissions(pickups, std::filesystem::perms::owner_read | std::filesystem::perms::group_read);
    make_world();
    ASSERT_EQ(start_error("dunes"), "no error");
    EXPECT_EQ(fake_arms::state(*field().pickup_manager).log.count("load"), 1u);
}

TEST_F(MapStart, BuildsFortsFromTheLastPlaceAndReportsAnUnknownClanOnce)
{
    write_map("dunes");
    map_records([](ObjectManager::State& state) {
        FortPlace first;
        first.file = "tower_a";
        first.clan = "hitech";
        FortPlace second;
        second.file = "tower_b";
        second.clan = "pirates";
        state.fort_places = {first, second};
    });
    make_world();
    ASSERT_EQ(start_error("dunes"), "no error");

    ASSERT_EQ(playfield().forts().size(), 2u);
    const Call built_first = fake_arms::state(*playfield().forts()[0]).log.named("load").at(0);
    const Call built_second = fake_arms::state(*playfield().forts()[1]).log.named("load").at(0);
    EXPECT_EQ(built_first.args.at(0), "outposts");
    EXPECT_EQ(built_first.args.at(1), "tower_b");
    EXPECT_EQ(built_first.args.at(2), "null");
    EXPECT_EQ(built_second.args.at(1), "tower_a");
    EXPECT_EQ(built_second.args.at(2), call_arg::text(playfield().clan_by_name("Hitech Clan")));
    EXPECT_EQ(built_second.args.at(3), "null");
    EXPECT_EQ(boxes, (std::vector<std::string>{"Fort Error: Fort 'tower_b' - 'pirates' is no clan"}));
}

TEST_F(MapStart, GivesEveryEmitterThePlayersCarAsOwnerAndKeepsTheFirstOfAName)
{
    write_map("dunes");
    map_records([](ObjectManager::State& state) {
        state.projectile_places = {{"gate", "rocket", {1, 2, 3}, {0, 0, 1}},
                                   {"gate", "rocket", {9, 9, 9}, {1, 0, 0}},
                                   {"hill", "plasma", {4, 5, 6}, {0, 1, 0}}};
    });
    make_world();
    fake_arms::state(*field().projectile_manager).types = {"rocket"};
    ASSERT_EQ(start_error("dunes"), "no error");

    const ObjectHandle player = playfield().cars().front()->handle();
    ASSERT_EQ(field().emitters.size(), 2u);
    const ProjectileEmitter& gate = field().emitters.at("gate");
    EXPECT_EQ(gate.owner, player);
    EXPECT_FLOAT_EQ(gate.position.x, 1.0f);
    ASSERT_NE(gate.producer, nullptr);
    EXPECT_EQ(static_cast<RecordingProducer*>(gate.producer)->owner, player);
    const ProjectileEmitter& hill = field().emitters.at("hill");
    EXPECT_EQ(hill.owner, player);
    EXPECT_EQ(hill.producer, nullptr);
}

TEST_F(MapStart, PreloadsTheListedCarsInOrder)
{
    write_map("dunes");
    settings().setValue("cars", "preload", "a  b\tc");
    fake_car::pre_loads().clear();
    make_world();
    ASSERT_EQ(start_error("dunes"), "no error");
    std::vector<std::string> names;
    for (const Call& call : fake_car::pre_loads().named("pre_load")) names.push_back(call.args.at(1));
    EXPECT_EQ(names, (std::vector<std::string>{"a", "b", "c"}));
}

TEST_F(MapStart, InASessionTheLoaderTakesTheServersFilesAttachesTheRouterAndSendsReady)
{
    MapFiles files;
    files.script.reset();
    write_map("dunes", files);
    map_records([](ObjectManager::State& state) {
        FortPlace fort;
        fort.file = "tower_a";
        fort.clan = "hitech";
        state.fort_places = {fort};
        state.projectile_places = {{"gate", "rocket", {1, 2, 3}, {0, 0, 1}}};
    });
    fake(connection).state = ConnectionManager::kConnected;
    install_recording_client(connection);
    qrn::Archive served = corvane_test::fixed_archive("game_projectiles.xml", std::string("<projectiles/>"));
    fake(connection).archives["Data\\Weapons\\game_projectiles.xml"] = &served;
    MessageRouter router;
    make_world();

    ASSERT_EQ(start_error("dunes"), "no error");

    // No map script, forts, player's group or emitters: the cars arrive from the host.
    EXPECT_TRUE(playfield().cars().empty());
    EXPECT_TRUE(playfield().forts().empty());
    EXPECT_TRUE(field().emitters.empty());
    EXPECT_EQ(fake_arms::state(*field().projectile_manager).log.named("load"),
              (std::vector<Call>{{"load", {"false"}}}));
    EXPECT_EQ(TestAccess::state(router).attached, connection.client());
    const std::vector<Call> sent = fake(connection).log.named("send");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].args.at(0), std::to_string(0x50cc1967u));
    EXPECT_TRUE(debug_output.ends_with("PlayfieldDescription Done..\n"));
}

}  // namespace
