#include <gtest/gtest.h>

#include "engine/persist/object_database.h"
#include "engine/scene/engine_context.h"
#include "engine/scene/object3d.h"
#include "test_controllers.h"
#include "tests/foundation/persistent_test_classes.h"

namespace qrn {
namespace {

using testing::FixedFloat;
using testing::FixedRotation;
using testing::FixedVector;

TEST(Animatable, ChannelsAreStoredInReverseAndLoadInOrder)
{
    FixedVector a;
    FixedRotation b;
    Object3D node;
    node.assign_channels(
        {{&a, AnimationChannel::kVector, Object3D::type_id}, {&b, AnimationChannel::kRotation, Object3D::type_id}});
    const std::string file = corvane_test::write_database({&a, &b, &node});
    // The node's record: name "\0", count 2, then channel 1's entry (b = id 2) before channel 0's (a = id 1).
    const std::string entries = file.substr(file.find(std::string("\0\x02\0\0\0", 5), 40) + 5, 24);
    EXPECT_EQ(entries.substr(0, 4), corvane_test::u32_bytes(2));
    EXPECT_EQ(entries.substr(12, 4), corvane_test::u32_bytes(1));
}

TEST(Animatable, EvaluationNeedsAControllerOfTheChannelsKind)
{
    FixedFloat half(0.5f);
    FixedVector up({0, 0, 1});
    Object3D node;
    node.assign_channels({{&up, AnimationChannel::kVector, Object3D::type_id},
                          {nullptr, AnimationChannel::kEmpty, 0},
                          {&half, AnimationChannel::kFloat, Object3D::type_id},
                          {&up, AnimationChannel::kFloat, Object3D::type_id}});  // a kind that lies
    float value = 9;
    node.evaluate_float(0, &value);  // a vector channel
    EXPECT_EQ(value, 9.0f);
    node.evaluate_float(2, &value);
    EXPECT_EQ(value, 0.5f);
    node.evaluate_float(3, &value);  // the controller is no float controller
    EXPECT_EQ(value, 0.5f);
    node.evaluate_float(17, &value);
    EXPECT_EQ(value, 0.5f);
    EXPECT_TRUE(node.has_controller(0));
    EXPECT_FALSE(node.has_controller(1));
    EXPECT_FALSE(node.has_controller(4));
}

TEST(Animatable, AssignedChannelsTheOwnerRejectsBecomeEmptyAndTrailingOnesGo)
{
    FixedVector v;
    Object3D node;
    node.assign_channels({{&v, AnimationChannel::kVector, Object3D::type_id},
                          {&v, AnimationChannel::kVector, 0x12345678},
                          {&v, AnimationChannel::kVector, Animatable::type_id},
                          {&v, AnimationChannel::kVector, 0x12345678}});
    ASSERT_EQ(node.channels().size(), 3u);
    EXPECT_EQ(node.channels()[1], AnimationChannel{});
    EXPECT_EQ(node.channels()[2].controller, &v);
}

TEST(Object3D, WorldTransformFollowsTheParentWhenUpdated)
{
    Object3D parent, child;
    child.set_parent(&parent);
    Matrix turn;
    turn.set_rotation(0, 0, 1.5707964f);
    parent.set_local_orientation(turn);
    parent.set_position({10, 0, 0});
    child.set_position({1, 0, 0});
    parent.update_transforms();
    EXPECT_EQ(child.cache_flags() & Object3D::kTransformChanged, Object3D::kTransformChanged);
    EXPECT_EQ(child.world_matrix().translation(), Vector3());  // not yet recomputed
    child.update_transforms();
    EXPECT_NEAR(child.world_matrix().translation().x, 10.0f, 1e-5f);
    EXPECT_NEAR(child.world_matrix().translation().y, 1.0f, 1e-5f);
    EXPECT_EQ(child.cache_flags() & Object3D::kTransformStale, 0u);
}

TEST(Object3D, ChannelsZeroAndOneDrivePositionAndOrientation)
{
    FixedVector position({1, 2, 3});
    Matrix turned;
    turned.set_rotation(0.5f, 0, 0);
    FixedRotation orientation(turned);
    Object3D node;
    node.assign_channels({{&position, AnimationChannel::kVector, Object3D::type_id},
                          {&orientation, AnimationChannel::kRotation, Object3D::type_id}});
    node.update_transforms();
    EXPECT_EQ(node.world_matrix().translation(), Vector3(1, 2, 3));
    EXPECT_EQ(node.local_orientation(), turned);
}

TEST(Object3D, DestroyingAParentLeavesRootsAndAChildUnlinks)
{
    auto parent = std::make_unique<Object3D>();
    Object3D first, second;
    {
        Object3D gone;
        gone.set_parent(parent.get());
        first.set_parent(parent.get());
        second.set_parent(parent.get());
    }
    EXPECT_EQ(parent->children(), (std::vector<Object3D*>{&first, &second}));
    std::vector<Object3D*> dependencies;
    first.collect_dependencies(dependencies);
    EXPECT_EQ(dependencies, std::vector<Object3D*>{parent.get()});
    parent.reset();
    EXPECT_EQ(first.parent(), nullptr);
    EXPECT_EQ(second.parent(), nullptr);
}

TEST(Object3D, RecordsRoundTripAndChildrenJoinTheirParentsAfterLoading)
{
    EngineContext context("");
    Object3D root, child;
    root.set_name("root");
    child.set_name("child");
    child.set_position({4, 5, 6});
    Matrix offset;
    offset.set_translation({0, 0, 1});
    child.set_offset_matrix(offset);
    child.set_parent(&root);
    root.set_position({1, 0, 0});

    ObjectDatabase database;
    Archive archive = corvane_test::fixed_archive("scene.quorin", corvane_test::write_database({&child, &root}));
    database.load_content(archive);
    auto& loaded_child = dynamic_cast<Object3D&>(*database.objects()[0]);
    auto& loaded_root = dynamic_cast<Object3D&>(*database.objects()[1]);
    EXPECT_EQ(loaded_child.name(), "child");
    EXPECT_EQ(loaded_child.parent(), &loaded_root);
    EXPECT_EQ(loaded_root.children(), std::vector<Object3D*>{&loaded_child});
    EXPECT_EQ(loaded_child.offset_matrix(), offset);
    // The child joined before the root computed its own world matrix.
    EXPECT_EQ(loaded_child.world_matrix().translation(), Vector3(4, 5, 6));
    EXPECT_EQ(loaded_child.object_to_world().translation(), Vector3(4, 5, 7));
    EXPECT_EQ(loaded_root.world_matrix().translation(), Vector3(1, 0, 0));
}

}  // namespace
}  // namespace qrn
