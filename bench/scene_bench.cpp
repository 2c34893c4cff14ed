// Scene-node updates as a world runs them once per frame: a tree of 10,000
// nodes six levels deep (each node up to seven children), updated parents
// first. Every frame a third of the nodes is moved by game code, another third
// is driven through animation channels 0 and 1 by a constant controller, and the
// rest follow their parents. Reported as nodes per second, with the heap
// allocations a frame makes (there must be none).
//
// Key-frame evaluations as every animated node makes them each frame: a linear
// float, a Bezier vector and a Bezier quaternion track of 100 keys each at
// random times (cycling, so that times beyond the range wrap), and a look-at
// constraint. Reported as evaluations per second.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <random>
#include <vector>

#include "bench/allocation_counter.h"
#include "engine/scene/controller.h"
#include "engine/scene/key_controllers.h"
#include "engine/scene/look_at_controllers.h"
#include "engine/scene/object3d.h"

namespace {

constexpr std::size_t kNodes = 10'000;
constexpr std::size_t kBranching = 7;

class SteadyVector final : public qrn::Vector3Controller {
public:
    std::uint32_t class_id() const override { return 0x7E57B001; }
    void value_at(const qrn::TimeRamp* ramp, qrn::Vector3* out) const override { *out = {ramp->time(), 1, 2}; }
};

class SteadyRotation final : public qrn::RotationController {
public:
    std::uint32_t class_id() const override { return 0x7E57B002; }
    void value_at(const qrn::TimeRamp*, qrn::GQuat* out) const override { *out = qrn::GQuat(); }
    void matrix_at(const qrn::TimeRamp*, qrn::Matrix* out) const override { *out = qrn::Matrix::identity(); }
};

void BM_UpdateTransforms(benchmark::State& state)
{
    SteadyVector position;
    SteadyRotation rotation;
    // Breadth first, so that the vector's order is parents first.
    std::vector<std::unique_ptr<qrn::Object3D>> nodes;
    nodes.reserve(kNodes);
    nodes.push_back(std::make_unique<qrn::Object3D>());
    for (std::size_t k = 1; k < kNodes; ++k) {
        auto node = std::make_unique<qrn::Object3D>();
        node->set_parent(nodes[(k - 1) / kBranching].get());
        if (k % 3 == 1) {
            node->assign_channels({{&position, qrn::AnimationChannel::kVector, qrn::Object3D::type_id},
                                   {&rotation, qrn::AnimationChannel::kRotation, qrn::Object3D::type_id}});
        }
        nodes.push_back(std::move(node));
    }
    float step = 0;
    long frame_allocations = 0;
    for (auto _ : state) {
        const long before = corvane_bench::allocations.load(std::memory_order_relaxed);
        step += 1.0f;
        for (std::size_t k = 0; k < kNodes; k += 3) nodes[k]->set_position({step, 0, 0});
        for (const auto& node : nodes) node->update_transforms();
        frame_allocations += corvane_bench::allocations.load(std::memory_order_relaxed) - before;
        benchmark::DoNotOptimize(nodes.back()->world_matrix());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kNodes));
    state.counters["allocations_per_frame"] =
        static_cast<double>(frame_allocations) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_UpdateTransforms)->Unit(benchmark::kMicrosecond);

constexpr int kKeys = 100;
constexpr std::size_t kTimes = 1024;

// Ramps standing at random times over a little more than the tracks' range.
std::vector<qrn::TimeRamp> random_ramps()
{
    std::mt19937 random(7);
    std::uniform_real_distribution<float> time(-5.0f, 105.0f);
    std::vector<qrn::TimeRamp> ramps(kTimes);
    for (auto& ramp : ramps) ramp = qrn::TimeRamp{0.0f, time(random), 0.0f};
    return ramps;
}

template <class Track, class Value>
void evaluate(benchmark::State& state, Track& track)
{
    track.range_unset = false;
    track.cycle = true;
    track.start = 0;
    track.end = kKeys;
    const std::vector<qrn::TimeRamp> ramps = random_ramps();
    Value value{};
    std::size_t next = 0;
    for (auto _ : state) {
        track.value_at(&ramps[next++ % kTimes], &value);
        benchmark::DoNotOptimize(value);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}

void BM_LinearFloatTrack(benchmark::State& state)
{
    qrn::LinearFloatController track;
    for (int k = 0; k < kKeys; ++k) track.set_key(static_cast<float>(k), static_cast<float>(k * k % 17));
    evaluate<qrn::LinearFloatController, float>(state, track);
}
BENCHMARK(BM_LinearFloatTrack);

void BM_BezierVectorTrack(benchmark::State& state)
{
    qrn::BezierVector3Controller track;
    for (int k = 0; k < kKeys; ++k) {
        const float f = static_cast<float>(k);
        track.set_key(f, {{f, 2 * f, 1}, {1, 0, 0}, {0, 1, 0}});
    }
    evaluate<qrn::BezierVector3Controller, qrn::Vector3>(state, track);
}
BENCHMARK(BM_BezierVectorTrack);

void BM_QuatBezTrack(benchmark::State& state)
{
    qrn::QuatBezRotationController track;
    for (int k = 0; k < kKeys; ++k) {
        const auto turn = [k](float extra) {
            return qrn::GQuat::from_axis_angle({0, 0, 1}, 0.3f * static_cast<float>(k) + extra);
        };
        track.set_key(static_cast<float>(k), {turn(0), turn(-0.1f), turn(0.1f)});
    }
    qrn::Matrix matrix;
    const std::vector<qrn::TimeRamp> ramps = random_ramps();
    track.range_unset = false;
    track.cycle = true;
    track.end = kKeys;
    std::size_t next = 0;
    for (auto _ : state) {
        // Rotation channels ask for the matrix.
        track.matrix_at(&ramps[next++ % kTimes], &matrix);
        benchmark::DoNotOptimize(matrix);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_QuatBezTrack);

void BM_LookAtConstraint(benchmark::State& state)
{
    qrn::Object3D parent, owner, target, up;
    parent.set_position({1, 2, 3});
    parent.update_world_transform();
    owner.set_parent(&parent);
    target.set_position({10, -4, 2});
    target.update_world_transform();
    up.update_world_transform();
    qrn::LookAtConstrRotationController look;
    look.flags = 0x2A;
    look.target = &target;
    look.owner = &owner;
    look.up_node = &up;
    const qrn::TimeRamp ramp;
    qrn::Matrix matrix;
    for (auto _ : state) {
        look.matrix_at(&ramp, &matrix);
        benchmark::DoNotOptimize(matrix);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_LookAtConstraint);

}  // namespace
