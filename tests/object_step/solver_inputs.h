#pragma once

// The contacts a collision step hands its solver, recorded instead of solved,
// so that two ways of finding them can be compared contact by contact.

#include <vector>

#include "Source/Physics/contact_solver.h"
#include "tests/object_step/world_fixture.h"

namespace object_step {

// A contact as the solver receives it (its inputs only).
struct SolverInput {
    CRigidBody* body_a;
    CRigidBody* body_b;
    double friction, restitution, depth;
    double point[3], normal[3];
    bool operator==(const SolverInput&) const = default;
};

// Replaces the world's contact solver: each step's contacts replace what
// `recorded` held. The world must not outlive `recorded`.
inline void record_solver_inputs(World& world, std::vector<SolverInput>& recorded)
{
    world.state().contact_solver = [&recorded](SolverContact* contacts, int count, ContactMode, double, double, double,
                                               double) {
        recorded.clear();
        for (int i = 0; i < count; ++i) {
            const SolverContact& c = contacts[i];
            recorded.push_back({c.body_a,
                                c.body_b,
                                c.friction,
                                c.restitution,
                                c.depth,
                                {c.point.x, c.point.y, c.point.z},
                                {c.normal.x, c.normal.y, c.normal.z}});
        }
    };
}

}  // namespace object_step
