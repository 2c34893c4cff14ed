// Scene-node updates as a world runs them once per frame: a tree of 10,000
// nodes six levels deep (each node up to seven children), updated parents
// first. Every frame a third of the nodes is moved by game code, another third
// is driven through animation channels 0 and 1 by a constant controller, and the
// rest follow their parents. Reported as nodes per second, with the heap
// allocations a frame makes (there must be none).
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#include "bench/allocation_counter.h"
#include "engine/scene/controller.h"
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

}  // namespace
