// Rigid-body step plus a 16-contact solve. Each iteration puts a falling,
// spinning box (60 x 20 x 60, mass 1000) back to the same state, resolves 16
// frictional contacts with the ground (a 4 x 4 grid under it, restitution
// 0.3, the object manager's solver settings) in the given mode, then steps the
// body by 1/64 s. Reported as items (body steps) per second.
#include <benchmark/benchmark.h>

#include <array>

#include "Source/Physics/contact_solver.h"

namespace {

constexpr Vector3d kBoxInertia{3.3e5, 6.0e5, 3.3e5};

void BM_RigidBodyStepWith16Contacts(benchmark::State& state)
{
    const auto mode = static_cast<ContactMode>(state.range(0));
    CRigidBody body;
    body.set_mass_properties({0.0, -920.0, 0.0}, kBoxInertia, 1000.0);
    const std::array<double, CRigidBody::kStateSize> start{1, 0, 0, 0, 0, 30, 0, 0.4, 0.1, -0.3, 20, -150, 5};

    std::array<SolverContact, 16> contacts;
    for (int i = 0; i < 16; ++i) {
        SolverContact& c = contacts[static_cast<std::size_t>(i)];
        c.body_a = &body;
        c.friction = 0.8;
        c.restitution = 0.3;
        c.point = {-30.0 + 20.0 * (i % 4), 0.0, -30.0 + 20.0 * (i / 4)};
        c.normal = {0.0, 1.0, 0.0};
    }

    for (auto _ : state) {
        body.set_state(start);
        for (std::size_t i = 0; i < contacts.size(); ++i) contacts[i].depth = 0.5 + 0.25 * static_cast<double>(i % 5);
        solve_contacts(contacts.data(), 16, mode, 3.0 / 64.0, 1.0 / 64.0, 10.0, 1.0);
        body.step(1.0 / 64.0, false);
        benchmark::DoNotOptimize(body.get_velocity());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RigidBodyStepWith16Contacts)
    ->ArgName("mode")
    ->Arg(static_cast<int>(ContactMode::velocity_bias))
    ->Arg(static_cast<int>(ContactMode::projection));

// The rigid-body step alone, for comparison.
void BM_RigidBodyStep(benchmark::State& state)
{
    CRigidBody body;
    body.set_mass_properties({0.0, -920.0, 0.0}, kBoxInertia, 1000.0);
    body.set_angular_velocity({0.4, 0.1, -0.3});
    for (auto _ : state) {
        body.add_force_at({0.0, 9200.0, 0.0}, {10.0, 0.0, 0.0});
        body.step(1.0 / 64.0, false);
        benchmark::DoNotOptimize(body.get_velocity());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RigidBodyStep);

}  // namespace
