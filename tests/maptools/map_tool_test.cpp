#include <gtest/gtest.h>

#include <unistd.h>

#include <sys/wait.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "Source/ai/ObstacleMap.h"
#include "tests/support/temp_folder.h"
#include "tools/lib/map_check.h"
#include "tools/lib/map_files.h"
#include "tools/lib/memory_store.h"
#include "tools/lib/source_error.h"

namespace {

using qrn::tools::MapFiles;
using qrn::tools::MapRecipe;
using qrn::tools::ZmlSource;

const char* const kBlocks = R"(
	<block name="outofbound" size="9" out_of_bounds="yes"/>
	<block name="boom0" size="21" kind="crater" depth="400"/>
	<block name="gopher" size="9" kind="mound" depth="100"/>
)";

// A 41 x 41 map: flat ground, one hill, a pad, a two-sample rim, a rock footprint.
std::string small_recipe(const std::string& extra = "", const std::string& map_attributes = "grid=\"4\" seed=\"7\"")
{
    return "<map size=\"41\" slope_limit=\"0.5\" " + map_attributes +
           R"(>
	<hill x="28" z="12" radius="6" height="600"/>
	<pad x="12" z="28" radius="4" height="0" floor="yes"/>
	<rim width="2" height="1000"/>
	<footprint text="rock_a" radius="300"/>
	<spawn node="SPAWN_PLAYER"/>
)" + extra +
           kBlocks + "</map>\n";
}

const char* const kScene = R"(<scene>
	<dummy name="SPAWN_PLAYER" position="3000 7000 0"/>
	<model name="rock_1" primitive="box" size="1 1 1" position="5000 2500 0"><text>rock_a</text></model>
	<model name="avoid_box_pit" primitive="box" size="1000 500 100" position="7500 7500 0"><text>avoid</text></model>
</scene>
)";

struct Made {
    MapRecipe recipe;
    MapFiles files;
};

Made make(const std::string& recipe_text, const std::string& scene_text = kScene)
{
    const ZmlSource source("fixture.map", recipe_text);
    Made made{qrn::tools::read_map_recipe(source), {}};
    const ZmlSource scene("fixture.scene", scene_text);
    made.files = qrn::tools::make_map_files(made.recipe, qrn::tools::read_scene_placements(scene, made.recipe));
    return made;
}

// The message of the SourceError the recipe gives, or "" when it is made.
std::string refusal(const std::string& recipe_text, const std::string& scene_text = kScene)
{
    try {
        make(recipe_text, scene_text);
    } catch (const qrn::tools::SourceError& e) {
        return e.what();
    }
    return "";
}

bool blocked(const MapFiles& files, int column, int row)
{
    return files.obstacle[std::size_t(row) * files.size + column] == 0;
}

TEST(MapRecipe, RefusesWhatItCannotReadNamingTheRecipeAndLine)
{
    const struct {
        std::string recipe, message;
    } cases[] = {
        {"<map size=\"8\" seed=\"1\">" + std::string(kBlocks) + "</map>",
         "fixture.map(1): <map>: 'size' is 8, outside 9 to 4096"},
        {"<map size=\"41\" seed=\"1\">\n<hill x=\"1\" z=\"1\" radius=\"0\" height=\"5\"/>" + std::string(kBlocks) +
             "</map>",
         "fixture.map(2): <hill>: 'radius' must be above 0"},
        {"<map size=\"41\" seed=\"1\">\n\n<mountain/>" + std::string(kBlocks) + "</map>",
         "fixture.map(3): <mountain>: is no map recipe element"},
        {"<map size=\"41\" seed=\"1\">\n<block name=\"boom0\" size=\"21\" kind=\"hole\"/></map>",
         "fixture.map(2): <block>: 'kind' must be flat, crater or mound"},
        {"<map size=\"41\" seed=\"1\">\n<block name=\"boom0\" size=\"21\"/></map>",
         "fixture.map(1): <map>: needs the block 'outofbound'"},
        {"<map size=\"41\" seed=\"1\">\n<pad x=\"1\" z=\"1\" radius=\"2\" floor=\"maybe\"/>" + std::string(kBlocks) +
             "</map>",
         "fixture.map(2): <pad>: 'floor' must be yes or no"},
        {"<map size=\"41\" seed=\"1\" colour=\"red\">" + std::string(kBlocks) + "</map>",
         "fixture.map(1): <map>: has no attribute 'colour'"},
    };
    for (const auto& c : cases) EXPECT_EQ(refusal(c.recipe), c.message) << c.recipe;
}

TEST(MapRecipe, RefusesASpawnNodeTheSceneLacksOrTheObstaclesBlock)
{
    EXPECT_EQ(refusal(small_recipe(), "<scene/>"),
              "fixture.map(6): <spawn>: the scene fixture.scene has no node 'SPAWN_PLAYER'");
    // The spawn node stands on the hill's steep side.
    const std::string on_slope = "<scene><dummy name=\"SPAWN_PLAYER\" position=\"6000 3000 0\"/></scene>";
    EXPECT_NE(refusal(small_recipe(), on_slope)
                  .find("fixture.map(6): <spawn>: spawn node 'SPAWN_PLAYER' stands on a blocked cell"),
              std::string::npos);
}

TEST(MapRecipe, RefusesAGraphTheGameCannotUse)
{
    // 199 x 199 cells with a grid of 1 gives more nodes than a path entry can index.
    const std::string crowded = "<map size=\"200\" seed=\"1\" grid=\"1\">" + std::string(kBlocks) + "</map>";
    EXPECT_NE(refusal(crowded, "<scene/>").find("fixture.map(1): <map>: the waypoint grid of 1 gives "),
              std::string::npos);
    EXPECT_NE(refusal(crowded, "<scene/>").find(" nodes, more than 32767"), std::string::npos);

    // A wall of blocked discs across the map cuts the first node off from the last.
    std::string wall;
    for (int x = 0; x <= 40; x += 2) wall += "<blocked x=\"" + std::to_string(x) + "\" z=\"20\" radius=\"1.5\"/>\n";
    EXPECT_NE(refusal(small_recipe(wall)).find("fixture.map(1): <map>: the waypoint grid of 4 leaves the first node"),
              std::string::npos);
}

TEST(MapFiles, HeightsComposeToTheRecipeUnderTheMapBlocksFullWeight)
{
    const Made made = make(small_recipe());
    const MapFiles& f = made.files;
    EXPECT_EQ(f.level_at(12, 28), 128);  // the pad: world height 0
    EXPECT_NEAR(f.level_at(28, 12) * 25.0 - 3200.0, 600.0, 12.5);
    EXPECT_EQ(f.level_at(20, 20), 128);
    // The stored byte composes to the step: (byte * 255) >> 8.
    const std::string& map = f.file("fixture_map.tga");
    ASSERT_EQ(map.size(), 18u + 41u * 41u * 4u);
    EXPECT_EQ(std::uint8_t(map[16]), 32);
    const std::size_t pad = 18 + 4 * (std::size_t(28 + 1) * 41 + 12 + 1);
    EXPECT_EQ((std::uint8_t(map[pad]) * 255) >> 8, 128);
    EXPECT_EQ(std::uint8_t(map[pad + 2]), 255);  // weight
    // The crater floor under a pad is its own height byte; elsewhere 0.
    const std::string& displacement = f.file("fixture_displacement.tga");
    EXPECT_EQ(displacement[18 + 3 * (std::size_t(28 + 1) * 41 + 12 + 1) + 1], map[pad]);
    EXPECT_EQ(displacement[18 + 3 * (std::size_t(20 + 1) * 41 + 20 + 1) + 1], 0);
    // Rim: out of bounds and raised.
    EXPECT_EQ(f.out_of_bounds[1 * 41 + 1], 1);
    EXPECT_EQ(std::uint8_t(displacement[18 + 3 * (41 + 1)]), 255);
    EXPECT_EQ(f.out_of_bounds[10 * 41 + 10], 0);
}

TEST(MapFiles, ObstaclesBlockRimSlopesFootprintsAndAvoidVolumes)
{
    const Made made = make(small_recipe());
    const MapFiles& f = made.files;
    EXPECT_TRUE(blocked(f, 0, 20));
    EXPECT_TRUE(blocked(f, 20, 40));
    EXPECT_TRUE(blocked(f, 20, 0));
    EXPECT_TRUE(blocked(f, 20, 38));  // the far rim (samples 38, 39)
    EXPECT_FALSE(blocked(f, 16, 16));
    EXPECT_TRUE(blocked(f, 20, 10));  // rock_1 at samples (20, 10)
    EXPECT_TRUE(blocked(f, 30, 30));  // avoid_box_pit at (30, 30), 4 x 2 samples
    EXPECT_TRUE(blocked(f, 31, 30));
    EXPECT_FALSE(blocked(f, 30, 32));
    // The hill's side is steeper than the limit, its top is not.
    EXPECT_TRUE(blocked(f, 28, 15));
    EXPECT_FALSE(blocked(f, 28, 12));

    // A fort place blocks by the file on its text's first line, whatever its clan.
    const std::string forts = R"(<scene>
	<dummy name="SPAWN_PLAYER" position="3000 7000 0"/>
	<model name="fort_gate_1" primitive="box" size="1 1 1" position="2500 2500 0"><text>fort_gate.quorin\nbikers</text></model>
	<model name="fort_gate_2" primitive="box" size="1 1 1" position="7500 2500 0"><text>fort_gate.quorin\nhitech</text></model>
	<model name="fort_tower_1" primitive="box" size="1 1 1" position="5000 7500 0"><text>watchtower.quorin\nbikers</text></model>
</scene>
)";
    const MapFiles& with_forts =
        make(small_recipe("<footprint text=\"fort_gate.quorin\" radius=\"500\"/>\n"), forts).files;
    EXPECT_TRUE(blocked(with_forts, 10, 10));
    EXPECT_TRUE(blocked(with_forts, 11, 10));
    EXPECT_TRUE(blocked(with_forts, 30, 10));
    EXPECT_FALSE(blocked(with_forts, 20, 30));  // the watchtower has no footprint in this recipe
    EXPECT_FALSE(blocked(with_forts, 20, 10));  // no rock in this scene

    const std::string& image = f.file("fixture_obst.tga");
    ASSERT_EQ(image.size(), 18u + 41u * 41u);
    EXPECT_EQ(image[2], 3);
    EXPECT_EQ(image[16], 8);
    EXPECT_EQ(image[17], 8);
    // Row 0 is stored first.
    EXPECT_EQ(std::uint8_t(image[18 + 10 * 41 + 20]), 0);
    EXPECT_EQ(std::uint8_t(image[18 + 16 * 41 + 16]), 255);
}

TEST(MapFiles, TheGraphJoinsFreeGridNodesAlongClearWalks)
{
    const Made made = make(small_recipe());
    const MapFiles& f = made.files;
    ASSERT_GT(f.nodes.size(), 10u);
    ObstacleMap obstacles;
    qrn::Archive image = qrn::tools::reading_archive("o", f.file("fixture_obst.tga"));
    obstacles.load(image, 41, 41, {41 * 250.0f, 41 * 250.0f});
    for (const auto& node : f.nodes) {
        EXPECT_EQ(node.column % 4, 2);
        EXPECT_EQ(node.row % 4, 2);
        EXPECT_FALSE(blocked(f, node.column, node.row));
    }
    bool diagonal = false;
    for (const auto& e : f.edges) {
        const auto& a = f.nodes[e.from];
        const auto& b = f.nodes[e.to];
        EXPECT_LE(std::abs(a.column - b.column), 4);
        EXPECT_LE(std::abs(a.row - b.row), 4);
        EXPECT_TRUE(obstacles.line_clear(qrn::tools::node_world_x(a), qrn::tools::node_world_z(a),
                                         qrn::tools::node_world_x(b), qrn::tools::node_world_z(b)));
        EXPECT_FLOAT_EQ(e.cost, std::hypot(float(a.column - b.column), float(a.row - b.row)));
        diagonal = diagonal || (a.column != b.column && a.row != b.row);
    }
    EXPECT_TRUE(diagonal);

    // The file: count, 14-byte nodes with z from the last row, count, 8-byte edges.
    const std::string& wp = f.file("fixture.wp");
    std::uint32_t n = 0, e = 0;
    std::memcpy(&n, wp.data(), 4);
    ASSERT_EQ(n, f.nodes.size());
    std::memcpy(&e, wp.data() + 4 + 14 * n, 4);
    EXPECT_EQ(e, f.edges.size());
    EXPECT_EQ(wp.size(), 8 + 14 * n + 8 * e);
    float z = 0;
    std::memcpy(&z, wp.data() + 8, 4);
    EXPECT_EQ(z, 39.5f - float(f.nodes[0].row));  // the middle of the node's cell
}

TEST(MapFiles, TheSameRecipeGivesTheSameBytes)
{
    const Made a = make(small_recipe("<noise amplitude=\"10\" cell=\"4\"/>"));
    const Made b = make(small_recipe("<noise amplitude=\"10\" cell=\"4\"/>"));
    ASSERT_EQ(a.files.files.size(), b.files.files.size());
    for (std::size_t i = 0; i < a.files.files.size(); ++i) EXPECT_EQ(a.files.files[i], b.files.files[i]);
    const Made other_seed = make(small_recipe("<noise amplitude=\"10\" cell=\"4\"/>", "grid=\"4\" seed=\"8\""));
    EXPECT_NE(a.files.file("fixture_map.tga"), other_seed.files.file("fixture_map.tga"));
}

class MapCheck : public ::testing::Test {
protected:
    void SetUp() override
    {
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(folder_.path());
    }
    void TearDown() override { std::filesystem::current_path(previous_); }

    corvane_test::TempFolder folder_;
    std::filesystem::path previous_;
};

TEST_F(MapCheck, TheGamesLoadersReadBackWhatWasMeant)
{
    Made made = make(small_recipe());
    qrn::tools::write_map_files(folder_ / "data/maps/fixture", made.files);
    EXPECT_NO_THROW(qrn::tools::check_map(made.recipe, made.files));

    // A height the files do not hold is found.
    made.files.level[std::size_t(21) * 41 + 21] = 140;
    try {
        qrn::tools::check_map(made.recipe, made.files);
        FAIL() << "the changed height went unnoticed";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "fixture self-check: height 0.000000 instead of 300.000000 at (20, 20)");
    }
}

TEST_F(MapCheck, AMissingMapFolderIsReported)
{
    const Made made = make(small_recipe());
    std::filesystem::create_directories(folder_ / "data");
    try {
        qrn::tools::check_map(made.recipe, made.files);
        FAIL() << "a check without the map's folder passed";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "fixture self-check: no folder data/maps/fixture");
    }
}

}  // namespace

namespace {

// Runs qrn-mkmap on a recipe and scene written into a fresh folder; answers the
// exit status and leaves the messages in `errors`.
int run_tool(const corvane_test::TempFolder& folder, const std::string& recipe, const std::string& output,
             std::string& errors)
{
    folder.write("src/fixture.map", recipe);
    folder.write("src/fixture.scene", kScene);
    const std::string command = std::string(QRN_MKMAP) + " " + (folder / "src/fixture.map") + " " + output + " 2>" +
                                (folder / "errors.txt") + " >/dev/null";
    const int status = std::system(command.c_str());
    errors = folder.read("errors.txt");
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(MapTool, WritesTheMapsFilesAndChecksThemWithTheGamesLoaders)
{
    corvane_test::TempFolder folder;
    std::string errors;
    const std::string with_scene = small_recipe("", "grid=\"4\" seed=\"7\" scene=\"fixture.scene\"");
    ASSERT_EQ(run_tool(folder, with_scene, folder / "game/data/maps/fixture", errors), 0) << errors;
    const std::vector<std::string> expected = {
        "boom0_displacement.tga",      "boom0_light.tga",         "boom0_map.tga",     "fixture.wp",
        "fixture_displacement.tga",    "fixture_light.tga",       "fixture_map.tga",   "fixture_obst.tga",
        "fixture_toplight.tga",        "gopher_displacement.tga", "gopher_light.tga",  "gopher_map.tga",
        "outofbound_displacement.tga", "outofbound_light.tga",    "outofbound_map.tga"};
    EXPECT_EQ(folder.entries("game/data/maps/fixture"), expected);
}

TEST(MapTool, ARefusedRecipeLeavesNoOutputBehind)
{
    corvane_test::TempFolder folder;
    std::filesystem::create_directories(folder / "game/data/maps/fixture");
    std::string errors;
    // The hill moves next to the spawn node, which then stands on its steep side.
    const std::string steep = small_recipe("", "grid=\"4\" seed=\"7\" scene=\"fixture.scene\"");
    std::string on_hill = steep;
    on_hill.replace(on_hill.find("x=\"28\" z=\"12\""), 13, "x=\"15.5\" z=\"28\"");
    on_hill.replace(on_hill.find("x=\"12\" z=\"28\" radius=\"4\""), 13, "x=\"30\" z=\"8\"");
    EXPECT_EQ(run_tool(folder, on_hill, folder / "game/data/maps/fixture", errors), 1);
    EXPECT_NE(errors.find("fixture.map(6): <spawn>: spawn node 'SPAWN_PLAYER' stands on a blocked cell"),
              std::string::npos)
        << errors;
    EXPECT_TRUE(folder.entries("game/data/maps/fixture").empty());

    // An output folder the game could not find the map in.
    EXPECT_EQ(run_tool(folder, steep, folder / "elsewhere", errors), 1);
    EXPECT_NE(errors.find("is not <game folder>/data/maps/fixture"), std::string::npos) << errors;
    EXPECT_FALSE(std::filesystem::exists(folder / "elsewhere"));
}

}  // namespace
