// The collision step's broad phase against the reference that puts every pair
// of rigid objects through the exact test: on random scenes of moving and
// resting objects, hidden ones and pickups, crowded and spread out, both give
// the solver the same contacts in the same order, and the contact logs agree.

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "Source/Landscape/WorldObjects.h"
#include "Source/Physics/rigid_body.h"
#include "tests/object_step/solver_inputs.h"
#include "tests/object_step/world_fixture.h"

namespace {

using object_step::box_node;

constexpr const char* kBroadPhaseFolder = "graphics\\environment";

class BroadPhase : public ::testing::Test {
protected:
    BroadPhase()
    {
        world.write_model("crate", box_node("hit", "100 100 100", "0 0 0", "box"));
        world.write_model("plank", box_node("hit", "300 20 40", "0 0 0", "box"));
        world.write_model("deck", box_node("top", "120 60 120", "0 0 0", "wheelbox"));
        world.start();
        object_step::record_solver_inputs(world, recorded);
    }

    // The contacts of one collision step, all pairs tested or through the broad phase.
    std::vector<object_step::SolverInput> step(bool all_pairs)
    {
        world.state().all_pairs_collisions = all_pairs;
        world.manager().resolve_collisions(1.0f / 64.0f);
        return recorded;
    }

    object_step::World world;
    std::vector<object_step::SolverInput> recorded;
};

TEST_F(BroadPhase, RandomScenesGiveTheContactsOfTestingEveryPairInTheSameOrder)
{
    std::mt19937 random(96);
    const char* models[] = {"crate", "plank", "deck"};
    std::vector<RigidObject3D*> objects;
    for (int i = 0; i < 60; ++i) {
        const bool resting = i % 4 == 3;
        objects.push_back(static_cast<RigidObject3D*>(world.manager().create_object(
            kBroadPhaseFolder, models[i % 3], resting ? class_id::Boulder : class_id::RigidObject3D, true, false)));
        if (resting) static_cast<Boulder*>(objects.back())->awake = false;
    }

    std::size_t contacts = 0;
    for (int scene = 0; scene < 12; ++scene) {
        // Crowded scenes first, then ever more spread out, some high in the air.
        const float side = 300.0f + 400.0f * static_cast<float>(scene);
        std::uniform_real_distribution<float> across(-side / 2.0f, side / 2.0f), height(-20.0f, 150.0f);
        std::uniform_int_distribution<int> roll(0, 9);
        for (RigidObject3D* object : objects) {
            const float x = object_step::World::kCentreX + across(random);
            const float z = object_step::World::kCentreZ + across(random);
            object->body()->set_position_xyz(x, height(random) + (roll(random) == 0 ? 2000.0f : 0.0f), z);
            object->sync_from_body();
            object->update_transforms();
            object->set_visible(roll(random) != 0);
            object->contact = roll(random) == 0;
        }
        const std::vector<object_step::SolverInput> reference = step(true);
        const std::vector<object_step::SolverInput> broad = step(false);
        EXPECT_EQ(broad, reference) << "scene " << scene;
        contacts += reference.size();
        for (RigidObject3D* object : objects) object->collision_group()->contact_log().count = 0;
    }
    // The scenes do make contacts, between objects and not only with the ground.
    EXPECT_GT(contacts, 200u);
}

TEST_F(BroadPhase, ContactLogsAgreeWithTestingEveryPair)
{
    std::vector<RigidObject3D*> objects;
    for (int i = 0; i < 9; ++i) {
        auto* object = static_cast<RigidObject3D*>(
            world.manager().create_object(kBroadPhaseFolder, "crate", class_id::RigidObject3D, true, false));
        object->collision_group()->enable_contact_log(true);
        object->body()->set_position_xyz(object_step::World::kCentreX + 90.0f * static_cast<float>(i % 3), 49.0f,
                                         object_step::World::kCentreZ - 90.0f * static_cast<float>(i / 3));
        object->sync_from_body();
        object->update_transforms();
        objects.push_back(object);
    }
    std::vector<std::vector<float>> logs[2];
    for (int way = 0; way < 2; ++way) {
        for (RigidObject3D* object : objects) object->collision_group()->contact_log().count = 0;
        step(way == 0);
        for (RigidObject3D* object : objects) {
            const ContactList& log = object->collision_group()->contact_log();
            std::vector<float> depths;
            for (int r = 0; r < log.count; ++r) depths.push_back(log.records[r].depth);
            logs[way].push_back(depths);
        }
    }
    EXPECT_EQ(logs[1], logs[0]);
    EXPECT_FALSE(logs[0][4].empty());  // the middle crate touches its neighbours
}

}  // namespace
