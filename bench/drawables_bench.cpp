// Per-frame work of the scene's drawables on the recording device: culling and
// queueing 5,000 models (time per model and heap allocations per frame, which
// must be none), filling the vertices of 10,000 billboards (vertices per
// second), one snow system of 10,000 live particles under two effectors
// stepped, refilled and filled (particles per second), and 1,000 trails of 20
// points filled (trails per second).

#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

#include "bench/allocation_counter.h"
#include "engine/scene/billboard_group.h"
#include "engine/scene/camera.h"
#include "engine/scene/engine_context.h"
#include "engine/scene/model.h"
#include "engine/scene/motion_trail.h"
#include "engine/scene/particle_system.h"
#include "engine/scene/rendering_environment.h"
#include "engine/scene/application_clock.h"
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

void BM_SnowStepAndFill(benchmark::State& state)
{
    Scene scene;
    qrn::ClockReading reading{0, 0};
    qrn::ApplicationClock::install(&reading);
    qrn::GravityEffector gravity;
    gravity.strength = -9.81f;
    gravity.update_transforms();
    qrn::DeflectEffector ground;
    ground.elasticity = 0.5f;
    ground.friction = 0.1f;
    ground.width = 1000;
    ground.height = 1000;
    ground.set_position({0, 0, -50});
    ground.update_transforms();
    qrn::VertexAnimationData keys;
    keys.keys.resize(4);
    qrn::SnowParticleSystem snow;
    snow.set_pool_size(12'000);
    snow.lifetime = 2;
    snow.birth_rate = 5'000;
    snow.spread = 2;
    snow.width = 40;
    snow.depth = 40;
    snow.spin_rate = 1;
    snow.effectors = {&gravity, &ground};
    snow.vertex_animation = &keys;
    snow.set_position({0, 0, -30});
    snow.update_world_transform();
    qrn::testing::RecordingDevice device;
    device.batches.reserve(1 << 16);
    device.indexed_draws.reserve(1 << 16);
    // Two seconds of frames fill the pool to its steady 10,000.
    for (int frame = 1; frame <= 128; ++frame) {
        reading.seconds = static_cast<float>(frame) / 64;
        snow.step();
    }
    snow.render(device);  // the billboard list has its room
    std::vector<std::uint8_t> vertices(std::size_t{12'000} * 4 * 24);
    long frame_allocations = 0;
    std::int64_t particles = 0;
    int frame = 128;
    for (auto _ : state) {
        reading.seconds = static_cast<float>(++frame) / 64;
        const long before = corvane_bench::allocations.load(std::memory_order_relaxed);
        snow.step();
        snow.render(device);
        snow.geometry().fill(vertices.data(), 0, 4 * snow.live_count());
        frame_allocations += corvane_bench::allocations.load(std::memory_order_relaxed) - before;
        particles += snow.live_count();
        benchmark::DoNotOptimize(vertices.data());
        if (device.batches.size() > 60'000) device.batches.clear();
        if (device.indexed_draws.size() > 60'000) device.indexed_draws.clear();
    }
    qrn::ApplicationClock::install(nullptr);
    state.SetItemsProcessed(particles);
    state.counters["live_particles"] = static_cast<double>(snow.live_count());
    state.counters["allocations_per_frame"] =
        static_cast<double>(frame_allocations) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_SnowStepAndFill)->Unit(benchmark::kMicrosecond);

void BM_TrailFill(benchmark::State& state)
{
    constexpr int kTrails = 1'000;
    constexpr int kPoints = 20;
    Scene scene;
    qrn::ClockReading reading{0, 0};
    qrn::ApplicationClock::install(&reading);
    std::vector<std::unique_ptr<qrn::MotionTrail>> trails;
    for (int t = 0; t < kTrails; ++t) {
        auto trail = std::make_unique<qrn::MotionTrail>();
        for (int p = 0; p < kPoints; ++p) {
            reading.seconds = static_cast<float>(p) / 64;
            trail->set_position({static_cast<float>(t % 40) + static_cast<float>(p), static_cast<float>(t / 40),
                                 -50.0f - static_cast<float>(p)});
        }
        trails.push_back(std::move(trail));
    }
    std::vector<std::uint8_t> vertices(std::size_t{kPoints} * 2 * 16);
    long fill_allocations = 0;
    for (auto _ : state) {
        const long before = corvane_bench::allocations.load(std::memory_order_relaxed);
        for (const auto& trail : trails) trail->geometry().fill(vertices.data(), 0, 2 * kPoints);
        fill_allocations += corvane_bench::allocations.load(std::memory_order_relaxed) - before;
        benchmark::DoNotOptimize(vertices.data());
        benchmark::ClobberMemory();
    }
    qrn::ApplicationClock::install(nullptr);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kTrails));
    state.counters["allocations_per_frame"] =
        static_cast<double>(fill_allocations) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_TrailFill)->Unit(benchmark::kMicrosecond);

}  // namespace
