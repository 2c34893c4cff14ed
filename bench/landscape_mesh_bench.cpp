// The terrain mesh: one frame of the full 17 x 17 area window queued on the
// recording device (time per frame and heap allocations per frame, goal none),
// a one-area scroll of the window (17 tiles composed, their vertices rebuilt),
// and frames of the same view drawn on the OpenGL back end at 640 x 480 with the
// sample render methods (frames per second; on a shared machine run with
// LP_NUM_THREADS=0 and compare CPU time).
#include <benchmark/benchmark.h>

#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>

#include <array>
#include <fstream>
#include <memory>
#include <sstream>

#include "Source/Landscape/LscpArea.h"
#include "bench/allocation_counter.h"
#include "engine/render/geometry_producer.h"
#include "engine/D3DDriver/d3d_render_device.h"
#include "engine/scene/camera.h"
#include "engine/scene/engine_context.h"
#include "engine/scene/rendering_environment.h"
#include "tests/landscape/terrain_images.h"
#include "platform/win32/window.h"
#include "tests/render/recording_device.h"
#include "tests/support/memory_data_store.h"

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
        std::ifstream methods(CORVANE_RENDER_METHODS, std::ios::binary);
        std::stringstream text;
        text << methods.rdbuf();
        qrn::Archive archive = corvane_test::fixed_archive("render_methods.txt", text.str());
        context.render_methods().parse(archive);
        landscape_test::write_map(folder, "bench", map);
        std::vector<std::uint8_t> texels(64 * 64 * 3);
        for (std::size_t i = 0; i < texels.size(); ++i) texels[i] = static_cast<std::uint8_t>(96 + (i * 37) % 128);
        for (const char* name : {"texture1.tga", "texture2.tga"})
            folder.write(std::string("data/maps/bench/") + name, landscape_test::targa(64, 64, 3, texels));
        // The OpenGL device reads its vertex-program fragments from the working folder.
        std::ifstream fragments(CORVANE_FRAGMENTS, std::ios::binary);
        std::stringstream bytes;
        bytes << fragments.rdbuf();
        folder.write("data/d3d/fragments.nvo", bytes.str());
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

void BM_LandscapeGlFrame(benchmark::State& state)
{
    win32::Window window("bench", 640, 480);
    std::unique_ptr<Scene> scene = std::make_unique<Scene>();
    std::unique_ptr<qrn::D3DRenderDevice> device;
    try {
        device = std::make_unique<qrn::D3DRenderDevice>(window.handle(), "data\\d3d");
        device->go_windowed();
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
        return;
    }
    device->set_clear_colour(0xFF2040C0);
    unsigned char pixel[4];
    int triangles = 0;
    const auto frame = [&] {
        device->begin_scene();
        device->clear(1 | 2);  // target and depth
        triangles = scene->landscape.render(*device);
        device->end_scene();
        device->present(0);
        glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    };
    frame();
    for (auto _ : state) {
        frame();
        benchmark::DoNotOptimize(pixel[0]);
    }
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["triangles"] = triangles;
    device.reset();
}
BENCHMARK(BM_LandscapeGlFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
