// Per-frame work of the scene's drawables on the recording device: culling and
// queueing 5,000 models (time per model and heap allocations per frame, which
// must be none), and filling the vertices of 10,000 billboards (vertices per
// second).

#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

#include "bench/allocation_counter.h"
#include "engine/scene/billboard_group.h"
#include "engine/scene/camera.h"
#include "engine/scene/engine_context.h"
#include "engine/scene/model.h"
#include "engine/scene/rendering_environment.h"
#include "tests/render/recording_device.h"

namespace {

constexpr std::size_t kModels = 5'000;
constexpr std::size_t kBillboards = 10'000;

// A camera at the origin looking down -z, in a world where it is the current camera.
struct Scene {
    Scene()
    {
        camera.update_transforms();
        environment.camera = &camera;
    }
    qrn::EngineContext context{""};
    qrn::RenderingEnvironment environment;
    qrn::Camera camera;
};

void BM_CullAndQueueModels(benchmark::State& state)
{
    Scene scene;
    // Models of two batches spread all around the camera: about a fifth lie in its view.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> place(-400.0f, 400.0f);
    std::vector<std::unique_ptr<qrn::Model>> models;
    for (std::size_t k = 0; k < kModels; ++k) {
        auto model = std::make_unique<qrn::Model>();
        qrn::RenderBatch batch;
        batch.primitive_type = 3;
        batch.primitive_count = 100;
        batch.vertex_count = 300;
        model->add_batch(batch, 0);
        model->add_batch(batch, 1);
        qrn::Bounds bounds;
        bounds.radius = 5;
        model->set_bounds(bounds);
        model->flags = k % 50 == 0 ? qrn::Model::kWireframe : 0;
        model->set_position({place(random), place(random) / 4, place(random)});
        model->update_world_transform();
        models.push_back(std::move(model));
    }
    qrn::testing::RecordingDevice device;
    // The fake's own record of the draws has its room before the first frame.
    device.batches.reserve(2 * kModels);
    device.indexed_draws.reserve(2 * kModels);
    long frame_allocations = 0;
    std::size_t queued = 0;
    for (auto _ : state) {
        device.batches.clear();
        device.indexed_draws.clear();
        const long before = corvane_bench::allocations.load(std::memory_order_relaxed);
        for (const auto& model : models) model->render(device);
        frame_allocations += corvane_bench::allocations.load(std::memory_order_relaxed) - before;
        queued = device.batches.size();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kModels));
    state.counters["ns_per_model"] = benchmark::Counter(static_cast<double>(state.iterations() * kModels),
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["batches_queued"] = static_cast<double>(queued);
    state.counters["allocations_per_frame"] =
        static_cast<double>(frame_allocations) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_CullAndQueueModels)->Unit(benchmark::kMicrosecond);

void BM_BillboardFill(benchmark::State& state)
{
    Scene scene;
    qrn::BillboardGroup group;
    group.billboards.resize(kBillboards);
    std::mt19937 random(11);
    std::uniform_real_distribution<float> spread(-50.0f, 50.0f);
    for (qrn::Billboard& b : group.billboards) {
        b.x = spread(random);
        b.y = spread(random);
        b.z = spread(random);
        b.angle = spread(random) / 10;
        b.size = 0.5f;
    }
    std::vector<std::uint8_t> vertices(kBillboards * 4 * 24);
    long fill_allocations = 0;
    for (auto _ : state) {
        const long before = corvane_bench::allocations.load(std::memory_order_relaxed);
        group.geometry().fill(vertices.data(), 0, kBillboards * 4);
        fill_allocations += corvane_bench::allocations.load(std::memory_order_relaxed) - before;
        benchmark::DoNotOptimize(vertices.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kBillboards * 4));
    state.counters["allocations_per_fill"] =
        static_cast<double>(fill_allocations) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_BillboardFill)->Unit(benchmark::kMicrosecond);

}  // namespace
