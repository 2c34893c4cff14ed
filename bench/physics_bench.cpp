// Physics step costs; each benchmark says how it measures.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>

#include "Source/Physics/contact_solver.h"
#include "Source/Physics/disc_plane_contact.h"
#include "Source/Physics/gear_box.h"

namespace {

constexpr Vector3d kBoxInertia{3.3e5, 6.0e5, 3.3e5};

// Rigid-body step plus a 16-contact solve. Each iteration puts a falling,
// spinning box (60 x 20 x 60, mass 1000) back to the same state, resolves 16
// frictional contacts with the ground (a 4 x 4 grid under it, restitution
// 0.3, the object manager's solver settings) in the given mode, then steps the
// body by 1/64 s. Reported as items (body steps) per second.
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

// ---- the car ----

// One car step at 1/64 s on flat ground (the plane y = 0, found per wheel by
// the per-step hook with disc_plane_contact, as the game's hook finds the
// terrain plane). The car is set up like the tests' car: 1080 mass units,
// wheelbase 300, five gears. "rest" measures a car standing still; "driving"
// one holding 400 units a second on a steady 0.2-radian turn (throttle and
// gear choice every step, the minimum-norm rolling solution). Each iteration
// is one simulate, reported as time per car step.

void configure_bench_car(CGearBox& car)
{
    CFastCar::Parameters p;
    p.gravity = {0.0, -920.0, 0.0};
    p.r0 = {150.0, -20.0, 80.0};
    p.r1 = {-150.0, -20.0, 80.0};
    p.front_radius = p.back_radius = 40.0;
    p.chassis_mass = 1000.0;
    p.chassis_TOI = {4.17e6, 1.67e7, 1.42e7};
    p.front_wheel_mass = p.back_wheel_mass = 20.0;
    p.front_wheel_TOI = p.back_wheel_TOI = {8000.0, 8000.0, 16000.0};
    car.set_parameters(p);
    CGearBox::Setup setup;
    setup.forward_top_speed = 3000.0;
    setup.backward_top_speed = -1000.0;
    setup.forward_gears = 5;
    setup.backward_gears = 1;
    setup.wheel_radius = 40.0;
    setup.engine_power = 4e7;
    setup.drive_flags = {0, 1, 1, 0};
    car.setup(setup);
    car.set_damping(100.0, 10.0);
    car.set_slip_threshold(13.13905);
    car.set_sliding_ratio(2.5);
    car.set_substep_callback([](CFastCar& c) {
        const Plane ground{{0.0, 1.0, 0.0}, 0.0};
        for (int i = 0; i < CFastCar::kWheelCount; ++i) {
            const auto hit = disc_plane_contact({c.wheel_axis(i), c.wheel_position(i), c.wheel_radius(i)}, ground);
            if (hit && hit->depth > 0.0) c.add_wheel_contact(i, ground.normal, hit->point, hit->depth);
        }
    });
    car.set_position({0.0, 70.0, 0.0});
    car.simulate(0.0);
    for (int i = 0; i < 128; ++i) car.simulate(1.0 / 64.0);
}

void BM_CarStep(benchmark::State& state)
{
    const bool driving = state.range(0) != 0;
    CGearBox car;
    configure_bench_car(car);
    const auto control = [&] {
        if (!driving) return;
        car.set_steering(0.2);
        const double speed = dot(car.get_velocity(), car.rotation().row[0]);
        car.drive_forward(std::clamp((400.0 - speed) / 100.0, 0.0, 1.0));
    };
    for (int i = 0; i < 64 * 5; ++i) {
        control();
        car.simulate(1.0 / 64.0);
    }
    for (auto _ : state) {
        control();
        car.simulate(1.0 / 64.0);
        benchmark::DoNotOptimize(car.get_velocity());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CarStep)->ArgName("driving")->Arg(0)->Arg(1);

}  // namespace
