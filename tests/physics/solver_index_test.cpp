// The contact solver's body index (steps of more than 32 contacts) against
// scanning every contact per impulse: on random steps of many bodies, chains
// of touching bodies, bodies against the ground and groups too large for the
// grouping's body list, in both modes, both leave every body with the same
// velocities and pose, bit for bit, and the contacts with the same groups,
// relative velocities and depths, whether a group's values fill one block of
// the index's minima or many.

#include <gtest/gtest.h>

#include <cstring>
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
    ContactMode mode = ContactMode::velocity_bias;
};

bool same_double_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

class SolverIndex : public ::testing::TestWithParam<SolverIndexCase> {};

TEST_P(SolverIndex, GivesTheBodiesAndContactsOfScanningEveryContact)
{
    const SolverIndexCase& c = GetParam();
    for (std::uint32_t seed = 1; seed <= 8; ++seed) {
        SolverIndexScene indexed = solver_index_scene(seed, c.bodies, c.contacts);
        SolverIndexScene scanned = solver_index_scene(seed, c.bodies, c.contacts);
        const int n = static_cast<int>(indexed.contacts.size());
        solve_contacts(indexed.contacts.data(), n, c.mode, 3.0 / 64.0, 1.0 / 64.0, 10.0, 1.0);
        solve_contacts_by_scanning(scanned.contacts.data(), n, c.mode, 3.0 / 64.0, 1.0 / 64.0, 10.0, 1.0);
        for (std::size_t i = 0; i < indexed.contacts.size(); ++i) {
            const SolverContact& a = indexed.contacts[i];
            const SolverContact& b = scanned.contacts[i];
            ASSERT_EQ(a.group, b.group) << "seed " << seed << " contact " << i;
            ASSERT_TRUE(same_double_bits(a.v_n, b.v_n) && same_double_bits(a.v_1, b.v_1) &&
                        same_double_bits(a.v_2, b.v_2) && same_double_bits(a.depth, b.depth))
                << "seed " << seed << " contact " << i;
        }
        for (std::size_t b = 0; b < indexed.bodies.size(); ++b) {
            const Vector3d v = indexed.bodies[b]->get_velocity(), w = indexed.bodies[b]->get_angular_velocity();
            const Vector3d rv = scanned.bodies[b]->get_velocity(), rw = scanned.bodies[b]->get_angular_velocity();
            ASSERT_TRUE(v.x == rv.x && v.y == rv.y && v.z == rv.z && w.x == rw.x && w.y == rw.y && w.z == rw.z)
                << "seed " << seed << " body " << b;
            const Vector3d p = indexed.bodies[b]->position(), rp = scanned.bodies[b]->position();
            const Quaterniond q = indexed.bodies[b]->get_orientation(), rq = scanned.bodies[b]->get_orientation();
            ASSERT_TRUE(std::memcmp(&p, &rp, sizeof p) == 0 && std::memcmp(&q, &rq, sizeof q) == 0)
                << "seed " << seed << " body " << b;
        }
    }
}

// Identical bodies on identical contacts: every value ties with many others,
// in other blocks of the index, and the first of equals must take the impulse.
TEST(SolverIndexTies, GoToTheFirstContactAsTheScanFindsThem)
{
    const auto scene = [] {
        SolverIndexScene tied;
        for (int i = 0; i < 90; ++i) {
            auto body = std::make_unique<CRigidBody>();
            give_mass(*body, 500.0, {150.0, 50.0, 150.0}, {});
            body->set_position_xyz(100.0 * i, 50.0, 0.0);
            body->set_velocity({0.0, -40.0, 0.0});
            body->refresh();
            tied.bodies.push_back(std::move(body));
        }
        for (std::size_t i = 0; i < tied.bodies.size(); ++i) {
            for (int corner = 0; corner < 2; ++corner) {
                SolverContact c;
                c.body_a = tied.bodies[i].get();
                c.friction = 0.8;
                c.restitution = 0.3;
                c.point = c.body_a->position() + Vector3d{corner == 0 ? -40.0 : 40.0, -50.0, 0.0};
                c.normal = {0.0, 1.0, 0.0};
                c.depth = 1.0;
                tied.contacts.push_back(c);
            }
            if (i + 1 < tied.bodies.size()) {
                SolverContact c;
                c.body_a = tied.bodies[i + 1].get();
                c.body_b = tied.bodies[i].get();
                c.friction = 0.8;
                c.restitution = 0.3;
                c.point = c.body_a->position() + Vector3d{-50.0, 0.0, 0.0};
                c.normal = {1.0, 0.0, 0.0};
                c.depth = 1.0;
                tied.contacts.push_back(c);
            }
        }
        return tied;
    };
    SolverIndexScene indexed = scene();
    SolverIndexScene scanned = scene();
    const int n = static_cast<int>(indexed.contacts.size());
    solve_contacts(indexed.contacts.data(), n, ContactMode::velocity_bias, 3.0 / 64.0, 1.0 / 64.0, 10.0, 1.0);
    solve_contacts_by_scanning(scanned.contacts.data(), n, ContactMode::velocity_bias, 3.0 / 64.0, 1.0 / 64.0, 10.0,
                               1.0);
    for (std::size_t i = 0; i < indexed.contacts.size(); ++i)
        ASSERT_TRUE(same_double_bits(indexed.contacts[i].v_n, scanned.contacts[i].v_n)) << "contact " << i;
    for (std::size_t b = 0; b < indexed.bodies.size(); ++b) {
        const Vector3d v = indexed.bodies[b]->get_velocity(), rv = scanned.bodies[b]->get_velocity();
        const Vector3d w = indexed.bodies[b]->get_angular_velocity(), rw = scanned.bodies[b]->get_angular_velocity();
        ASSERT_TRUE(std::memcmp(&v, &rv, sizeof v) == 0 && std::memcmp(&w, &rw, sizeof w) == 0) << "body " << b;
    }
}

INSTANTIATE_TEST_SUITE_P(Steps, SolverIndex,
                         ::testing::Values(SolverIndexCase{40, 60},    // many small groups
                                           SolverIndexCase{20, 120},   // one crowded group of a few blocks
                                           SolverIndexCase{30, 200},   // one crowded group
                                           SolverIndexCase{150, 400},  // a group past the body list
                                           SolverIndexCase{300, 100},  // mostly lone bodies
                                           SolverIndexCase{20, 120, ContactMode::projection},
                                           SolverIndexCase{150, 400, ContactMode::projection}),
                         [](const auto& info) {
                             return std::to_string(info.param.bodies) + "_bodies_" +
                                    std::to_string(info.param.contacts) + "_contacts" +
                                    (info.param.mode == ContactMode::projection ? "_projected" : "");
                         });

}  // namespace
