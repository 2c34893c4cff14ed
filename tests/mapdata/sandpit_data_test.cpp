// Checks of the built map "sandpit" with the game's own loaders: the terrain,
// the obstacle image and waypoint graph, the formation files, the environment
// objects and the level model. They read build/gamedata in place (nothing is
// written there) with the game folder as the working folder.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "Source/GameWorld/Team.h"
#include "Source/InGame/Core/ClassIds.h"
#include "Source/Landscape/Landscape.h"
#include "Source/Landscape/ObjectManager.h"
#include "Source/Landscape/WorldObjects.h"
#include "Source/Shell/data_file_index.h"
#include "Source/ai/ObstacleMap.h"
#include "Source/ai/WaypointGraph.h"
#include "engine/io/file_archive_locator.h"
#include "engine/persist/object_database.h"
#include "engine/render/light.h"
#include "engine/scene/camera.h"
#include "engine/scene/engine_context.h"
#include "engine/scene/look_at_controllers.h"
#include "engine/scene/model.h"
#include "engine/scene/rendering_environment.h"
#include "platform/win32/path.h"
#include "tests/render/recording_device.h"
#include "tests/support/temp_folder.h"
#include "tools/lib/map_files.h"
#include "tools/lib/memory_store.h"
#include "tools/lib/output_file.h"

namespace {

using qrn::tools::MapRecipe;

const std::string kGameData = CORVANE_GAMEDATA_DIR;
const std::string kContent = CORVANE_CONTENT_DIR;
const std::string kMapSource = kContent + "/gamedata/data/maps/sandpit/";
constexpr float kSample = 250.0f;

MapRecipe sandpit_recipe()
{
    return qrn::tools::read_map_recipe(
        qrn::tools::ZmlSource(kMapSource + "sandpit.map", qrn::tools::read_file(kMapSource + "sandpit.map")));
}

// The game folder as the working folder, with the data index, the class
// registry and the level model loaded.
class Sandpit : public ::testing::Test {
protected:
    Sandpit() : previous_(std::filesystem::current_path())
    {
        std::filesystem::current_path(kGameData);
        index_ = std::make_unique<DataFileIndex>("data");
        qrn::Archive file =
            qrn::tools::reading_archive("sandpit.quorin", qrn::tools::read_file("data/maps/sandpit/sandpit.quorin"));
        level_.load_content(file);
    }
    ~Sandpit() override { std::filesystem::current_path(previous_); }

    const qrn::PersistentObject* find(const std::string& name) const
    {
        for (const auto& object : level_.objects())
            if (object->name() == name) return object.get();
        return nullptr;
    }
    // The ground point (world x, z) of a level node, authored z up.
    std::pair<float, float> ground(const std::string& name) const
    {
        const auto* node = dynamic_cast<const qrn::Object3D*>(find(name));
        if (node == nullptr) throw std::runtime_error("no level node " + name);
        return {node->position().x, -node->position().y};
    }
    std::vector<const qrn::Model*> models_with_text(const std::string& text) const
    {
        std::vector<const qrn::Model*> out;
        for (const auto& object : level_.objects())
            if (const auto* model = dynamic_cast<const qrn::Model*>(object.get()); model && model->text() == text)
                out.push_back(model);
        return out;
    }

    std::filesystem::path previous_;
    qrn::EngineContext engine_{""};
    qrn::RenderingEnvironment environment_;
    std::unique_ptr<DataFileIndex> index_;
    qrn::ObjectDatabase level_;
};

class SandpitTerrain : public Sandpit {
protected:
    SandpitTerrain() { land_.load("sandpit"); }

    qrn::FileArchiveLocator locator_;
    Landscape land_{locator_, nullptr};
    MapRecipe recipe_ = sandpit_recipe();
};

TEST_F(SandpitTerrain, HeightsBoundsAndSizeFollowTheRecipe)
{
    const auto [size_x, size_z] = land_.world_size();
    EXPECT_EQ(size_x, 32250.0f);
    EXPECT_EQ(size_z, 32250.0f);
    ASSERT_FALSE(recipe_.pads.empty());
    for (const auto& pad : recipe_.pads)
        EXPECT_EQ(land_.height_at(pad.x * kSample, -pad.z * kSample), pad.height) << "pad at line " << pad.line;
    ASSERT_EQ(recipe_.hills.size(), 2u);
    for (const auto& hill : recipe_.hills)
        EXPECT_NEAR(land_.height_at(hill.x * kSample, -hill.z * kSample), recipe_.ground_height + hill.height, 25.0f)
            << "hill at line " << hill.line;
    // The rim is out of bounds on every side; the player's spawn is inside.
    for (const auto& [c, r] : std::vector<std::pair<int, int>>{{2, 64}, {125, 64}, {64, 1}, {64, 126}, {0, 0}})
        EXPECT_FALSE(land_.contains(c * kSample, -r * kSample)) << c << ", " << r;
    const auto [x, z] = ground("SPAWN_PLAYER");
    EXPECT_TRUE(land_.contains(x, z));
    EXPECT_TRUE(land_.contains(64 * kSample, -64 * kSample));
}

TEST_F(SandpitTerrain, ACraterLowersTheMeadowButNoPadBelowItsFloor)
{
    const float meadow_x = 80 * kSample, meadow_z = -110 * kSample;
    const float before = land_.height_at(meadow_x, meadow_z);
    EXPECT_EQ(land_.stamp_block("boom0", meadow_x, meadow_z, true, false, false, true), -1);
    EXPECT_LT(land_.height_at(meadow_x, meadow_z), before - 100.0f);
    for (const auto& pad : recipe_.pads) {
        ASSERT_TRUE(pad.floor);
        const float x = pad.x * kSample, z = -pad.z * kSample;
        land_.stamp_block("boom0", x, z, true, false, false, true);
        for (float d : {0.0f, 500.0f, 1000.0f})
            EXPECT_GE(land_.height_at(x + d, z), pad.height) << "pad at line " << pad.line << ", " << d;
    }
}

class SandpitNavigation : public SandpitTerrain {
protected:
    SandpitNavigation()
    {
        qrn::Archive image = qrn::tools::reading_archive("obst", obstacle_bytes_);
        obstacles_.load(image, land_.heightmap_data(), land_.world_size());
        qrn::Archive wp = qrn::tools::reading_archive("wp", qrn::tools::read_file("data/maps/sandpit/sandpit.wp"));
        graph_.load(&wp, land_.world_size(), obstacles_);
    }

    std::string obstacle_bytes_ = qrn::tools::read_file("data/maps/sandpit/sandpit_obst.tga");
    ObstacleMap obstacles_;
    WaypointGraph graph_;
};

TEST_F(SandpitNavigation, RocksAreBlockedAndTheGraphLeadsAcrossTheMap)
{
    const auto rocks = models_with_text("rock_a");
    ASSERT_EQ(rocks.size(), 3u);
    for (const qrn::Model* rock : rocks) {
        const auto [x, z] = ground(rock->name());
        EXPECT_TRUE(obstacles_.blocked(x, z)) << rock->name();
    }
    // So are the forts' footprints, by the file on their text's first line.
    for (const char* fort : {"fort_gate_1", "fort_tower_1"}) {
        const auto [x, z] = ground(fort);
        EXPECT_TRUE(obstacles_.blocked(x, z)) << fort;
    }
    const auto [spawn_x, spawn_z] = ground("SPAWN_PLAYER");
    EXPECT_FALSE(obstacles_.blocked(spawn_x, spawn_z));
    // Every fort of the bikers stands more than 15000 units from the player's
    // spawn, beyond the farthest a wingman attacks whatever its orders; the
    // watchtower ahead (north, -y in the level model) and off the track.
    for (const char* fort : {"fort_gate_1", "fort_tower_1"}) {
        const auto [x, z] = ground(fort);
        EXPECT_GT(std::hypot(x - spawn_x, z - spawn_z), 15000.0f) << fort;
    }
    const auto [tower_x, tower_z] = ground("fort_tower_1");
    EXPECT_GT(tower_z, spawn_z);
    EXPECT_GE(std::abs(tower_x - spawn_x), 1500.0f);

    ASSERT_GT(graph_.node_count(), 100);
    const WaypointNode& first = graph_.node(0);
    const WaypointNode& last = graph_.node(graph_.node_count() - 1);
    std::vector<std::int16_t> path;
    ASSERT_TRUE(graph_.find_path(first.x, first.z, last.x, last.z, path));
    EXPECT_GT(path.size(), 5u);
    // The raiders reach the player's pad.
    const auto [raiders_x, raiders_z] = ground("SPAWN_RAIDERS");
    EXPECT_TRUE(graph_.find_path(raiders_x, raiders_z, spawn_x, spawn_z, path));
}

TEST_F(SandpitNavigation, TheBuiltFilesAreWhatTheRecipeMakesAndEveryEdgeIsClear)
{
    const std::string scene_path = kMapSource + "sandpit.scene";
    const qrn::tools::ZmlSource scene(scene_path, qrn::tools::read_file(scene_path));
    const qrn::tools::MapFiles files =
        qrn::tools::make_map_files(recipe_, qrn::tools::read_scene_placements(scene, recipe_));
    for (const auto& [name, bytes] : files.files)
        EXPECT_EQ(qrn::tools::read_file(win32::resolve_path("data\\maps\\sandpit\\" + name)), bytes) << name;
    ASSERT_EQ(graph_.node_count(), static_cast<int>(files.nodes.size()));
    ASSERT_EQ(graph_.edge_count(), static_cast<int>(files.edges.size()));
    for (const auto& edge : files.edges) {
        const WaypointNode& a = graph_.node(static_cast<int>(edge.from));
        const WaypointNode& b = graph_.node(static_cast<int>(edge.to));
        EXPECT_TRUE(obstacles_.line_clear(a.x, a.z, b.x, b.z)) << edge.from << " -> " << edge.to;
    }
}

TEST_F(SandpitNavigation, AnObstacleImageWithAnotherDescriptorIsRefused)
{
    std::string copy = obstacle_bytes_;
    copy[17] = 0x28;
    qrn::Archive image = qrn::tools::reading_archive("obst", copy);
    ObstacleMap other;
    try {
        other.load(image, land_.heightmap_data(), land_.world_size());
        FAIL() << "loaded";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "bad _obst-file (wrong-flags)");
    }
}

TEST_F(Sandpit, EverySideBuildsItsTeamFromTwoFormations)
{
    // The six teams of a game world and the files they read.
    const struct {
        const char* name;
        const char* file;
    } teams[] = {{"Team hitech", "north_formations.txt"},       {"Team bikers", "west_formations.txt"},
                 {"Team freaks", "south_formations.txt"},       {"Team military", "east_formations.txt"},
                 {"Team Black Raiders", "east_formations.txt"}, {"Team Interactive", "east_formations.txt"}};
    const qrn::FileArchiveLocator formations("Data\\AI");
    for (const auto& t : teams) {
        Team team(t.name, 0, t.file, formations);
        ASSERT_EQ(team.formations().size(), 2u) << t.file;
    }

    // A comma anywhere makes the file unusable, and the team says which file.
    corvane_test::TempFolder scratch;
    std::string text = qrn::tools::read_file("data/ai/north_formations.txt");
    text.insert(text.find("betaposx = 0;"), ",");
    scratch.write("north_formations.txt", text);
    const qrn::FileArchiveLocator broken(scratch.path().string() + "/");
    try {
        Team team("Team hitech", 0, "north_formations.txt", broken);
        FAIL() << "built";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Team::Team - Bad formations file: north_formations.txt");
    }
}

TEST_F(Sandpit, TheEnvironmentObjectsBuildTheirShapesAndLevels)
{
    qrn::testing::RecordingDevice device;
    ObjectManager manager(nullptr, device);
    auto* rock = dynamic_cast<CollisionObject3D*>(
        manager.create_object("graphics\\environment", "rock_a", class_id::CollisionObject3D, true, false));
    ASSERT_NE(rock, nullptr);
    rock->build_collision();
    EXPECT_EQ(rock->collision_group()->body_shapes().size(), 1u);
    EXPECT_EQ(rock->collision_group()->wheel_shapes().size(), 1u);
    EXPECT_EQ(rock->avoid_volumes().size(), 1u);
    auto* shrub = dynamic_cast<LODObject3D*>(
        manager.create_object("graphics\\environment", "shrub", class_id::LODObject3D, true, false));
    ASSERT_NE(shrub, nullptr);
    EXPECT_EQ(shrub->levels().size(), 2u);
    for (const char* gravel : {"pebble", "pebble_broken", "boulder", "beacon"})
        EXPECT_NE(manager.create_object("graphics\\environment", gravel, class_id::CollisionObject3D, true, false),
                  nullptr)
            << gravel;
}

TEST_F(Sandpit, TheLevelModelHoldsEveryNodeWithItsNameAndText)
{
    const std::map<std::string, std::string> texts = {
        {"cam_target", "special"},
        {"amb_wind", "sound\r\nsound: wind_loop.wav\r\nvolume: 0.4\r\nfar_range: 6000\r\nnear_range: 500"},
        {"pickup_health_1",
         "<pickup><spawn type=\"health\" appears=\"both\" respawn_rate=\"20\" adjust_height=\"landscape\"/></pickup>"},
        {"pickup_nitro_1",
         "<pickup><spawn type=\"nitro\" appears=\"both\" respawn_rate=\"20\" adjust_height=\"landscape\"/></pickup>"},
        {"pickup_rounds_1",
         "<pickup><spawn type=\"ammo_rounds\" appears=\"both\" respawn_rate=\"20\" "
         "adjust_height=\"landscape\"/></pickup>"},
        {"ridge_area", "areabox"},
        {"scrap_yard", "gibbox"},
        {"avoid_box_pit", "avoid"},
        {"avoid_cylinder_well", "avoid"},
        {"projectile_mortar", "fort_boom"},
        {"fort_gate_1", "fort_gate.quorin\nbikers"},
        {"fort_tower_1", "watchtower.quorin\nbikers"},
        {"beacon_1", "beacon"},
    };
    for (const auto& [name, text] : texts) {
        const auto* model = dynamic_cast<const qrn::Model*>(find(name));
        ASSERT_NE(model, nullptr) << name;
        EXPECT_EQ(model->text(), text) << name;
    }
    for (const char* spawn :
         {"SPAWN_PLAYER", "SPAWN_RAIDERS", "SPAWN_TEAM0", "SPAWN_TEAM1", "SPAWN_FFA1", "SPAWN_FFA2"}) {
        const auto* node = dynamic_cast<const qrn::Object3D*>(find(spawn));
        ASSERT_NE(node, nullptr) << spawn;
        EXPECT_EQ(node->class_id(), qrn::Object3D::type_id) << spawn;
    }
    for (int i = 0; i < 6; ++i)
        EXPECT_NE(dynamic_cast<const qrn::Model*>(find("wp_a0" + std::to_string(i))), nullptr) << i;
    EXPECT_EQ(find("wp_a06"), nullptr);
    EXPECT_EQ(models_with_text("avoid").size(), 2u);
    EXPECT_EQ(models_with_text("rock_a").size(), 3u);
    EXPECT_EQ(models_with_text("shrub").size(), 2u);

    const auto* lights = dynamic_cast<const qrn::LightSet*>(find("LightSet:Dynamic Lights"));
    ASSERT_NE(lights, nullptr);
    EXPECT_EQ(lights->lights.size(), 1u);

    // The map camera aims at its target; the beacon turns in four seconds; the
    // flight path lasts six.
    const auto* camera = dynamic_cast<const qrn::Camera*>(find("intro_cam"));
    ASSERT_NE(camera, nullptr);
    ASSERT_GE(camera->channels().size(), 2u);
    const auto* aim = dynamic_cast<const qrn::LookAtRotationController*>(camera->channels()[1].controller);
    ASSERT_NE(aim, nullptr);
    EXPECT_EQ(aim->target, find("cam_target"));
    const auto* beacon = dynamic_cast<const qrn::Object3D*>(find("beacon_1"));
    ASSERT_GE(beacon->channels().size(), 2u);
    ASSERT_NE(beacon->channels()[1].controller, nullptr);
    EXPECT_EQ(beacon->channels()[1].controller->end_time(), 4.0f);
    const auto* flight = dynamic_cast<const qrn::Object3D*>(find("flight_path"));
    ASSERT_NE(flight, nullptr);
    ASSERT_GE(flight->channels().size(), 1u);
    ASSERT_NE(flight->channels()[0].controller, nullptr);
    EXPECT_EQ(flight->channels()[0].controller->end_time(), 6.0f);

    // Every other model with a text places an environment object that exists,
    // and no such text could be read as another kind of node.
    for (const auto& object : level_.objects()) {
        const auto* model = dynamic_cast<const qrn::Model*>(object.get());
        if (model == nullptr || model->text().empty() || texts.contains(model->name())) continue;
        const std::string& text = model->text();
        for (const char* prefix : {"sound", "special", "areabox", "gibbox", "avoid", "<pickup>"})
            EXPECT_NE(text.rfind(prefix, 0), 0u) << model->name();
        std::string folder;
        EXPECT_TRUE(DataFileIndex::find_file("graphics\\environment", text, folder)) << model->name();
        EXPECT_TRUE(std::filesystem::exists(win32::resolve_path(folder + "properties.txt"))) << model->name();
    }
}

}  // namespace
