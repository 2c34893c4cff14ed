// World objects drawn through the manager's shared prototypes: each object
// draws the level its distance and the object-detail setting choose, at its
// own place, and collision boxes are never drawn.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "Source/InGame/Core/ClassIds.h"
#include "Source/Landscape/ModelLocation.h"
#include "Source/Landscape/ObjectManager.h"
#include "Source/Landscape/WorldObjects.h"
#include "engine/persist/object_database.h"
#include "engine/scene/camera.h"
#include "engine/scene/model.h"
#include "tests/landscape/game_context.h"
#include "tests/render/recording_device.h"
#include "tests/world_objects/world_support.h"

namespace {

// One level: a drawn body and a collision box beside it.
std::string level_scene(const std::string& body)
{
    return "<scene>\n  <material name=\"m\"/>\n"
           "  <model name=\"" + body + "\" primitive=\"box\" size=\"100 100 100\" materials=\"m\"/>\n"
           "  <model name=\"hit\" primitive=\"box\" size=\"100 100 100\" position=\"150 0 0\" materials=\"m\">"
           "<text>box</text></model>\n</scene>\n";
}

// The names of the models whose batches a draw queued.
std::vector<std::string> drawn_models(const qrn::testing::RecordingDevice& device, const LODObject3D& object)
{
    std::vector<std::string> names;
    for (const auto& queued : device.batches)
        for (const auto& loaded : object.levels()[static_cast<std::size_t>(object.level())]->database.objects())
            if (const auto* model = dynamic_cast<const qrn::Model*>(loaded.get()))
                for (const qrn::RenderBatch& batch : model->batches())
                    if (&batch == queued.item) names.push_back(model->name());
    return names;
}

TEST(WorldDraw, EachObjectDrawsTheLevelOfItsDistanceAtItsOwnPlaceAndNeverItsBox)
{
    world_test::DataTree tree;
    tree.write_model("tower", "tower-a.QUORIN", level_scene("near_body"));
    tree.write_model("tower", "tower-b.QUORIN", level_scene("far_body"));
    tree.index();
    landscape_test::GameContext game;
    game.context.object_detail = 0.5f;  // two levels: the second from a quarter of the far distance
    qrn::Camera camera;
    camera.field_of_view = std::numbers::pi_v<float> / 2.0f;
    camera.far_distance = 10000.0f;
    camera.update_transforms();
    qrn::RenderingEnvironment::instance()->camera = &camera;

    qrn::testing::RecordingDevice device;
    ObjectManager manager(nullptr, device);
    struct Placed {
        float z;
        const char* drawn;
    };
    const Placed places[] = {{-1000.0f, "near_body"}, {-4000.0f, "far_body"}, {-8000.0f, "far_body"}};
    std::vector<LODObject3D*> objects;
    for (const Placed& p : places) {
        auto* object = static_cast<LODObject3D*>(
            manager.create_object("objects", "tower", class_id::CollisionObject3D, true, false));
        object->set_position({0.0f, 0.0f, p.z});
        objects.push_back(object);
    }
    for (std::size_t i = 0; i < objects.size(); ++i) {
        LODObject3D& object = *objects[i];
        object.update_transforms();
        device.batches.clear();
        object.render(device);
        EXPECT_EQ(drawn_models(device, object), std::vector<std::string>(1, places[i].drawn)) << "object " << i;
        // The shared model stands where this object stands while it draws.
        ASSERT_FALSE(device.batches.empty());
        EXPECT_NEAR(std::fabs(device.batches.front().item->depth_key), -places[i].z, 1.0f) << "object " << i;
    }
    // Full detail: every object draws the near level.
    game.context.object_detail = 1.0f;
    for (LODObject3D* object : objects) {
        object->update_transforms();
        device.batches.clear();
        object->render(device);
        EXPECT_EQ(drawn_models(device, *object), std::vector<std::string>{"near_body"});
    }
    qrn::RenderingEnvironment::instance()->camera = nullptr;
}

TEST(WorldDraw, TheChosenLevelFollowsTheCamerasLensAndPlaceBetweenUpdates)
{
    world_test::DataTree tree;
    for (const char* level : {"a", "b", "c", "d"})
        tree.write_model("post", std::string("post-") + level + ".QUORIN", level_scene(std::string("body_") + level));
    tree.index();
    landscape_test::GameContext game;
    game.context.object_detail = 0.5f;  // the levels spread over d * tan(fov / 2) from 0 to 1
    LODObject3D post;
    ASSERT_TRUE(post.load_model("objects", "post", nullptr));
    ASSERT_EQ(post.levels().size(), 4u);
    LODObject3D bare;  // no levels: none to choose, with or without a camera

    qrn::Camera camera;
    qrn::RenderingEnvironment::instance()->camera = &camera;
    // Each step changes the lens or the place; the answers run 1, 3, 3, 0, 0, 0, 2.
    struct Step {
        float fov, far_distance, z;
    };
    for (const Step& step : {Step{1.0f, 10000.0f, 3000.0f}, Step{3.1f, 10000.0f, 3000.0f},
                             Step{3.1f, 0.0f, 3000.0f}, Step{1.0f, 0.0f, 0.0f}, Step{1.0f, 10000.0f, 0.0f},
                             Step{std::numbers::pi_v<float>, 10000.0f, 9000.0f}, Step{1.0f, 10000.0f, 9000.0f}}) {
        camera.field_of_view = step.fov;
        camera.far_distance = step.far_distance;
        post.set_position({0, 0, step.z});
        post.update_transforms();
        bare.update_transforms();
        EXPECT_EQ(post.level(), LODObject3D::level_for(4, std::abs(step.z), step.far_distance, step.fov, 0.5f))
            << "fov " << step.fov << ", far " << step.far_distance << ", z " << step.z;
        EXPECT_EQ(bare.level(), -1);
    }
    EXPECT_EQ(post.level(), 2);
    qrn::RenderingEnvironment::instance()->camera = nullptr;
    post.update_transforms();
    bare.update_transforms();
    EXPECT_EQ(post.level(), 0);
    EXPECT_EQ(bare.level(), -1);
}

}  // namespace
