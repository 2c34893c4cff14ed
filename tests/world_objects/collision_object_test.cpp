// Collision and rigid world objects: the boxes, wheel boxes and avoid volumes
// built from a model's special nodes, the reports of unusable box meshes,
// the bounds, and rigid objects following their bodies.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Source/Landscape/ModelLocation.h"
#include "Source/Landscape/WorldObjects.h"
#include "Source/Physics/Collision/collision_box.h"
#include "Source/Physics/rigid_body.h"
#include "engine/scene/model.h"
#include "platform/ui/message_box.h"
#include "tests/world_objects/case_names.h"
#include "tests/world_objects/world_support.h"

namespace {

using world_test::MessageBoxes;

std::string node(const std::string& name, const std::string& primitive, const std::string& size,
                 const std::string& position, const std::string& text)
{
    return "  <model name=\"" + name + "\" primitive=\"" + primitive + "\" size=\"" + size + "\" position=\"" +
           position + "\" materials=\"m\"><text>" + text + "</text></model>\n";
}

// A drawn body with the given special nodes.
std::string object_scene(const std::string& nodes)
{
    return "<scene>\n  <material name=\"m\"/>\n  <model name=\"body\" primitive=\"box\" size=\"2 2 2\" materials=\"m\"/>\n" +
           nodes + "</scene>\n";
}

std::vector<std::string> drawn_names(const CollisionObject3D& object)
{
    std::vector<std::string> names;
    for (const qrn::RenderableObject3D* drawn : object.levels().front()->renderables) names.push_back(drawn->name());
    return names;
}

struct NodeCase {
    const char* what;
    const char* name;
    const char* primitive;
    const char* size;
    const char* text;
    std::size_t body_boxes;
    std::size_t wheel_boxes;
    std::size_t avoid_volumes;
    const char* message;  // empty: none
};

class CollisionNodes : public ::testing::TestWithParam<NodeCase> {
protected:
    world_test::DataTree tree_;
};

TEST_P(CollisionNodes, EachSpecialNodeGivesItsShapeOrReportIsNeverDrawnAndLoadingGoesOn)
{
    const NodeCase& c = GetParam();
    tree_.write_model("thing", "thing-a.QUORIN", object_scene(node(c.name, c.primitive, c.size, "0 0 0", c.text)));
    tree_.index();
    MessageBoxes boxes;
    CollisionObject3D object;
    ASSERT_TRUE(object.load_model("objects", "thing", nullptr));
    object.build_collision();
    EXPECT_EQ(object.collision_group()->body_shapes().size(), c.body_boxes);
    EXPECT_EQ(object.collision_group()->wheel_shapes().size(), c.wheel_boxes);
    EXPECT_EQ(object.avoid_volumes().size(), c.avoid_volumes);
    EXPECT_EQ(drawn_names(object), std::vector<std::string>{"body"});
    if (*c.message == '\0')
        EXPECT_TRUE(boxes.shown.empty());
    else
        EXPECT_EQ(boxes.shown, std::vector<std::string>{c.message});
}

INSTANTIATE_TEST_SUITE_P(
    Nodes, CollisionNodes,
    ::testing::Values(
        NodeCase{"box", "hit", "box", "1 2 3", "box", 1, 0, 0, ""},
        NodeCase{"wheel box", "ground", "box", "4 1 4", "wheelbox", 0, 1, 0, ""},
        NodeCase{"round box", "round", "cylinder", "1 2", "box", 0, 0, 0,
                 "Collisionbox error: Object round not valid as collision box"},
        NodeCase{"flat box", "flat", "quad", "1 1", "wheelbox", 0, 0, 0,
                 "Collisionbox error: Object flat not valid as collision box"},
        NodeCase{"longer word", "plural", "box", "1 1 1", "boxes", 0, 0, 0, ""},
        NodeCase{"avoid box", "avoid_box1", "box", "1 1 1", "avoidance", 0, 0, 1, ""},
        NodeCase{"avoid cylinder", "avoid_cylinder1", "box", "1 1 1", "avoid", 0, 0, 1, ""}),
    [](const ::testing::TestParamInfo<NodeCase>& info) { return world_test::case_name(info.param.what); });

class CollisionObjects : public ::testing::Test {
protected:
    world_test::DataTree tree_;
};

TEST_F(CollisionObjects, BoxesStandWhereTheirNodesStandAndAreBuiltOnce)
{
    tree_.write_model("crate", "crate-a.QUORIN",
                      object_scene(node("hit1", "box", "2 2 2", "0 1 0", "box") +
                                   node("hit2", "box", "1 1 1", "5 0 0", "box") +
                                   node("wheels", "box", "4 1 4", "0 -1 0", "wheelbox")));
    tree_.index();
    CollisionObject3D object;
    ASSERT_TRUE(object.load_model("objects", "crate", nullptr));
    object.build_collision();
    object.build_collision();
    EXPECT_TRUE(object.built());
    const CollisionGroup& group = *object.collision_group();
    ASSERT_EQ(group.body_shapes().size(), 2u);
    ASSERT_EQ(group.wheel_shapes().size(), 1u);
    EXPECT_EQ(drawn_names(object), std::vector<std::string>{"body"});

    const auto& second = dynamic_cast<const CollisionBox&>(*group.body_shapes()[1]);
    EXPECT_EQ(second.local_corners()[2], qrn::Vector3(5.5f, 0.5f, 0.5f));  // x+, y+, z+
    EXPECT_EQ(second.local_corners()[4], qrn::Vector3(4.5f, -0.5f, -0.5f));  // x-, y-, z-
    const auto& wheels = dynamic_cast<const CollisionBox&>(*group.wheel_shapes()[0]);
    EXPECT_EQ(wheels.local_corners()[0], qrn::Vector3(-2.0f, -1.5f, 2.0f));  // x-, y-, z+

    // The bounds hold every model of the level, the box nodes included.
    EXPECT_EQ(object.local_corners()[2], qrn::Vector3(5.5f, 2.0f, 2.0f));  // upper face first
    EXPECT_EQ(object.local_corners()[4], qrn::Vector3(-2.0f, -1.5f, -2.0f));
    EXPECT_EQ(object.local_centre(), qrn::Vector3(1.75f, 0.25f, 0.0f));
    EXPECT_FLOAT_EQ(object.bounding_radius(), 0.5f * qrn::Vector3(7.5f, 3.5f, 4.0f).length());

    // Placed elsewhere, the world corners and the group follow.
    object.set_position({100, 0, 0});
    object.update_transforms();
    EXPECT_EQ(object.world_corners()[2], qrn::Vector3(105.5f, 2.0f, 2.0f));
    EXPECT_EQ(object.world_centre(), qrn::Vector3(101.75f, 0.25f, 0.0f));
    EXPECT_EQ(group.transform().translation(), qrn::Vector3(100, 0, 0));
}

TEST_F(CollisionObjects, WorldCornersAndCentreFollowEveryPlaceAndTurnAcrossUpdates)
{
    tree_.write_model("crate", "crate-a.QUORIN", object_scene(node("hit", "box", "2 2 2", "3 1 0", "box")));
    tree_.index();
    CollisionObject3D object;
    ASSERT_TRUE(object.load_model("objects", "crate", nullptr));
    object.update_transforms();  // before the bounds exist: building them must still show
    object.build_collision();
    qrn::Matrix turned;
    turned.set_rotation(0.3f, 1.1f, -0.4f);
    struct Pose {
        qrn::Vector3 position;
        bool turn;
    };
    // Repeated poses (a shared prototype is updated once per instance), a
    // return to an earlier one, and turns with and without a move.
    for (const Pose& pose : {Pose{{0, 0, 0}, false}, Pose{{0, 0, 0}, false}, Pose{{100, 0, 0}, false},
                             Pose{{100, 0, 0}, true}, Pose{{100, 0, 0}, true}, Pose{{0, 0, 0}, false},
                             Pose{{-7.5f, 40, 2}, true}}) {
        object.set_position(pose.position);
        object.set_local_orientation(pose.turn ? turned : qrn::Matrix::identity());
        object.update_transforms();
        const qrn::Matrix& m = object.world_matrix();
        for (std::size_t i = 0; i < object.local_corners().size(); ++i)
            EXPECT_EQ(object.world_corners()[i], m.transform_point(object.local_corners()[i]))
                << "corner " << i << " at " << pose.position.x << (pose.turn ? ", turned" : "");
        EXPECT_EQ(object.world_centre(), m.transform_point(object.local_centre()));
        EXPECT_EQ(object.collision_group()->transform().translation(), pose.position);
    }
}

TEST_F(CollisionObjects, ALevelWithoutModelsKeepsTheEmptyBoundsAndNoObjectKeepsNoShapes)
{
    tree_.write_model("air", "air-a.QUORIN", "<scene>\n  <dummy name=\"spot\"/>\n</scene>\n");
    tree_.index();
    CollisionObject3D object;
    ASSERT_TRUE(object.load_model("objects", "air", nullptr));
    object.build_collision();
    EXPECT_FALSE(object.collision_group()->has_shapes());
    EXPECT_EQ(object.local_corners()[4], qrn::Vector3(3.4028234e35f, 3.4028234e35f, 3.4028234e35f));
    CollisionObject3D empty;
    empty.build_collision();
    EXPECT_TRUE(empty.built());
    EXPECT_FALSE(empty.collision_group()->has_shapes());
}

TEST_F(CollisionObjects, ABoxWhoseDrawNamesVerticesBeyondItsMeshIsReportedNotRead)
{
    tree_.write_model("cut", "cut-a.QUORIN", object_scene(node("short", "box", "1 1 1", "0 0 0", "box")));
    tree_.index();
    MessageBoxes boxes;
    CollisionObject3D object;
    ASSERT_TRUE(object.load_model("objects", "cut", nullptr));
    // A draw that claims more vertices than the mesh holds (the loader refuses
    // such files; a model changed after loading can still carry one).
    auto* model = dynamic_cast<qrn::Model*>(object.levels().front()->special_nodes.at(0));
    ASSERT_NE(model, nullptr);
    qrn::RenderBatch beyond = model->batches().front();
    beyond.first_vertex = 20;
    beyond.vertex_count = 1000;
    model->add_batch(beyond, 0);
    object.build_collision();
    EXPECT_FALSE(object.collision_group()->has_shapes());
    EXPECT_EQ(boxes.shown, std::vector<std::string>{"Collisionbox error: Object short not valid as collision box"});
}

TEST_F(CollisionObjects, ARigidObjectTakesTheBodysPoseWithItsAxesTurned)
{
    RigidObject3D object;
    ASSERT_NE(object.body(), nullptr);
    EXPECT_TRUE(object.owns_body());
    EXPECT_EQ(object.body()->mass(), 1000.0);
    EXPECT_EQ(object.body()->TOI_body().x, 150.0);
    EXPECT_EQ(object.body()->gravity().y, -920.0);
    object.body()->set_position({1, 2, 3});
    object.update_transforms();
    const qrn::Matrix& m = object.local_orientation();
    EXPECT_EQ(m.row(0), qrn::Vector3(1, 0, 0));
    EXPECT_EQ(m.row(1), qrn::Vector3(0, 0, -1));
    EXPECT_EQ(m.row(2), qrn::Vector3(0, 1, 0));
    EXPECT_EQ(object.position(), qrn::Vector3(1, 2, 3));
    EXPECT_EQ(object.collision_group()->transform().translation(), qrn::Vector3(1, 2, 3));

    // An owned body falls when stepped; an attached one is its owner's to step.
    object.step(0.1f);
    EXPECT_LT(object.position().y, 2.0f);
    CRigidBody car_body;
    car_body.set_mass_properties({0, -920, 0}, {1, 1, 1}, 1);
    object.attach_body(&car_body);
    EXPECT_FALSE(object.owns_body());
    car_body.set_position({7, 8, 9});
    object.step(0.1f);
    EXPECT_EQ(car_body.position().y, 8.0);
    object.update_transforms();
    EXPECT_EQ(object.position(), qrn::Vector3(7, 8, 9));
}

TEST_F(CollisionObjects, ResetStopsTheBodyAndKeepsItsDamping)
{
    RigidObject3D object;
    CRigidBody& body = *object.body();
    ASSERT_TRUE(body.set_damping(2.5, 0.75));
    body.set_velocity({10, 0, 0});
    body.set_angular_velocity({0, 3, 0});
    body.add_force({5, 0, 0});
    body.add_extra_torque({0, 0, 4});
    object.reset_body();
    EXPECT_EQ(body.tau_lin(), 2.5);
    EXPECT_EQ(body.tau_ang(), 0.75);
    EXPECT_EQ(body.get_velocity().x, 0.0);
    EXPECT_EQ(body.get_angular_velocity().y, 0.0);
    EXPECT_EQ(body.extra_torque().z, 0.0);
    EXPECT_EQ(body.force().x, 0.0);
}

TEST_F(CollisionObjects, ASleepingBoulderKeepsItsPlace)
{
    Boulder boulder;
    EXPECT_EQ(boulder.body()->TOI_body().x, 50.0);
    EXPECT_TRUE(boulder.is_a(class_id::RigidObject3D));
    boulder.awake = false;
    boulder.body()->set_position({0, 50, 0});
    boulder.update_transforms();
    EXPECT_EQ(boulder.position(), qrn::Vector3(0, 0, 0));
    boulder.awake = true;
    boulder.update_transforms();
    EXPECT_EQ(boulder.position(), qrn::Vector3(0, 50, 0));
}

}  // namespace
