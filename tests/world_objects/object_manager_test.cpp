// The object manager: creation through the class registry, slots reused
// through the free list, the collision sets, kinds and owners, shared model
// prototypes, handles, level lights and the order of teardown.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

#include "Source/Landscape/ModelLocation.h"
#include "Source/Landscape/ObjectManager.h"
#include "Source/Landscape/ObjectManagerState.h"
#include "Source/Landscape/WorldObjects.h"
#include "platform/win32/debug_output.h"
#include "tests/fakes/support/TestAccess.h"
#include "tests/render/recording_device.h"
#include "tests/world_objects/case_names.h"
#include "tests/world_objects/world_support.h"

namespace {

// A pickup as the weapons code registers it: a rigid object of its own class id.
struct TestPickUp final : RigidObject3D {
    bool is_a(std::uint32_t id) const override { return id == class_id::PickUp || RigidObject3D::is_a(id); }
    std::uint32_t class_id() const override { return class_id::PickUp; }
};

// Counts its destructions; the shared prototype must still exist then.
struct Watched final : CollisionObject3D {
    explicit Watched(int* count) : count_(count) {}
    ~Watched() override
    {
        // Reads the shared levels: under the sanitizers this fails if they are gone.
        if (!levels().empty()) *count_ += static_cast<int>(levels().front()->renderables.size());
    }
    int* count_;
};

std::string crate_scene(bool with_wheels)
{
    std::string scene =
        "<scene>\n  <material name=\"m\"/>\n"
        "  <model name=\"body\" primitive=\"box\" size=\"2 2 2\" materials=\"m\"/>\n"
        "  <model name=\"hit\" primitive=\"box\" size=\"2 2 2\" materials=\"m\"><text>box</text></model>\n";
    if (with_wheels)
        scene += "  <model name=\"deck\" primitive=\"box\" size=\"4 1 4\" materials=\"m\"><text>wheelbox</text></model>\n";
    return scene + "</scene>\n";
}

class ObjectManagerTest : public ::testing::Test {
protected:
    ObjectManagerTest()
    {
        tree_.write_model("crate", "crate-a.QUORIN", crate_scene(true));
        tree_.write_model("plank", "plank-a.QUORIN", crate_scene(false));
        tree_.write_model("bush", "bush-a.QUORIN", world_test::box_scene("leaves", "1 1 1"));
        tree_.index();
        manager_ = std::make_unique<ObjectManager>(nullptr, device_);
        manager_->register_class(class_id::PickUp, [] { return new TestPickUp; });
    }

    ObjectManager::State& state() { return TestAccess::state(*manager_); }
    bool in(const std::set<qrn::Object3D*>& set, qrn::Object3D* object) { return set.contains(object); }

    world_test::DataTree tree_;
    qrn::testing::RecordingDevice device_;
    std::unique_ptr<ObjectManager> manager_;
};

struct SetCase {
    const char* what;
    std::uint32_t class_id;
    const char* model;
    bool solid, collision, rigid, wheel;
};

class CollisionSets : public ObjectManagerTest, public ::testing::WithParamInterface<SetCase> {};

TEST_P(CollisionSets, EachClassJoinsItsSetsAndLeavesThemWhenUnregistered)
{
    const SetCase& c = GetParam();
    qrn::Object3D* object = manager_->create_object("objects", c.model, c.class_id, true, false);
    ASSERT_NE(object, nullptr);
    EXPECT_TRUE(object->is_a(c.class_id));
    EXPECT_EQ(in(state().solid_set, object), c.solid);
    EXPECT_EQ(in(state().collision_set, object), c.collision);
    EXPECT_EQ(in(state().rigid_set, object), c.rigid);
    EXPECT_EQ(in(state().wheel_set, object), c.wheel);
    EXPECT_EQ(std::count(state().object_list.begin(), state().object_list.end(), object), 1);
    EXPECT_EQ(state().render_sort.values().size(), 1u);

    manager_->unregister_object(object);
    EXPECT_TRUE(state().solid_set.empty() && state().collision_set.empty());
    EXPECT_TRUE(state().rigid_set.empty() && state().wheel_set.empty());
    EXPECT_TRUE(state().object_list.empty());
    EXPECT_TRUE(state().render_sort.values().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Classes, CollisionSets,
    ::testing::Values(SetCase{"drawn only", class_id::LODObject3D, "crate", false, false, false, false},
                      SetCase{"collision", class_id::CollisionObject3D, "crate", true, true, false, true},
                      SetCase{"collision without wheels", class_id::CollisionObject3D, "plank", true, true, false, false},
                      SetCase{"collision without boxes", class_id::CollisionObject3D, "bush", false, false, false, false},
                      SetCase{"rigid", class_id::RigidObject3D, "crate", true, false, true, true},
                      SetCase{"boulder", class_id::Boulder, "crate", true, false, true, true},
                      SetCase{"ghost", class_id::GhostObject3D, "crate", false, false, false, false},
                      SetCase{"no ray cast", class_id::NoRaycastObject3D, "crate", false, false, true, false},
                      SetCase{"pickup", class_id::PickUp, "crate", false, false, true, false}),
    [](const ::testing::TestParamInfo<SetCase>& info) { return world_test::case_name(info.param.what); });

TEST_F(ObjectManagerTest, SlotsAreReusedKindsAndOwnersKeptAndObjectsWithoutSlotAnswerNothing)
{
    qrn::Object3D* first = manager_->create_object("objects", "bush", class_id::LODObject3D, true, true);
    qrn::Object3D* second = manager_->create_object("objects", "bush", class_id::LODObject3D, true, false);
    EXPECT_EQ(static_cast<LODObject3D*>(first)->manager_slot, 0);
    EXPECT_EQ(static_cast<LODObject3D*>(second)->manager_slot, 1);
    EXPECT_TRUE(static_cast<LODObject3D*>(first)->manager_flag);
    EXPECT_TRUE(state().slots[0].owner_drawn);
    EXPECT_FALSE(state().slots[1].owner_drawn);

    manager_->set_object_kind(second, 4);
    manager_->set_object_owner(second, 0x305);
    EXPECT_EQ(manager_->object_kind(second), 4);
    EXPECT_EQ(manager_->object_owner(second), 0x305);
    EXPECT_EQ(manager_->object_kind(first), 0);

    LODObject3D added;
    manager_->add_object(&added);
    manager_->set_object_kind(&added, 2);
    manager_->set_object_owner(&added, 9);
    EXPECT_EQ(manager_->object_kind(&added), -1);
    EXPECT_EQ(manager_->object_owner(&added), 0);
    EXPECT_EQ(state().render_sort.values().size(), 3u);
    manager_->remove_object(&added);
    EXPECT_EQ(state().render_sort.values().size(), 2u);
    manager_->unregister_object(&added);  // not created here: left alone

    manager_->unregister_object(first);
    qrn::Object3D* third = manager_->create_object("objects", "crate", class_id::CollisionObject3D, true, false);
    EXPECT_EQ(static_cast<LODObject3D*>(third)->manager_slot, 0);
    EXPECT_EQ(manager_->object_kind(third), 0);
    EXPECT_EQ(manager_->object_owner(third), 0);
    EXPECT_EQ(state().slots.size(), 2u);
}

TEST_F(ObjectManagerTest, SharedModelsLoadOncePerNameAndUnsharedOncePerObject)
{
    auto* a = static_cast<LODObject3D*>(manager_->create_object("objects", "bush", class_id::LODObject3D, true, false));
    auto* b = static_cast<LODObject3D*>(manager_->create_object("objects", "bush", class_id::LODObject3D, true, false));
    EXPECT_EQ(state().entries.size(), 1u);
    EXPECT_EQ(a->template_object(), b->template_object());
    EXPECT_EQ(a->levels(), b->levels());
    manager_->create_lod_object("objects", "bush");
    EXPECT_EQ(state().entries.size(), 1u);

    auto* c = static_cast<LODObject3D*>(manager_->create_object("objects", "bush", class_id::LODObject3D, false, false));
    auto* d = static_cast<LODObject3D*>(manager_->create_object("objects", "bush", class_id::LODObject3D, false, false));
    EXPECT_EQ(state().entries.size(), 3u);
    EXPECT_NE(c->template_object(), d->template_object());
    EXPECT_NE(c->levels(), a->levels());

    // The collision prototypes are a cache of their own, always shared.
    CollisionInstance* one = manager_->add_collision_object("objects", "crate");
    CollisionInstance* two = manager_->add_collision_object("objects", "crate");
    ASSERT_TRUE(one && two);
    EXPECT_EQ(one->model, two->model);
    EXPECT_EQ(state().entries.size(), 4u);
    EXPECT_TRUE(static_cast<CollisionObject3D*>(one->model->prototype.get())->built());
    one->position = {10, 0, 0};
    one->bounding_radius = 2.0f;
    manager_->extend_bounds(one);
    EXPECT_EQ(state().bounds_min, qrn::Vector3(8, -2, -2));
    EXPECT_EQ(state().bounds_max, qrn::Vector3(12, 2, 2));
}

TEST_F(ObjectManagerTest, AnUnknownClassMakesNothingAndCreateObjectSaysSo)
{
    qrn::Object3D* kept = manager_->create_object("objects", "crate", class_id::RigidObject3D, true, false);
    const auto objects_before = state().object_list;
    EXPECT_EQ(manager_->create_scene_object("objects\\", "bush", 0x12345678u, true), nullptr);
    EXPECT_EQ(state().object_list, objects_before);
    EXPECT_EQ(state().render_sort.values().size(), 1u);
    EXPECT_EQ(state().solid_set.size(), 1u);
    EXPECT_EQ(state().entries.size(), 2u);  // the model itself was loaded
    try {
        manager_->create_object("objects\\", "bush", 0x12345678u, true, false);
        ADD_FAILURE() << "an unknown class id made an object";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "ObjectManager::create_object - cannot create objects\\bush");
    }
    EXPECT_EQ(state().object_list, objects_before);
    // The slot that was not used is the next one taken.
    qrn::Object3D* next = manager_->create_object("objects", "bush", class_id::LODObject3D, true, false);
    EXPECT_EQ(static_cast<LODObject3D*>(next)->manager_slot, 1);
    EXPECT_EQ(state().slots.size(), 2u);
    (void)kept;
}

TEST_F(ObjectManagerTest, HandlesAdvanceTheirSerialSoStaleHandlesFindNothing)
{
    // The table keeps the pointer only; any address stands for a target here.
    alignas(std::max_align_t) static char stand_in[8];
    Target* target = reinterpret_cast<Target*>(stand_in);
    const ObjectHandle first = manager_->allocate_handle(target);
    EXPECT_EQ(first, 1);  // entry 0, serial 1
    EXPECT_EQ(manager_->object_from_handle(first), target);
    manager_->release_handle(first);
    EXPECT_EQ(manager_->object_from_handle(first), nullptr);
    const ObjectHandle again = manager_->allocate_handle(target);
    EXPECT_EQ(again, first + 2);
    EXPECT_EQ(manager_->object_from_handle(first), nullptr);
    EXPECT_EQ(manager_->object_from_handle(again), target);
    manager_->release_handle(first);  // stale: frees nothing
    EXPECT_EQ(manager_->object_from_handle(again), target);
    EXPECT_EQ(manager_->object_from_handle(-1), nullptr);
    EXPECT_EQ(manager_->object_from_handle(1 << 8 | 1), nullptr);  // index equal to the entry count
    EXPECT_EQ(manager_->object_from_handle(0x7fffff01), nullptr);
}

TEST_F(ObjectManagerTest, DeletionNamesTheTargetsThatStillHoldHandles)
{
    alignas(std::max_align_t) static char stand_ins[2][8];
    std::string output;
    win32::testing::set_debug_output_sink([&](std::string_view text) { output.append(text); });
    const ObjectHandle kept = manager_->allocate_handle(reinterpret_cast<Target*>(stand_ins[0]));
    manager_->release_handle(manager_->allocate_handle(reinterpret_cast<Target*>(stand_ins[1])));
    manager_->allocate_handle(reinterpret_cast<Target*>(stand_ins[1]));
    (void)kept;
    manager_.reset();
    EXPECT_EQ(output, "ObjectManager: 2 targets still registered at deletion\n");

    // A manager whose targets all gave their handles back says nothing.
    output.clear();
    manager_ = std::make_unique<ObjectManager>(nullptr, device_);
    manager_->release_handle(manager_->allocate_handle(reinterpret_cast<Target*>(stand_ins[0])));
    manager_.reset();
    win32::testing::set_debug_output_sink({});
    EXPECT_EQ(output, "");
}

TEST_F(ObjectManagerTest, LevelLightsAreAddedOnceEachAndAMissingSetIsMade)
{
    auto* bush = static_cast<LODObject3D*>(manager_->create_object("objects", "bush", class_id::LODObject3D, true, false));
    ModelLocation& level = *bush->levels().front();
    manager_->apply_level_lights(bush);
    EXPECT_EQ(level.dynamic_lights, nullptr);  // no map scene yet: nothing happens

    tree_.write_model("map", "map.QUORIN",
                      "<scene>\n  <light name=\"lamp\" type=\"point\"/>\n"
                      "  <lightset name=\"LightSet:Dynamic Lights\" lights=\"lamp\"/>\n</scene>\n");
    tree_.index();
    state().map_scene = std::make_unique<LODObject3D>();
    ASSERT_TRUE(state().map_scene->load_model("objects", "map", nullptr));
    ASSERT_EQ(state().map_scene->levels().front()->dynamic_light_count, 1);

    manager_->apply_level_lights(bush);
    manager_->apply_level_lights(bush);
    LODObject3D added;
    added.share_models(bush->template_object());
    manager_->add_object(&added);  // the same shared levels once more
    ASSERT_NE(level.dynamic_lights, nullptr);
    const auto& lights = level.dynamic_lights->lights;
    ASSERT_EQ(lights.size(), 3u);
    EXPECT_EQ(lights[0], state().map_scene->levels().front()->dynamic_lights->lights[0]);
    EXPECT_EQ(lights[1], &state().sun_light);
    EXPECT_EQ(lights[2], &state().shadow_light);
    EXPECT_EQ(level.dynamic_light_count, 3);
    EXPECT_EQ(state().sun_light.type, qrn::Light::kDirectional);
    EXPECT_EQ(state().shadow_light.stored_word, 12u);
    manager_->remove_object(&added);
}

TEST_F(ObjectManagerTest, TeardownDeletesCreatedObjectsBeforeThePrototypesTheyShare)
{
    int seen = 0;
    manager_->register_class(0x7e57u, [&seen] { return new Watched(&seen); });
    for (int i = 0; i < 3; ++i) manager_->create_object("objects", "crate", 0x7e57u, true, false);
    manager_->unregister_object(manager_->create_object("objects", "crate", 0x7e57u, true, false));
    EXPECT_EQ(seen, 1);
    manager_.reset();
    EXPECT_EQ(seen, 4);  // each saw the shared level's one drawn model
}

}  // namespace
