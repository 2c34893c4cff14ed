// The simulation step runs 64 times a second for every car and body: it must
// not touch the heap. This program's operator new counts the allocations made
// while a counter is armed.
#include <array>
#include <atomic>
#include <cstdlib>
#include <new>

#include "Source/Physics/contact_solver.h"
#include "tests/physics/car_support.h"

namespace {

std::atomic<bool> counting{false};
std::atomic<int> allocations{0};

}  // namespace

void* operator new(std::size_t size)
{
    if (counting.load(std::memory_order_relaxed)) allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}

void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
// The standard library's no-throw form (taken by std::stable_sort's buffer,
// for one) must come from the same heap as the operator delete above.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    try {
        return ::operator new(size);
    } catch (...) {
        return nullptr;
    }
}
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace {

// Counts the allocations of f.
template <class F>
int allocations_of(F f)
{
    allocations = 0;
    counting = true;
    f();
    counting = false;
    return allocations.load();
}

TEST(Allocation, TheCounterSeesAnAllocation)
{
    int* volatile kept = nullptr;
    EXPECT_EQ(allocations_of([&] { kept = new int(3); }), 1);
    delete kept;
}

TEST(Allocation, CarStepsDrivingAndSteeringAllocateNothing)
{
    CGearBox car;
    configure(car);
    settle(car, slope_about_z(0.05));
    const int count = allocations_of([&] {
        for (int step = 0; step < 256; ++step) {
            car.set_steering(step < 128 ? 0.2 : 0.0);
            car.drive_forward(step < 200 ? 1.0 : 0.0);
            car.set_lock_request(0, step >= 200);
            car.simulate(kStep);
        }
        car.set_substep_callback([](CFastCar&) {});  // airborne steps too
        for (int step = 0; step < 16; ++step) car.simulate(kStep);
    });
    EXPECT_EQ(count, 0);
}

TEST(Allocation, BodyStepsAndContactSolvesAllocateNothing)
{
    CRigidBody body;
    give_mass(body, 1000.0, {3.3e5, 6e5, 3.3e5});
    std::array<SolverContact, 8> contacts;
    for (std::size_t i = 0; i < contacts.size(); ++i) {
        contacts[i].body_a = &body;
        contacts[i].friction = 0.8;
        contacts[i].restitution = 0.3;
        contacts[i].point = {-30.0 + 20.0 * static_cast<double>(i % 4), -10.0, i < 4 ? -20.0 : 20.0};
        contacts[i].normal = {0.0, 1.0, 0.0};
        contacts[i].depth = 2.0;
    }
    const int count = allocations_of([&] {
        for (int step = 0; step < 64; ++step) {
            body.set_velocity({5.0, -100.0, 0.0});
            solve_contacts(contacts.data(), 8, step % 2 ? ContactMode::projection : ContactMode::velocity_bias,
                           3.0 / 64.0, 1.0 / 64.0, 10.0, 1.0);
            body.step(kStep, false);
            body.step_rk4(kStep, false);
        }
    });
    EXPECT_EQ(count, 0);
}

}  // namespace
