// Culling as every drawable does it every frame: sphere and box tests against
// the camera's world-space frustum, over 4,096 random volumes of which about
// half are inside (reported as tests per second), and 1,000 halos per frame
// culled, given their draw matrices and queued on a recording device (reported
// as halos per second, with the heap allocations a frame makes: there must be
// none).
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

#include "bench/allocation_counter.h"
#include "engine/scene/camera.h"
#include "engine/scene/engine_context.h"
#include "engine/scene/halo.h"
#include "engine/scene/rendering_environment.h"
#include "tests/render/recording_device.h"

namespace {

constexpr std::size_t kVolumes = 4096;
constexpr std::size_t kHalos = 1000;

// A camera at (0, 0, 100) turned towards the origin, its frustum current.
void aim(qrn::Camera& camera)
{
    camera.set_position({0, 0, 100});
    camera.look_at({0, 0, 0}, {0, 1, 0});
    camera.update_transforms();
}

// Centres around the view: in front of the camera and out to both sides.
std::vector<qrn::Vector3> random_centres(std::size_t count, std::uint32_t seed)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> across(-150.0f, 150.0f);
    std::uniform_real_distribution<float> depth(-400.0f, 90.0f);
    std::vector<qrn::Vector3> centres(count);
    for (qrn::Vector3& c : centres) c = {across(random), across(random), depth(random)};
    return centres;
}

void BM_FrustumContainsSphere(benchmark::State& state)
{
    qrn::EngineContext context("");
    qrn::Camera camera;
    aim(camera);
    const std::vector<qrn::Vector3> centres = random_centres(kVolumes, 1);
    const qrn::Frustum& frustum = camera.frustum();
    std::size_t inside = 0;
    for (auto _ : state) {
        for (const qrn::Vector3& c : centres) inside += frustum.contains_sphere(c, 5.0f) ? 1 : 0;
        benchmark::DoNotOptimize(inside);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kVolumes));
    state.counters["inside_share"] = static_cast<double>(inside) / static_cast<double>(state.iterations() * kVolumes);
}
BENCHMARK(BM_FrustumContainsSphere);

void BM_FrustumContainsBox(benchmark::State& state)
{
    qrn::EngineContext context("");
    qrn::Camera camera;
    aim(camera);
    const std::vector<qrn::Vector3> centres = random_centres(kVolumes, 2);
    std::vector<std::pair<qrn::Vector3, qrn::Vector3>> boxes;
    for (const qrn::Vector3& c : centres) boxes.push_back({{c.x - 4, c.y - 2, c.z - 6}, {c.x + 4, c.y + 2, c.z + 6}});
    const qrn::Frustum& frustum = camera.frustum();
    std::size_t inside = 0;
    for (auto _ : state) {
        for (const auto& [min, max] : boxes) inside += frustum.contains_box(min, max) ? 1 : 0;
        benchmark::DoNotOptimize(inside);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kVolumes));
    state.counters["inside_share"] = static_cast<double>(inside) / static_cast<double>(state.iterations() * kVolumes);
}
BENCHMARK(BM_FrustumContainsBox);

void BM_ThousandHalosPerFrame(benchmark::State& state)
{
    qrn::EngineContext context("");
    qrn::testing::RecordingDevice device;
    qrn::RenderingEnvironment environment;
    qrn::Camera camera;
    aim(camera);
    environment.camera = &camera;
    std::vector<std::unique_ptr<qrn::Halo>> halos;
    for (const qrn::Vector3& c : random_centres(kHalos, 3)) {
        auto halo = std::make_unique<qrn::Halo>();
        halo->set_position(c);
        halo->size = 3.0f;
        halo->update_transforms();
        halos.push_back(std::move(halo));
    }
    // A first frame sizes the device's records, so frames measured reuse them.
    for (const auto& halo : halos) halo->render(device);
    const std::size_t queued = device.batches.size();

    long frame_allocations = 0;
    for (auto _ : state) {
        device.batches.clear();
        device.draws.clear();
        const long before = corvane_bench::allocations.load(std::memory_order_relaxed);
        for (const auto& halo : halos) halo->render(device);
        frame_allocations += corvane_bench::allocations.load(std::memory_order_relaxed) - before;
        benchmark::DoNotOptimize(device.batches.data());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kHalos));
    state.counters["queued_per_frame"] = static_cast<double>(queued);
    state.counters["allocations_per_frame"] =
        static_cast<double>(frame_allocations) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_ThousandHalosPerFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
