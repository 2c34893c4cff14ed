// The contact solver's body index (steps of more than 32 contacts) against
// scanning every contact per impulse: on random steps of many bodies, chains
// of touching bodies, bodies against the ground and groups too large for the
// grouping's body list, both leave every body with the same velocities, bit
// for bit, and the contacts with the same groups and relative velocities.

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

#include "Source/Physics/contact_solver.h"
#include "tests/physics/physics_support.h"

namespace {

struct SolverIndexScene {
    std::vector<std::unique_ptr<CRigidBody>> bodies;
    std::vector<SolverContact> contacts;
};

// Bodies with random velocities; contacts between random bodies (a chain of
// neighbours, some to far bodies) or against the ground.
SolverIndexScene solver_index_scene(std::uint32_t seed, int body_count, int contact_count)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    std::uniform_int_distribution<int> roll(0, 9);
    SolverIndexScene scene;
    for (int i = 0; i < body_count; ++i) {
        auto body = std::make_unique<CRigidBody>();
        give_mass(*body, 500.0 + 400.0 * unit(random), {150.0, 50.0, 150.0}, {});
        body->set_position_xyz(100.0 * i, 50.0, 0.0);
        body->set_velocity({unit(random) * 30.0, -40.0 + unit(random) * 30.0, unit(random) * 30.0});
        body->set_angular_velocity({unit(random), unit(random), unit(random)});
        body->refresh();
        scene.bodies.push_back(std::move(body));
    }
    std::uniform_int_distribution<int> pick(0, body_count - 1);
    for (int i = 0; i < contact_count; ++i) {
        SolverContact c;
        const int a = pick(random);
        c.body_a = scene.bodies[static_cast<std::size_t>(a)].get();
        const int kind = roll(random);
        if (kind < 4) {
            c.body_b = nullptr;  // the ground
        } else if (kind < 9) {
            c.body_b = scene.bodies[static_cast<std::size_t>((a + 1) % body_count)].get();
        } else {
            c.body_b = scene.bodies[static_cast<std::size_t>(pick(random))].get();
            if (c.body_b == c.body_a) c.body_b = nullptr;
        }
        c.friction = roll(random) == 0 ? 0.0 : 0.8;
        c.restitution = 0.3;
        c.point = c.body_a->position() + Vector3d{unit(random) * 40.0, -40.0, unit(random) * 40.0};
        c.normal = normalized_or_zero({unit(random) * 0.3, 1.0, unit(random) * 0.3});
        c.depth = 2.0 + unit(random);
        scene.contacts.push_back(c);
    }
    return scene;
}

struct SolverIndexCase {
    int bodies;
    int contacts;
};

class SolverIndex : public ::testing::TestWithParam<SolverIndexCase> {};

TEST_P(SolverIndex, GivesTheBodiesAndContactsOfScanningEveryContact)
{
    const SolverIndexCase& c = GetParam();
    for (std::uint32_t seed = 1; seed <= 8; ++seed) {
        SolverIndexScene indexed = solver_index_scene(seed, c.bodies, c.contacts);
        SolverIndexScene scanned = solver_index_scene(seed, c.bodies, c.contacts);
        const int n = static_cast<int>(indexed.contacts.size());
        solve_contacts(indexed.contacts.data(), n, ContactMode::velocity_bias, 3.0 / 64.0, 1.0 / 64.0, 10.0, 1.0);
        solve_contacts_by_scanning(scanned.contacts.data(), n, ContactMode::velocity_bias, 3.0 / 64.0, 1.0 / 64.0,
                                   10.0, 1.0);
        for (std::size_t i = 0; i < indexed.contacts.size(); ++i) {
            ASSERT_EQ(indexed.contacts[i].group, scanned.contacts[i].group) << "seed " << seed << " contact " << i;
            ASSERT_EQ(indexed.contacts[i].v_n, scanned.contacts[i].v_n) << "seed " << seed << " contact " << i;
        }
        for (std::size_t b = 0; b < indexed.bodies.size(); ++b) {
            const Vector3d v = indexed.bodies[b]->get_velocity(), w = indexed.bodies[b]->get_angular_velocity();
            const Vector3d rv = scanned.bodies[b]->get_velocity(), rw = scanned.bodies[b]->get_angular_velocity();
            ASSERT_TRUE(v.x == rv.x && v.y == rv.y && v.z == rv.z && w.x == rw.x && w.y == rw.y && w.z == rw.z)
                << "seed " << seed << " body " << b;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Steps, SolverIndex,
                         ::testing::Values(SolverIndexCase{40, 60},     // many small groups
                                           SolverIndexCase{30, 200},    // one crowded group
                                           SolverIndexCase{150, 400},   // a group past the body list
                                           SolverIndexCase{300, 100}),  // mostly lone bodies
                         [](const auto& info) {
                             return std::to_string(info.param.bodies) + "_bodies_" +
                                    std::to_string(info.param.contacts) + "_contacts";
                         });

}  // namespace
