// Drawn world objects: the level of detail chosen from distance and object
// detail, the level files found, sharing a template's levels, and the decal.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <numbers>
#include <stdexcept>

#include "Source/InGame/Object/effects/TextureManager.h"
#include "Source/Landscape/ModelLocation.h"
#include "Source/Landscape/WorldObjects.h"
#include "engine/scene/camera.h"
#include "engine/render/material.h"
#include "engine/scene/model.h"
#include "engine/scene/particle_system.h"
#include "tests/fakes/effects/FakeEffects.h"
#include "tests/render/recording_device.h"
#include "tests/world_objects/world_support.h"
#include "tests/world_objects/case_names.h"

namespace {

using world_test::box_scene;

struct LevelCase {
    const char* what;
    int levels;
    float distance;
    float detail;
    int expected;
};

class LevelChoice : public ::testing::TestWithParam<LevelCase> {};

TEST_P(LevelChoice, TheLevelFollowsDistanceOverTheViewRangeAndObjectDetail)
{
    const LevelCase& c = GetParam();
    const float fov = std::numbers::pi_v<float> / 2.0f;  // 90 degrees
    EXPECT_EQ(LODObject3D::level_for(c.levels, c.distance, 10000.0f, fov, c.detail), c.expected) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Distances, LevelChoice,
    ::testing::Values(LevelCase{"detail 100, near", 3, 10.0f, 1.0f, 0},
                      LevelCase{"detail 100, beyond the far plane", 3, 50000.0f, 1.0f, 0},
                      LevelCase{"detail 50, at the camera", 3, 0.0f, 0.5f, 0},
                      LevelCase{"detail 50, just before a sixth of the range", 3, 1660.0f, 0.5f, 0},
                      LevelCase{"detail 50, just after a sixth", 3, 1672.0f, 0.5f, 1},
                      LevelCase{"detail 50, just before half", 3, 4990.0f, 0.5f, 1},
                      LevelCase{"detail 50, just after half", 3, 5010.0f, 0.5f, 2},
                      LevelCase{"detail 50, beyond the far plane", 3, 30000.0f, 0.5f, 2},
                      LevelCase{"detail 0 changes twice as early", 3, 900.0f, 0.0f, 1},
                      LevelCase{"detail above 100 is the nearest level", 3, 9000.0f, 1.5f, 0},
                      LevelCase{"one level", 1, 9000.0f, 0.0f, 0},
                      LevelCase{"no levels", 0, 10.0f, 0.5f, -1}),
    [](const ::testing::TestParamInfo<LevelCase>& info) { return world_test::case_name(info.param.what); });

class LodObjects : public ::testing::Test {
protected:
    world_test::DataTree tree_;
};

TEST_F(LodObjects, LevelFilesAreTheConsecutiveLettersFromAElseTheWholeFile)
{
    tree_.write_model("gapped", "gapped-a.QUORIN", box_scene("near", "2 2 2"));
    tree_.write_model("gapped", "gapped-c.QUORIN", box_scene("far", "2 2 2"));
    tree_.write_model("three", "three-a.QUORIN", box_scene("a", "2 2 2"));
    tree_.write_model("three", "three-b.QUORIN", box_scene("b", "2 2 2"));
    tree_.write_model("three", "three-c.QUORIN", box_scene("c", "2 2 2"));
    tree_.write_model("three", "three.QUORIN", box_scene("whole", "2 2 2"));
    tree_.write_model("whole", "whole.QUORIN", box_scene("whole", "2 2 2"));
    tree_.make_folder("empty");
    tree_.index();

    LODObject3D gapped;
    EXPECT_TRUE(gapped.load_model("objects", "gapped", nullptr));
    ASSERT_EQ(gapped.levels().size(), 1u);
    ASSERT_EQ(gapped.levels()[0]->renderables.size(), 1u);
    EXPECT_EQ(gapped.levels()[0]->renderables[0]->name(), "near");
    EXPECT_EQ(gapped.instance_lists().size(), 1u);
    EXPECT_EQ(gapped.model_name(), "gapped");
    // The file's root nodes hang under the object.
    EXPECT_EQ(gapped.levels()[0]->renderables[0]->parent(), &gapped);

    LODObject3D three;
    EXPECT_TRUE(three.load_model("objects", "three", nullptr));
    ASSERT_EQ(three.levels().size(), 3u);
    EXPECT_EQ(three.levels()[2]->renderables[0]->name(), "c");

    LODObject3D whole;
    EXPECT_TRUE(whole.load_model("objects", "whole", nullptr));
    ASSERT_EQ(whole.levels().size(), 1u);
    EXPECT_EQ(whole.levels()[0]->renderables[0]->name(), "whole");

    LODObject3D empty;
    EXPECT_FALSE(empty.load_model("objects", "empty", nullptr));
    EXPECT_TRUE(empty.levels().empty());
    empty.update_transforms();
    EXPECT_EQ(empty.level(), -1);

    LODObject3D missing;
    try {
        missing.load_model("objects", "nowhere", nullptr);
        ADD_FAILURE() << "an unknown model folder loaded";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "Coudn\xb4t find nowhere");
    }
    // A name with format directives is text, not a format.
    try {
        missing.load_model("objects", "%s%n%d", nullptr);
        ADD_FAILURE() << "an unknown model folder loaded";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "Coudn\xb4t find %s%n%d");
    }
    EXPECT_TRUE(missing.levels().empty());
}

TEST_F(LodObjects, ABrokenModelFileIsAnErrorThatLeavesNoLevelBehind)
{
    tree_.write_model("good", "good-a.QUORIN", box_scene("a", "1 1 1"));
    {
        // A truncated second level: the first file cut short.
        const std::string bytes = world_test::model_bytes(box_scene("b", "1 1 1"));
        std::filesystem::create_directories("data/objects/good");
        std::ofstream("data/objects/good/good-b.QUORIN", std::ios::binary) << bytes.substr(0, bytes.size() / 2);
    }
    tree_.index();
    LODObject3D object;
    EXPECT_THROW(object.load_model("objects", "good", nullptr), std::runtime_error);
    EXPECT_EQ(object.levels().size(), 1u);
}

TEST_F(LodObjects, SharedObjectsDrawTheTemplatesLevelsAndChooseTheirOwnLevel)
{
    tree_.write_model("tree", "tree-a.QUORIN", box_scene("near", "2 2 2"));
    tree_.write_model("tree", "tree-b.QUORIN", box_scene("far", "2 2 2"));
    tree_.index();
    LODObject3D prototype;
    ASSERT_TRUE(prototype.load_model("objects", "tree", nullptr));
    LODObject3D near_one, far_one;
    near_one.share_models(&prototype);
    far_one.share_models(&prototype);
    EXPECT_TRUE(near_one.shared());
    EXPECT_EQ(near_one.template_object(), &prototype);
    EXPECT_EQ(near_one.levels(), prototype.levels());
    EXPECT_EQ(near_one.instance_lists().size(), 2u);

    qrn::Camera camera;
    camera.far_distance = 10000.0f;
    camera.field_of_view = std::numbers::pi_v<float> / 2.0f;
    camera.update_transforms();
    qrn::RenderingEnvironment::instance()->camera = &camera;
    // Object detail 1.0 without a context: always the nearest level; spread
    // the levels by placing the objects on both sides of the range instead.
    near_one.set_position({0, 0, 100});
    far_one.set_position({0, 0, 20000});
    near_one.update_transforms();
    far_one.update_transforms();
    EXPECT_EQ(near_one.level(), 0);
    EXPECT_FLOAT_EQ(near_one.camera_distance_sq(), 100.0f * 100.0f);
    EXPECT_FLOAT_EQ(far_one.camera_distance_sq(), 20000.0f * 20000.0f);
    EXPECT_TRUE(near_one.less(far_one));
    EXPECT_TRUE(far_one.greater(near_one));
    LODObject3D same;
    same.share_models(&prototype);
    same.set_position({0, 0, 100});
    same.update_transforms();
    EXPECT_FALSE(same.less(near_one));
    EXPECT_FALSE(same.greater(near_one));
    qrn::RenderingEnvironment::instance()->camera = nullptr;
}

TEST_F(LodObjects, TheDecalTakesItsTextureFromTheManagerAndGivesItBack)
{
    tree_.index();
    qrn::testing::RecordingDevice device;
    TextureManager textures(device);
    fake_effects::state(textures).available = {"shadow"};
    {
        LODObject3D object;
        object.set_ground_decal(2.0f, 3.0f, "shadow", "graphics", &textures);
        ASSERT_NE(object.decal(), nullptr);
        EXPECT_EQ(object.decal()->half_x, 2.0f);
        EXPECT_EQ(object.decal()->half_z, 3.0f);
        object.set_position({10, 1, 20});
        object.update_transforms();  // without levels the decal is not moved
        EXPECT_EQ(object.decal()->min, qrn::Vector3(0, 0, 0));
        object.set_ground_decal(0, 0, "", "", nullptr);
        EXPECT_EQ(object.decal(), nullptr);
        EXPECT_EQ(fake_effects::state(textures).log.count("release_texture"), 1u);
        object.set_ground_decal(1.0f, 1.0f, "shadow", "graphics", &textures);
    }
    EXPECT_EQ(fake_effects::state(textures).log.count("load_texture"), 2u);
    EXPECT_EQ(fake_effects::state(textures).log.count("release_texture"), 2u);
}

TEST_F(LodObjects, ModelTexturesComeFromTheTextureManagerAndGoBackWithTheLevel)
{
    tree_.write_model("sign", "sign-a.QUORIN",
                      "<scene>\n  <texture name=\"paint\"/>\n  <material name=\"m\" diffuse=\"paint\"/>\n"
                      "  <model name=\"board\" primitive=\"quad\" size=\"2 1\" materials=\"m\"/>\n</scene>\n");
    tree_.index();
    qrn::testing::RecordingDevice device;
    TextureManager textures(device);
    fake_effects::state(textures).available = {"paint"};
    {
        LODObject3D with_manager;
        ASSERT_TRUE(with_manager.load_model("objects", "sign", &textures));
        const ModelLocation& level = *with_manager.levels().front();
        EXPECT_EQ(level.locator.folder(), "data\\objects\\sign\\");
        const auto made = fake_effects::state(textures).log.named("load_texture");
        ASSERT_EQ(made.size(), 1u);
        EXPECT_EQ(made[0].args[0], "data\\objects\\sign\\");
        EXPECT_EQ(made[0].args[1], "paint");
        ASSERT_EQ(level.managed_textures.size(), 1u);
        for (const auto& loaded : level.database.objects())
            if (const auto* material = dynamic_cast<const qrn::Material*>(loaded.get()))
                EXPECT_EQ(material->maps[0], level.managed_textures[0]);
    }
    EXPECT_EQ(fake_effects::state(textures).log.count("release_texture"), 1u);

    // Without a texture manager the file's own texture stays, its image found next to the file.
    LODObject3D without;
    ASSERT_TRUE(without.load_model("objects", "sign", nullptr));
    EXPECT_TRUE(without.levels().front()->managed_textures.empty());
    EXPECT_EQ(fake_effects::state(textures).log.count("load_texture"), 1u);
}

TEST_F(LodObjects, SharersCopyTheTemplatesParticleSystemsAndOwnTheCopies)
{
    tree_.write_model("fire", "fire-a.QUORIN", box_scene("logs", "1 1 1"));
    tree_.index();
    LODObject3D prototype;
    ASSERT_TRUE(prototype.load_model("objects", "fire", nullptr));
    qrn::SnowParticleSystem sparks;
    sparks.set_name("sparks");
    prototype.instance_list(0).push_back(&sparks);
    {
        LODObject3D sharer;
        sharer.share_models(&prototype);
        ASSERT_EQ(sharer.instance_lists().size(), 1u);
        ASSERT_EQ(sharer.instance_lists()[0].size(), 1u);
        qrn::Object3D* copy = sharer.instance_lists()[0][0];
        EXPECT_NE(copy, &sparks);
        EXPECT_EQ(copy->name(), "sparks");
        EXPECT_EQ(copy->parent(), &sharer);
    }  // the copy goes with its sharer (the sanitizer build sees a leak otherwise)
    EXPECT_EQ(sparks.parent(), nullptr);
    prototype.instance_list(0).clear();
}

}  // namespace
