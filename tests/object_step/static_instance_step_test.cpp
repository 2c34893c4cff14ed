// The collision step's tests of rigid objects against the static instances,
// which leave a shared prototype where it stands when the bounding spheres are
// apart, against the reference that moves the prototype to every instance and
// tests there: on random scenes of turned instances of two models (some with
// non-finite rows, some at a coordinate of -0), both give the solver the same
// contacts in the same order and leave every prototype placed the same, bit
// for bit, down to a ray cast at its next placement.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "Source/InGame/Core/ClassIds.h"
#include "Source/Landscape/ObjectQuadTree.h"
#include "Source/Landscape/WorldObjects.h"
#include "Source/Physics/rigid_body.h"
#include "tests/object_step/solver_inputs.h"
#include "tests/object_step/world_fixture.h"

namespace {

using object_step::box_node;

constexpr const char* kInstanceFolder = "graphics\\environment";

// Bit-level equality of floats (NaN equal to itself, -0 apart from +0).
template <class T>
bool same_bits(const T& a, const T& b)
{
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

// Where a prototype's collision group stands after a step, and what a ray
// cast makes of it after one more move (that reads its last shape placement).
struct PrototypeState {
    const CollisionInstance* placement;
    qrn::Matrix transform;
    std::vector<qrn::Matrix> shapes;
    float ray;
    RayHit hit;
};

bool same_state(const PrototypeState& a, const PrototypeState& b)
{
    if (a.placement != b.placement || !same_bits(a.transform, b.transform) || !same_bits(a.ray, b.ray)) return false;
    if (a.ray >= 0.0f && !(same_bits(a.hit.point, b.hit.point) && same_bits(a.hit.normal, b.hit.normal) &&
                           same_bits(a.hit.plane_offset, b.hit.plane_offset)))
        return false;
    if (a.shapes.size() != b.shapes.size()) return false;
    for (std::size_t i = 0; i < a.shapes.size(); ++i)
        if (!same_bits(a.shapes[i], b.shapes[i])) return false;
    return true;
}

class StaticInstanceStep : public ::testing::Test {
protected:
    StaticInstanceStep()
    {
        world.write_model("crate", box_node("hit", "100 100 100", "0 0 0", "box"));
        world.write_model("wall", box_node("hit", "160 80 40", "0 0 0", "box"));
        world.write_model("post", box_node("hit", "30 200 30", "0 50 0", "box") +
                                      box_node("deck", "120 20 120", "0 -40 0", "wheelbox"));
        world.start();
        object_step::record_solver_inputs(world, recorded);
    }

    CollisionGroup& prototype_group(ModelEntry& entry)
    {
        return *static_cast<CollisionObject3D*>(entry.prototype.get())->collision_group();
    }

    // The state of every model's prototype after a step; each is then moved to
    // the given instance of its model and a ray cast down onto it.
    std::vector<PrototypeState> prototypes(const std::vector<CollisionInstance*>& next)
    {
        std::vector<PrototypeState> states;
        for (CollisionInstance* instance : next) {
            ModelEntry& entry = *instance->model;
            CollisionGroup& group = prototype_group(entry);
            PrototypeState state{entry.collision_placement, group.transform(), {}, -1.0f, {}};
            for (const auto& shape : group.body_shapes()) state.shapes.push_back(shape->transform());
            for (const auto& shape : group.wheel_shapes()) state.shapes.push_back(shape->transform());
            apply_collision_placement(*instance);
            const Ray ray{instance->position + qrn::Vector3{3.0f, 300.0f, -2.0f}, {0.0f, -1.0f, 0.0f}, 600.0f};
            state.ray = group.ray_cast(ray, state.hit);
            states.push_back(state);
        }
        return states;
    }

    // One collision step, every instance tested or the apart ones skipped,
    // after putting each prototype at the given instance.
    std::vector<object_step::SolverInput> step(bool all_pairs, const std::vector<CollisionInstance*>& start)
    {
        for (CollisionInstance* instance : start) apply_collision_placement(*instance);
        world.state().all_pairs_collisions = all_pairs;
        world.manager().resolve_collisions(1.0f / 64.0f);
        return recorded;
    }

    object_step::World world;
    std::vector<object_step::SolverInput> recorded;
};

TEST_F(StaticInstanceStep, RandomScenesGiveTheContactsAndPrototypePlacementsOfTestingEveryInstance)
{
    std::mt19937 random(961);
    std::uniform_real_distribution<float> angle(0.0f, 6.2831853f), spread(-900.0f, 900.0f), lift(-30.0f, 120.0f);
    std::uniform_int_distribution<int> roll(0, 19);
    std::vector<CollisionInstance*> by_model[2];
    const char* names[] = {"wall", "post"};
    for (int i = 0; i < 160; ++i) {
        CollisionInstance* instance = world.manager().add_collision_object(kInstanceFolder, names[i % 2]);
        ASSERT_NE(instance, nullptr);
        const float x = object_step::World::kCentreX + spread(random),
                    z = object_step::World::kCentreZ + spread(random);
        instance->position = {x, lift(random), z};
        instance->orientation.set_rotation(0.3f * angle(random), angle(random), 0.0f);
        const int odd = roll(random);
        // A few instances whose placement the bounding test cannot be made without.
        if (odd == 0) instance->orientation.m[1][1] = std::numeric_limits<float>::quiet_NaN();
        if (odd == 1) instance->orientation.m[0][2] = std::numeric_limits<float>::infinity();
        if (odd == 2) instance->position.y = -0.0f;
        instance->bounding_radius = 130.0f;
        world.manager().extend_bounds(instance);
        by_model[i % 2].push_back(instance);
    }
    world.manager().build_quadtree();

    std::vector<RigidObject3D*> objects;
    for (int i = 0; i < 40; ++i)
        objects.push_back(static_cast<RigidObject3D*>(
            world.manager().create_object(kInstanceFolder, "crate", class_id::RigidObject3D, true, false)));

    std::size_t instance_contacts = 0;
    for (int scene = 0; scene < 16; ++scene) {
        for (RigidObject3D* object : objects) {
            object->body()->set_position_xyz(object_step::World::kCentreX + spread(random), lift(random),
                                             object_step::World::kCentreZ + spread(random));
            object->sync_from_body();
            object->update_transforms();
        }
        // Each prototype starts the step at a random instance, and after it
        // moves to another; both runs alike.
        std::vector<CollisionInstance*> start, next;
        for (const auto& instances : by_model) {
            std::uniform_int_distribution<std::size_t> pick(0, instances.size() - 1);
            start.push_back(instances[pick(random)]);
            next.push_back(instances[pick(random)]);
        }
        const std::vector<object_step::SolverInput> reference = step(true, start);
        const std::vector<PrototypeState> reference_prototypes = prototypes(next);
        const std::vector<object_step::SolverInput> skipping = step(false, start);
        const std::vector<PrototypeState> skipping_prototypes = prototypes(next);
        EXPECT_EQ(skipping, reference) << "scene " << scene;
        for (std::size_t m = 0; m < reference_prototypes.size(); ++m)
            EXPECT_TRUE(same_state(skipping_prototypes[m], reference_prototypes[m]))
                << "scene " << scene << " model " << names[m];
        // The ground is flat: a static contact with a turned normal is an instance's.
        for (const object_step::SolverInput& c : reference)
            if (c.body_b == nullptr && std::abs(c.normal[1]) < 0.99) ++instance_contacts;
        for (RigidObject3D* object : objects) object->collision_group()->contact_log().count = 0;
    }
    // The scenes do meet the instances.
    EXPECT_GT(instance_contacts, 50u);
}

}  // namespace
