// The terrain mesh: one frame of the full 17 x 17 area window queued on the
// recording device (time per frame and heap allocations per frame, goal none),
// and a one-area scroll of the window (17 tiles composed, their vertices rebuilt).
#include <benchmark/benchmark.h>

#include <array>

#include "Source/Landscape/LscpArea.h"
#include "bench/allocation_counter.h"
#include "engine/render/geometry_producer.h"
#include "engine/scene/camera.h"
#include "engine/scene/engine_context.h"
#include "engine/scene/rendering_environment.h"
#include "tests/landscape/terrain_images.h"
#include "tests/render/recording_device.h"

namespace {

using landscape_test::BlockImages;

// A 128 x 128 map of rolling hills, seen from a camera above it looking along -z
// and down, as in a chase view.
struct Scene {
    qrn::EngineContext context{""};
    landscape_test::TerrainFolder folder;
    qrn::FileArchiveLocator locator;
    Landscape landscape{locator, nullptr};
    qrn::Camera camera;
    qrn::RenderingEnvironment environment;
    qrn::testing::RecordingDevice device;

    Scene()
    {
        BlockImages map(128, 128);
        for (int row = 0; row < 128; ++row)
            for (int column = 0; column < 128; ++column)
                map.heights[map.at(column, row)] = static_cast<std::uint8_t>(100 + (column * 7 + row * 3) % 60);
        landscape_test::write_map(folder, "bench", map);
        DataFileIndex index;
        landscape.load("bench");
        landscape.update_window(16000.0f, 500.0f, -16000.0f);
        camera.far_distance = 40000.0f;
        camera.set_position({16000.0f, 1500.0f, -12000.0f});
        qrn::Matrix pitch;
        pitch.set_rotation(-0.3f, 0.0f, 0.0f);
        camera.set_local_orientation(pitch);
        camera.update_transforms();
        environment.camera = &camera;
    }

    int frame()
    {
        device.batches.clear();
        device.indexed_draws.clear();
        return landscape.render(device);
    }
};

void BM_LandscapeRenderFrame(benchmark::State& state)
{
    Scene scene;
    // The device takes every area's vertices once, as a real one would.
    scene.frame();
    for (const auto& batch : scene.device.batches) {
        std::array<LscpArea::TerrainVertex, 289> vertices;
        batch.item->streams[0]->fill(vertices.data(), 0, 289);
    }
    scene.frame();
    long allocations = 0;
    int triangles = 0;
    for (auto _ : state) {
        const long before = corvane_bench::allocations.load(std::memory_order_relaxed);
        triangles = scene.frame();
        allocations += corvane_bench::allocations.load(std::memory_order_relaxed) - before;
    }
    state.counters["allocations_per_frame"] =
        static_cast<double>(allocations) / static_cast<double>(state.iterations());
    state.counters["triangles"] = triangles;
    state.counters["draws"] = static_cast<double>(scene.device.batches.size());
}
BENCHMARK(BM_LandscapeRenderFrame)->Unit(benchmark::kMicrosecond);

void BM_LandscapeScrollOneArea(benchmark::State& state)
{
    Scene scene;
    std::array<LscpArea::TerrainVertex, 289> vertices;
    bool east = true;
    long allocations = 0;
    for (auto _ : state) {
        const long before = corvane_bench::allocations.load(std::memory_order_relaxed);
        scene.landscape.update_window(east ? 20000.0f : 16000.0f, 500.0f, -16000.0f);
        east = !east;
        // The device refills the vertices of the areas that came into view.
        for (int k = 0; k < Landscape::kWindowSize * Landscape::kWindowSize; ++k) {
            LscpArea& area = *scene.landscape.area(k);
            if (area.changed()) area.fill_vertices(vertices.data(), 289);
        }
        allocations += corvane_bench::allocations.load(std::memory_order_relaxed) - before;
    }
    state.counters["allocations_per_scroll"] =
        static_cast<double>(allocations) / static_cast<double>(state.iterations());
    state.SetItemsProcessed(state.iterations() * Landscape::kWindowSize);  // areas composed and rebuilt
}
BENCHMARK(BM_LandscapeScrollOneArea)->Unit(benchmark::kMicrosecond);

}  // namespace
