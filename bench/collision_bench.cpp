// Collision pair tests per second. Each benchmark places its shapes once and
// then runs one pair test per iteration into a contact list that is emptied
// every time, so the figure is the cost of the test alone (placement, which a
// group does once per step for all its tests, is not included). Reported as
// items (pair tests) per second.
#include <benchmark/benchmark.h>

#include <array>

#include "Source/Physics/Collision/collision_box.h"
#include "Source/Physics/Collision/collision_cylinder.h"
#include "Source/Physics/Collision/collision_group.h"

namespace {

CollisionBox::Corners corners_of_bounds(const qrn::Vector3& lo, const qrn::Vector3& hi)
{
    return {{{lo.x, lo.y, hi.z},
             {lo.x, hi.y, hi.z},
             {hi.x, hi.y, hi.z},
             {hi.x, lo.y, hi.z},
             {lo.x, lo.y, lo.z},
             {lo.x, hi.y, lo.z},
             {hi.x, hi.y, lo.z},
             {hi.x, lo.y, lo.z}}};
}

qrn::Matrix pose(float a, float b, float c, const qrn::Vector3& t)
{
    qrn::Matrix m;
    m.set_rotation(a, b, c);
    m.set_translation(t);
    return m;
}

template <typename Shape>
void place(Shape& shape, const qrn::Matrix& at)
{
    shape.set_transform(at);
    shape.update_world();
}

// A box of the given half extents placed at "at".
void shape_box(CollisionBox& box, const qrn::Vector3& half, const qrn::Matrix& at)
{
    box.set_corners(corners_of_bounds(-half, half));
    box.set_half_size(half);
    place(box, at);
}

// Two crates (60 x 40 x 80) turned against each other; range(0) 1 puts them
// into each other (a contact from a full separating-axis pass), 0 apart along
// x (the test ends at the first axis).
void BM_BoxAgainstBox(benchmark::State& state)
{
    const bool touching = state.range(0) != 0;
    CollisionBox a({}, 0.1f);
    CollisionBox b({}, 0.1f);
    shape_box(a, {30, 20, 40}, pose(0.1f, 0.7f, 0.2f, {0, 0, 0}));
    shape_box(b, {30, 20, 40}, pose(-0.4f, 0.3f, 0.9f, {touching ? 60.0f : 200.0f, 10, 5}));
    std::array<ContactRecord, 4> storage;
    ContactList list{storage};
    for (auto _ : state) {
        list.count = 0;
        benchmark::DoNotOptimize(a.collide_box(b, list));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BoxAgainstBox)->ArgName("touching")->Arg(1)->Arg(0);

// A car wheel (radius 40, width 60) on a world object's wheel box: range(0)
// selects how many faces the wheel's reference point lies in front of: 1 (on
// the top face), 2 (against an edge) or 3 (at a corner).
void BM_CylinderAgainstBox(benchmark::State& state)
{
    const int faces = static_cast<int>(state.range(0));
    CollisionBox ramp({}, 0.1f);
    shape_box(ramp, {200, 50, 200}, pose(0, 0, 0, {0, -50, 0}));
    const qrn::Vector3 centre = faces == 1   ? qrn::Vector3{0, 30, 0}
                                : faces == 2 ? qrn::Vector3{220, 20, 0}
                                             : qrn::Vector3{215, 15, 215};
    CollisionCylinder wheel({-30, 0, 0}, {1, 0, 0}, 60, 40, 0.75f);
    // The wheel placement's second row, the disc's axle, along world z.
    qrn::Matrix at(1, 0, 0, 0, 0, 0, 1, 0, 0, -1, 0, 0, centre.x, centre.y, centre.z, 1);
    place(wheel, at);
    wheel.set_reference_matrix(at);
    std::array<ContactRecord, 10> storage;
    ContactList list{storage};
    for (auto _ : state) {
        list.count = 0;
        benchmark::DoNotOptimize(wheel.collide_box(ramp, list));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CylinderAgainstBox)->ArgName("faces")->Arg(1)->Arg(2)->Arg(3);

// A box against a lying cylinder: six faces clipped to the cylinder's caps.
void BM_BoxAgainstCylinder(benchmark::State& state)
{
    CollisionBox ground({}, 0.1f);
    shape_box(ground, {200, 50, 200}, pose(0, 0, 0, {0, -50, 0}));
    CollisionCylinder log({-30, 30, 0}, {1, 0, 0}, 60, 40, 0.75f);
    place(log, pose(0, 0.3f, 0, {0, 0, 0}));
    std::array<ContactRecord, 4> storage;
    ContactList list{storage};
    for (auto _ : state) {
        list.count = 0;
        benchmark::DoNotOptimize(ground.collide_cylinder(log, list));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BoxAgainstCylinder);

// One step of a car wheel's group against a world object's group: the wheel
// group moves (so its shapes are placed again), then collide_wheels runs its
// bounding-sphere test and the cylinder-box test. Items are steps.
void BM_WheelGroupStep(benchmark::State& state)
{
    CollisionGroup object;
    object.add_wheel_box(corners_of_bounds({-200, -100, -200}, {200, 0, 200}), 0.1f, -200, -50, -200);
    CollisionGroup wheel;
    wheel.add_cylinder({-30, 0, 0}, {1, 0, 0}, 60, 40, 0.75f);
    qrn::Matrix at(1, 0, 0, 0, 0, 0, 1, 0, 0, -1, 0, 0, 0, 30, 0, 1);
    std::array<ContactRecord, 10> storage;
    ContactList list{storage};
    float x = 0.0f;
    for (auto _ : state) {
        x = x > 100.0f ? -100.0f : x + 1.0f;
        at.m[3][0] = x;
        wheel.set_shape_matrices(at);
        wheel.set_orientation(at);
        wheel.set_position(at.translation());
        list.count = 0;
        benchmark::DoNotOptimize(wheel.collide_wheels(object, list));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_WheelGroupStep);

}  // namespace
