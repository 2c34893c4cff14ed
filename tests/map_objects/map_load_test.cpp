// Loading a map's objects from files written in the test: spawn points,
// sound emitters, fort, pickup, projectile and named places, area boxes,
// environment objects on the ground or at their node's height, animated
// objects, cameras, the light file and the waypoint check.

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "Source/Multiplayer/Server.h"
#include "Source/Shell/context.h"
#include "Source/Sound/sound_manager.h"
#include "engine/scene/camera.h"
#include "platform/ui/message_box.h"
#include "platform/win32/registry_store.h"
#include "tests/fakes/Multiplayer/FakeServer.h"
#include "tests/map_objects/map_support.h"
#include "tests/sound/sound_test_support.h"
#include "tests/support/temp_folder.h"

namespace {

using map_test::Field;

std::string dummy(const std::string& name, const std::string& position)
{
    return "  <dummy name=\"" + name + "\" position=\"" + position + "\"/>\n";
}

// A model node of the map; text uses the escapes \r and \n.
std::string model(const std::string& name, const std::string& text, const std::string& position = "0 0 0")
{
    return "  <model name=\"" + name + "\" primitive=\"box\" size=\"2 2 2\" position=\"" + position +
           "\" materials=\"m\"><text>" + text + "</text></model>\n";
}

// The upright turn of the scene leaves rounding noise in the last bits.
void expect_near(const qrn::Vector3& actual, const qrn::Vector3& expected)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-4f);
    EXPECT_NEAR(actual.y, expected.y, 1e-4f);
    EXPECT_NEAR(actual.z, expected.z, 1e-4f);
}

using world_test::MessageBoxes;

class MapLoad : public ::testing::Test {
protected:
    MapLoad() { context_.set_sound_manager(&sounds_); }

    // Writes the map "testmap" (its scene nodes and, when given, its light
    // file) and an environment object "rock" with optional properties.
    void write_map(const std::string& nodes, const std::optional<std::string>& light = std::nullopt,
                   const std::optional<std::string>& rock_properties = std::nullopt)
    {
        auto& tree = field_.tree();
        std::string scene = world_test::model_bytes("<scene>\n  <material name=\"m\"/>\n" + nodes + "</scene>\n");
        // Scene descriptions cannot hold '<' in a text: "[pickup]" stands for the
        // element and is put right in the file (the same length).
        for (const auto& [from, to] : {std::pair{"[pickup]", "<pickup>"}, std::pair{"[/pickup]", "</pickup>"}})
            for (std::size_t at = scene.find(from); at != std::string::npos; at = scene.find(from, at))
                scene.replace(at, std::string(from).size(), to);
        tree.write("data/maps/testmap/testmap-a.QUORIN", scene);
        if (light) tree.write("data/maps/testmap/testmap_light.txt", *light);
        tree.write("data/graphics/environment/rock/rock-a.QUORIN", world_test::model_bytes(map_test::crate_scene()));
        if (rock_properties) tree.write("data/graphics/environment/rock/properties.txt", *rock_properties);
        field_.reindex();
    }
    bool load() { return field_.manager().load_map("testmap"); }
    ObjectManager::State& state() { return field_.state(); }
    std::vector<std::string> spawn_calls() const
    {
        std::vector<std::string> out;
        if (server_)
            for (const auto& call : fake(*server_).log.named("addSpawnPoint")) out.push_back(call.args[0] + " " + call.args[1]);
        return out;
    }

    // The sound system goes last: the map's emitters are released with the manager.
    corvane_test::TempFolder registry_folder_;
    win32::RegistryStore registry_{(registry_folder_.path() / "registry").string()};
    Context context_{registry_};
    corvane_test::FakeSound sound_backend_;
    SoundManager sounds_{44100, 32, 0};
    std::unique_ptr<Server> server_;
    Field field_;
    MessageBoxes boxes_;
};

// ---- the table of the main cases ----

struct LoadCase {
    const char* what;
    std::string nodes;
    bool with_server = false;
    std::optional<std::string> light;
    const char* error = nullptr;  // a text the load error holds, when it fails
    std::function<void(MapLoad&)> check;
};

class MapLoadCases : public MapLoad, public ::testing::WithParamInterface<LoadCase> {
public:
    using MapLoad::boxes_;
    using MapLoad::sound_backend_;
    using MapLoad::spawn_calls;
    using MapLoad::state;
};

TEST_P(MapLoadCases, LoadTheMapsPlacesOrFailWithAClearError)
{
    const LoadCase& c = GetParam();
    if (c.with_server) server_ = std::make_unique<Server>();
    write_map(c.nodes, c.light);
    if (c.error != nullptr) {
        try {
            load();
            ADD_FAILURE() << "the load did not fail";
        } catch (const std::runtime_error& error) {
            EXPECT_NE(std::string(error.what()).find(c.error), std::string::npos) << error.what();
        }
        return;
    }
    EXPECT_TRUE(load());
    c.check(*this);
}

const std::string kSpawns = dummy("SPAWN_TEAM3x", "10 20 30") + dummy("SPAWN_TEAM9", "1 0 0") + dummy("SPAWNER", "2 0 0");

INSTANTIATE_TEST_SUITE_P(
    Cases, MapLoadCases,
    ::testing::Values(
        LoadCase{"spawn_points_reach_the_server", kSpawns, true, std::nullopt, nullptr,
                 [](MapLoad& t) {
                     auto& m = static_cast<MapLoadCases&>(t);
                     // The models are z-up: the node's (x, y, z) is the game's (x, z, -y).
                     EXPECT_EQ(m.spawn_calls(), (std::vector<std::string>{"(10, 30, -20) 3", "(1, 0, 0) -1",
                                                                          "(2, 0, 0) -1"}));
                     ASSERT_EQ(m.state().named_nodes.size(), 3u);
                     EXPECT_EQ(m.state().named_nodes[0].name, "SPAWN_TEAM3x");
                 }},
        LoadCase{"spawn_points_without_server_are_only_named_nodes", kSpawns, false, std::nullopt, nullptr,
                 [](MapLoad& t) {
                     auto& m = static_cast<MapLoadCases&>(t);
                     EXPECT_TRUE(m.spawn_calls().empty());
                     EXPECT_EQ(m.state().named_nodes.size(), 3u);
                 }},
        LoadCase{"a_sound_node_plays_its_file_looping", model("hum", "sound\\r\\nsound: x.wav\\r\\nvolume: 0.5", "4 0 0"),
                 false, std::nullopt, nullptr,
                 [](MapLoad& t) {
                     auto& m = static_cast<MapLoadCases&>(t);
                     ASSERT_EQ(m.state().sound_emitters.size(), 1u);
                     const SoundInstance& sound = *m.state().sound_emitters[0];
                     EXPECT_FLOAT_EQ(sound.volume(), 0.5f);
                     EXPECT_EQ(sound.loop_mode(), FSOUND_LOOP_NORMAL);
                     EXPECT_EQ(sound.min_distance(), 0.0f);
                     EXPECT_EQ(sound.max_distance(), 1000.0f);
                     EXPECT_NE(m.sound_backend_.fake.sample_named("data\\sound\\x.wav"), nullptr);
                 }},
        LoadCase{"a_fortress_node_is_a_fort_place", model("fortress", "BigFort\\nRed Clan", "0 0 0"), false,
                 std::nullopt, nullptr,
                 [](MapLoad& t) {
                     auto& m = static_cast<MapLoadCases&>(t);
                     ASSERT_EQ(m.state().fort_places.size(), 1u);
                     EXPECT_EQ(m.state().fort_places[0].file, "BigFort");
                     EXPECT_EQ(m.state().fort_places[0].clan, "red clan");
                     EXPECT_TRUE(m.state().animated_objects.empty());
                 }},
        LoadCase{"a_gap_in_the_waypoints_is_shown_and_the_load_goes_on",
                 model("wp_a00", "", "0 0 0") + model("wp_a02", "", "10 0 0") + dummy("SPAWN_1", "0 0 0"), false,
                 std::nullopt, nullptr,
                 [](MapLoad& t) {
                     auto& m = static_cast<MapLoadCases&>(t);
                     EXPECT_EQ(std::count(m.boxes_.shown.begin(), m.boxes_.shown.end(),
                                          "Waypoints not ok: Waipoints not ok"),
                               1);
                     EXPECT_EQ(m.state().named_nodes.size(), 1u);
                 }},
        LoadCase{"an_over_long_word_of_the_light_file_fails_the_load", dummy("SPAWN", "0 0 0"), false,
                 "sun_color: " + std::string(256, 'f'), "testmap_light.txt: a word is longer than 255 characters",
                 {}},
        LoadCase{"an_over_long_sound_key_fails_the_load", model("hum", "sound\\r\\n" + std::string(64, 'k') + " x"),
                 false, std::nullopt, "sound node hum: a word is longer than 63 characters", {}},
        LoadCase{"a_sound_file_outside_the_sound_folder_is_refused",
                 model("hum", "sound\\r\\nsound: ..\\\\..\\\\secret.wav"), false, std::nullopt,
                 "node hum names a file outside its folder", {}},
        LoadCase{"an_environment_object_outside_its_folder_is_refused", model("thing", "..\\\\rock"), false,
                 std::nullopt, "node thing names a file outside its folder", {}},
        LoadCase{"a_short_sound_text_plays_nothing", model("hum", "sound"), false, std::nullopt, nullptr,
                 [](MapLoad& t) { EXPECT_TRUE(static_cast<MapLoadCases&>(t).state().sound_emitters.empty()); }}),
    [](const auto& info) { return std::string(info.param.what); });

// ---- the light file ----

TEST_F(MapLoad, ALightFileWithOnlyAnAmbientColourKeepsTheDefaultSunAndShadow)
{
    write_map(dummy("SPAWN", "0 0 0"), "ambient_color: 203040");
    load();
    EXPECT_EQ(state().ambient_color, 0x203040u);
    EXPECT_EQ(state().sun_color, 0x00FF00u);
    EXPECT_EQ(state().sun_falloff_start, 100.0f);
    EXPECT_EQ(state().sun_falloff_end, 1000.0f);
    EXPECT_EQ(state().sun_light.colour, (std::array<float, 4>{0, 1, 0, 0}));
    EXPECT_EQ(state().shadow_light.colour, (std::array<float, 4>{1, 0, 0, 0}));
    // Without "sun_direction:" the sun stands at 45 degrees.
    EXPECT_NEAR(state().sun_light.world_matrix().m[1][1], std::cos(135.0f * 3.14159265f / 180.0f), 1e-5f);
    // The shadow light points straight down.
    EXPECT_EQ(state().shadow_light.world_matrix().row(2), qrn::Vector3(0, -1, 0));
}

TEST_F(MapLoad, TheLightFileSetsEveryKeyTheLastValueWinningAndSkipsOtherWords)
{
    write_map(dummy("SPAWN", "0 0 0"),
              "# sun\nsun_color: 102030 sun_color: 0xFF8000 sun_direction: 90 sun_multiplier: 2\n"
              "sun_falloff_start: 300 sun_falloff_end: 0 shadow_color: 808080 shadow_multiplier: 0.5\n"
              "shadow_falloff: 250 Sun_Color: 000000\n");
    load();
    EXPECT_EQ(state().sun_color, 0xFF8000u);
    EXPECT_EQ(state().sun_multiplier, 2.0f);
    EXPECT_EQ(state().sun_falloff_start, 300.0f);
    EXPECT_EQ(state().sun_falloff_end, 0.0f);
    EXPECT_EQ(state().shadow_falloff, 250.0f);
    // The multiplier is applied per object, not to the sun's colour.
    EXPECT_FLOAT_EQ(state().sun_light.colour[1], 128.0f / 255.0f);
    EXPECT_FLOAT_EQ(state().shadow_light.colour[0], 0.5f * 128.0f / 255.0f);
    EXPECT_NEAR(state().sun_light.world_matrix().m[1][1], 0.0f, 1e-5f);
    EXPECT_TRUE(state().sun_light.cache_flags() & qrn::Light::kChanged);
}

TEST_F(MapLoad, WithoutALightFileTheLightsKeepTheirConstructionColours)
{
    const auto sun = state().sun_light.colour;
    write_map(dummy("SPAWN", "0 0 0"));
    load();
    EXPECT_EQ(state().sun_light.colour, sun);
    EXPECT_EQ(state().sun_color, 0x00FF00u);
}

// ---- places and environment objects ----

TEST_F(MapLoad, SpecialNodesBecomeTheirPlaces)
{
    write_map(model("crate1", "[pickup][/pickup]", "1 2 3") + model("start", "special", "5 0 0") +
              model("zone", "areabox", "100 0 0") + model("pit", "gibbox", "0 0 0") +
              model("projectile_1", "Rocket fast", "7 0 0") + model("plain", "") + dummy("SPAWN", "0 0 0"));
    load();
    ASSERT_EQ(state().pickup_places.size(), 1u);
    EXPECT_EQ(state().pickup_places[0].text, "<pickup></pickup>");
    expect_near(state().pickup_places[0].position, {1, 3, -2});
    ASSERT_NE(field_.manager().find_named_node("start"), nullptr);
    expect_near(field_.manager().find_named_node("start")->position, {5, 0, 0});
    ASSERT_EQ(state().area_boxes.size(), 2u);
    // The area box is the node's 2-unit box where the node stands.
    EXPECT_EQ(field_.manager().areaboxes_at(100.5f, 0.5f, 0.5f), std::vector<std::string>{"zone"});
    EXPECT_TRUE(field_.manager().areaboxes_at(101.5f, 0, 0).empty());
    EXPECT_TRUE(field_.manager().areabox_flag("pit"));
    EXPECT_FALSE(field_.manager().areabox_flag("zone"));
    ASSERT_EQ(state().projectile_places.size(), 1u);
    EXPECT_EQ(state().projectile_places[0].projectile, "Rocket");
    expect_near(state().projectile_places[0].position, {7, 0, 0});
    EXPECT_NEAR(state().projectile_places[0].direction.y, 1.0f, 1e-5f);  // the model's z axis is the game's up
    EXPECT_TRUE(state().instances.empty());
}

struct GroundCase {
    const char* what;
    std::optional<std::string> properties;
    float height;
};

class EnvironmentObjects : public MapLoad, public ::testing::WithParamInterface<GroundCase> {};

TEST_P(EnvironmentObjects, StandOnTheTerrainUnlessTheirPropertiesKeepTheNodesHeight)
{
    field_.terrain().height = [](float x, float) { return x * 2.0f; };
    write_map(model("r1", "rock", "50 0 40"), std::nullopt, GetParam().properties);
    load();
    ASSERT_EQ(state().instances.size(), 1u);
    const CollisionInstance& rock = state().instances[0];
    EXPECT_FLOAT_EQ(rock.position.x, 50.0f);
    EXPECT_FLOAT_EQ(rock.position.y, GetParam().height);
    EXPECT_NEAR(rock.position.z, 0.0f, 1e-4f);
    EXPECT_GT(rock.bounding_radius, 0.0f);
    EXPECT_EQ(rock.orientation.translation(), qrn::Vector3(0, 0, 0));
    EXPECT_EQ(state().bounds_max.x, 50.0f + rock.bounding_radius);
}

INSTANTIATE_TEST_SUITE_P(Cases, EnvironmentObjects,
                         ::testing::Values(GroundCase{"no_properties", std::nullopt, 100.0f},
                                           GroundCase{"ground", "position: ground\n", 100.0f},
                                           GroundCase{"refscene", "scale: 2\nposition: refscene\n", 40.0f},
                                           GroundCase{"unknown_value_changes_nothing", "position: sky\n", 100.0f}),
                         [](const auto& info) { return std::string(info.param.what); });

TEST_F(MapLoad, AMissingEnvironmentObjectFailsTheLoad)
{
    write_map(model("r1", "boulder"));
    EXPECT_THROW(load(), std::runtime_error);
}

TEST_F(MapLoad, AnAnimatedNodeCarriesItsObjectOnARampStoppedAtZero)
{
    write_map(model("beacon", "rock", "0 0 0") + model("fortgate", "GateFort\\nblue") +
              "  <controller name=\"spin\" target=\"beacon\" channel=\"rotation\">\n"
              "    <key t=\"0\" value=\"0 0 0\"/>\n    <key t=\"4\" value=\"0 0 180\"/>\n  </controller>\n"
              "  <controller name=\"lift\" target=\"fortgate\" channel=\"position\">\n"
              "    <key t=\"0\" value=\"0 0 0\"/>\n    <key t=\"2.5\" value=\"0 0 10\"/>\n  </controller>\n");
    load();
    AnimatedObject* beacon = field_.manager().find_animated_object("beacon");
    ASSERT_NE(beacon, nullptr);
    EXPECT_FLOAT_EQ(beacon->length, 4.0f);
    EXPECT_TRUE(beacon->active);
    EXPECT_EQ(beacon->ramp.rate, 0.0f);
    EXPECT_EQ(beacon->ramp.time(), 0.0f);
    ASSERT_NE(beacon->object, nullptr);
    EXPECT_EQ(beacon->object->parent(), beacon->node);
    EXPECT_EQ(beacon->node->time_ramp(), &beacon->ramp);
    EXPECT_TRUE(state().instances.empty());

    AnimatedObject* gate = field_.manager().find_animated_object("fortgate");
    ASSERT_NE(gate, nullptr);
    EXPECT_EQ(gate->object, nullptr);
    EXPECT_FLOAT_EQ(gate->length, 2.5f);
    EXPECT_EQ(state().fort_places.size(), 1u);
}

TEST_F(MapLoad, MapCamerasGetTheGamesPlanesAndAreFoundByName)
{
    write_map("  <camera name=\"intro\" fov=\"60\" near=\"1\" far=\"500\" position=\"0 -100 50\"/>\n" +
              dummy("SPAWN", "0 0 0"));
    load();
    qrn::Camera* camera = field_.manager().find_named_object("intro");
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(camera->near_distance, 10.0f);
    EXPECT_EQ(camera->far_distance, 32000.0f);
    EXPECT_EQ(field_.manager().find_named_object("outro"), nullptr);
}

}  // namespace
