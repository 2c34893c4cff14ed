// The data checks of maps, environment objects and formation files:
// each rule on a small data tree written here, and on its negative fixture.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/scene/engine_context.h"
#include "tests/support/findings.h"
#include "tests/support/temp_folder.h"
#include "tools/lib/map_lint.h"
#include "tools/lib/model_file.h"
#include "tools/lib/output_file.h"
#include "tools/lib/scene_description.h"
#include "tools/lib/zml_source.h"

namespace {

namespace fs = std::filesystem;
using corvane_test::joined;

std::string model_bytes(const std::string& nodes)
{
    const std::string scene = "<scene>\n  <material name=\"m\"/>\n" + nodes + "</scene>\n";
    const qrn::tools::SceneObjects objects = qrn::tools::build_scene(qrn::tools::ZmlSource("t.scene", scene));
    return qrn::tools::model_file(objects.file_order());
}

std::string node(const std::string& name, const std::string& text)
{
    return "  <model name=\"" + name + "\" primitive=\"box\" size=\"1 1 1\" materials=\"m\"><text>" + text +
           "</text></model>\n";
}

// A model whose mesh is mapped with the texture `texture`.
std::string textured_model_bytes(const std::string& texture)
{
    const std::string scene = "<scene>\n  <texture name=\"" + texture + "\"/>\n  <material name=\"skin\" diffuse=\"" +
                              texture + "\"/>\n  <model name=\"mesh\" primitive=\"box\" size=\"1 1 1\" materials=\"skin\"/>\n</scene>\n";
    const qrn::tools::SceneObjects objects = qrn::tools::build_scene(qrn::tools::ZmlSource("t.scene", scene));
    return qrn::tools::model_file(objects.file_order());
}

// A map "pit" with every file its loaders need and the level model given: the
// rock it may place is mapped with "rock_skin" from its own folder, and the
// fort file "fort_gate.quorin" exists.
void write_map(const corvane_test::TempFolder& root, const std::string& level_nodes)
{
    const std::string map = "data/maps/pit/";
    for (const char* block : {"pit", "outofbound", "boom0", "gopher"})
        for (const char* image : {"_map.tga", "_light.tga", "_displacement.tga"})
            root.write(map + block + image, "x");
    for (const char* file : {"pit_toplight.tga", "pit_obst.tga", "pit.wp", "pit_fog.txt", "pit_light.txt",
                             "texture1.tga", "texture2.tga"})
        root.write(map + file, "x");
    root.write(map + "pit_gravel.txt", "object: pebble 128 255 40 (none)\r\n");
    root.write(map + "sky/sky.quorin", model_bytes(""));
    root.write(map + "pit.quorin", model_bytes(level_nodes));
    root.write("data/graphics/environment/rock_a/rock_a.quorin", textured_model_bytes("rock_skin"));
    root.write("data/graphics/environment/rock_a/rock_skin.tga", "x");
    root.write("data/graphics/environment/pebble/pebble.quorin", model_bytes(""));
    root.write("data/graphics/outposts/fort_gate.quorin", "x");
    root.write("data/sound/wind.wav", "x");
}

TEST(MapLint, TheLevelModelsNodesNameWhatExists)
{
    qrn::EngineContext engine("");
    struct Case {
        const char* what;
        std::string nodes;
        std::string finding;  // empty: none
    };
    const Case cases[] = {
        {"a complete map", node("wp_a00", "") + node("wp_a01", "") + node("rock_1", "rock_a") +
                               node("amb", "sound\\r\\nsound: wind.wav\\r\\nvolume: 0.4") + node("pit_area", "areabox") +
                               node("projectile_mortar", "fort_boom") + node("fort_gate_1", "fort_gate.quorin\\nbikers"),
         ""},
        {"a gap in a path", node("wp_a00", "") + node("wp_a02", ""), "path a lacks wp_a01"},
        {"a path node without number", node("wp_a", ""), "node wp_a: a path node needs"},
        {"a missing sound", node("amb", "sound\\r\\nsound: rain.wav"), "node amb: the sound rain.wav does not exist"},
        {"a sound node without file", node("amb", "sound\\r\\nvolume: 1"), "node amb: a sound node without"},
        {"a missing environment object", node("rock_9", "rock_b"),
         "node rock_9: the environment object rock_b does not exist"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        corvane_test::TempFolder root;
        write_map(root, c.nodes);
        const std::string found = joined(qrn::tools::check_maps(root.path().string()));
        if (c.finding.empty())
            EXPECT_EQ(found, "");
        else
            EXPECT_NE(found.find(c.finding), std::string::npos) << found;
    }
}

TEST(MapLint, FortNodesNameAnOutpostFileAndAClanOnTheirSecondLine)
{
    qrn::EngineContext engine("");
    struct Case {
        const char* what;
        std::string text;  // with the scene's escapes
        std::string finding;
    };
    const Case cases[] = {
        {"file, LF and clan", "fort_gate.quorin\\nbikers", ""},
        {"no second line", "fort_gate.quorin", "a fort text needs its file, LF and clan"},
        {"CR LF", "fort_gate.quorin\\r\\nbikers", "a CR in a fort text"},
        {"a break after the clan", "fort_gate.quorin\\nbikers\\n", "a line break after the fort's clan"},
        {"a clan in capitals", "fort_gate.quorin\\nBikers", "the fort clan 'Bikers' is not a clan word"},
        {"another word", "fort_gate.quorin\\npirates", "the fort clan 'pirates' is not a clan word"},
        {"a missing fort file", "fort_keep.quorin\\nbikers", "the fort file 'fort_keep.quorin' does not exist"},
        {"a file without extension", "fort_gate\\nbikers", "the fort file 'fort_gate' does not exist"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        corvane_test::TempFolder root;
        write_map(root, node("fort_gate_1", c.text));
        const std::string found = joined(qrn::tools::check_maps(root.path().string()));
        if (c.finding.empty())
            EXPECT_EQ(found, "");
        else
            EXPECT_EQ(found, (root.path() / "data/maps/pit/pit.quorin").string() + ": node fort_gate_1: " + c.finding +
                                 (c.finding.starts_with("the fort file") ? " in graphics/outposts" : "") + "\n");
    }

    // The negative fixture: a fort text that ends in a line break.
    const std::string fixture = std::string(CORVANE_LINT_FIXTURES) + "/fort_node_trailing_break.scene";
    const qrn::tools::SceneObjects objects =
        qrn::tools::build_scene(qrn::tools::ZmlSource(fixture, qrn::tools::read_file(fixture)));
    corvane_test::TempFolder root;
    write_map(root, "");
    root.write("data/maps/pit/pit.quorin", qrn::tools::model_file(objects.file_order()));
    const std::string found = joined(qrn::tools::check_maps(root.path().string()));
    EXPECT_NE(found.find("node fort_tower_1: a line break after the fort's clan"), std::string::npos) << found;
}

TEST(MapLint, EveryModelTheMapShowsFindsItsTextures)
{
    qrn::EngineContext engine("");
    struct Case {
        const char* what;
        std::vector<std::string> removed;
        std::vector<std::pair<std::string, std::string>> added;
        std::string finding;  // empty: none
    };
    const Case cases[] = {
        {"in the object's folder", {}, {}, ""},
        {"overridden by the map",
         {"data/graphics/environment/rock_a/rock_skin.tga"},
         {{"data/maps/pit/textures/rock_skin.dds", "x"}},
         ""},
        {"in the common folder",
         {"data/graphics/environment/rock_a/rock_skin.tga"},
         {{"data/textures/rock_skin.tga", "x"}},
         ""},
        {"nowhere", {"data/graphics/environment/rock_a/rock_skin.tga"}, {}, "rock_a.quorin: the texture rock_skin does not exist"},
        {"a level model's own texture",
         {},
         {{"data/maps/pit/sky/sky.quorin", textured_model_bytes("clouds")}},
         "sky.quorin: the texture clouds does not exist"},
        {"an object folder without a model",
         {"data/graphics/environment/rock_a/rock_a.quorin"},
         {},
         "node rock_1: the environment object rock_a has no model file"},
        {"an object of levels of detail",
         {"data/graphics/environment/rock_a/rock_a.quorin"},
         {{"data/graphics/environment/rock_a/rock_a-a.quorin", textured_model_bytes("rock_skin")},
          {"data/graphics/environment/rock_a/rock_a-b.quorin", textured_model_bytes("rock_moss")}},
         "rock_a-b.quorin: the texture rock_moss does not exist"},
        {"a gravel object without a model",
         {"data/graphics/environment/pebble/pebble.quorin"},
         {},
         "pit_gravel.txt: the gravel object pebble has no model file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        corvane_test::TempFolder root;
        write_map(root, node("rock_1", "rock_a"));
        for (const std::string& file : c.removed) fs::remove(root.path() / file);
        for (const auto& [file, bytes] : c.added) root.write(file, bytes);
        const std::vector<std::string> findings = qrn::tools::check_maps(root.path().string());
        if (c.finding.empty()) {
            EXPECT_EQ(joined(findings), "");
        } else {
            ASSERT_EQ(findings.size(), 1u) << joined(findings);
            EXPECT_NE(findings[0].find(c.finding), std::string::npos) << findings[0];
        }
    }
}

TEST(MapLint, NamesInOneFolderDifferingOnlyInCaseAreFound)
{
    corvane_test::TempFolder root;
    root.write("data/maps/pit/texture1.tga", "x");
    root.write("data/maps/pit/Texture1.tga", "x");
    root.write("data/maps/pit/texture2.tga", "x");
    root.write("data/graphics/rock/a.tga", "x");
    root.write("data/graphics/Rock/b.tga", "x");
    root.write("data/graphics/shrub/a.tga", "x");
    root.write("data/graphics/shrub/sub/A.tga", "x");  // another folder: no collision
    const std::vector<std::string> findings = qrn::tools::check_case_collisions(root.path().string());
    ASSERT_EQ(findings.size(), 2u) << joined(findings);
    EXPECT_EQ(findings[0], (root.path() / "data/graphics").string() + ": names differing only in case: Rock, rock");
    EXPECT_EQ(findings[1], (root.path() / "data/maps/pit").string() +
                               ": names differing only in case: Texture1.tga, texture1.tga");
}

TEST(MapLint, AMapFolderNamesEveryFileItLacks)
{
    qrn::EngineContext engine("");
    corvane_test::TempFolder root;
    write_map(root, node("wp_a00", ""));
    fs::remove(root.path() / "data/maps/pit/boom0_light.tga");
    fs::remove(root.path() / "data/maps/pit/pit_fog.txt");
    fs::remove(root.path() / "data/maps/pit/sky/sky.quorin");
    const std::vector<std::string> findings = qrn::tools::check_maps(root.path().string());
    ASSERT_EQ(findings.size(), 3u) << joined(findings);
    for (const char* file : {"boom0_light.tga", "pit_fog.txt", "sky.quorin"})
        EXPECT_NE(joined(findings).find(std::string(file) + ": missing from the map pit"), std::string::npos) << file;
}

TEST(MapLint, EnvironmentObjectsAreNotNamedLikeANodeKind)
{
    corvane_test::TempFolder root;
    for (const char* object : {"rock_a", "avoid_me", "soundstone", "shrub"})
        root.write(std::string("data/graphics/environment/") + object + "/x.quorin", "x");
    const std::string found = joined(qrn::tools::check_environment_names(root.path().string()));
    EXPECT_NE(found.find("avoid_me: an environment object named like a node kind"), std::string::npos) << found;
    EXPECT_NE(found.find("soundstone: an environment object named like a node kind"), std::string::npos) << found;
    EXPECT_EQ(found.find("rock_a"), std::string::npos);
}

TEST(MapLint, FormationFilesHoldNoCommentsCommasHashesOrHighBytes)
{
    struct Case {
        const char* what;
        std::string text;
        std::string finding;
    };
    const Case cases[] = {
        {"clean", "integer formcount = 2;\nnamespace form0 = {\n  float x = -400;\n}\n", ""},
        {"line comment", "integer formcount = 2; // two\n", "a comment"},
        {"block comment", "/* two */ integer formcount = 2;\n", "a comment"},
        {"comma", "float x = 1,5;\n", "a comma"},
        {"hash", "# formations\n", "a '#'"},
        {"high byte", "string name = \"W\xe9" "dge\";\n", "a byte above 127"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string found = joined(qrn::tools::check_formation_text("f.txt", c.text));
        if (c.finding.empty())
            EXPECT_EQ(found, "");
        else
            EXPECT_EQ(found, "f.txt: " + c.finding + "\n");
    }
    const std::string fixture = std::string(CORVANE_LINT_FIXTURES) + "/formations_comma.txt";
    EXPECT_EQ(joined(qrn::tools::check_formation_text(fixture, qrn::tools::read_file(fixture))),
              fixture + ": a comma\n");

    corvane_test::TempFolder root;
    for (const char* side : {"north", "west", "south"})
        root.write(std::string("data/ai/") + side + "_formations.txt", "integer formcount = 0;\n");
    const std::string found = joined(qrn::tools::check_formations(root.path().string()));
    EXPECT_NE(found.find("east_formations.txt: missing"), std::string::npos) << found;
}

}  // namespace
