// The data checks of maps, environment objects and formation files:
// each rule on a small data tree written here, and on its negative fixture.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/scene/engine_context.h"
#include "tests/support/temp_folder.h"
#include "tools/lib/map_lint.h"
#include "tools/lib/model_file.h"
#include "tools/lib/output_file.h"
#include "tools/lib/scene_description.h"
#include "tools/lib/zml_source.h"

namespace {

namespace fs = std::filesystem;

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

std::string joined(const std::vector<std::string>& findings)
{
    std::string text;
    for (const std::string& finding : findings) text += finding + "\n";
    return text;
}

// A map "pit" with every file its loaders need and the level model given.
void write_map(const corvane_test::TempFolder& root, const std::string& level_nodes)
{
    const std::string map = "data/maps/pit/";
    for (const char* block : {"pit", "outofbound", "boom0", "gopher"})
        for (const char* image : {"_map.tga", "_light.tga", "_displacement.tga"})
            root.write(map + block + image, "x");
    for (const char* file : {"pit_toplight.tga", "pit_obst.tga", "pit.wp", "pit_fog.txt", "pit_light.txt",
                             "pit_gravel.txt", "texture1.tga", "texture2.tga", "sky/sky.quorin"})
        root.write(map + file, "x");
    root.write(map + "pit.quorin", model_bytes(level_nodes));
    root.write("data/graphics/environment/rock_a/rock_a.quorin", "x");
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
