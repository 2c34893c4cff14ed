#include <benchmark/benchmark.h>

#include <array>
#include <memory>

#include "tests/landscape/terrain_images.h"

namespace {

using landscape_test::BlockImages;

// A loaded 128 x 128 map with rolling heights, and 7 more blended stamps for the
// 8-stamp runs.
struct Terrain {
    landscape_test::TerrainFolder folder;
    qrn::FileArchiveLocator locator;
    Landscape one{locator, nullptr};
    Landscape eight{locator, nullptr};

    Terrain()
    {
        BlockImages map(128, 128);
        for (int row = 0; row < 128; ++row)
            for (int column = 0; column < 128; ++column)
                map.heights[map.at(column, row)] = static_cast<std::uint8_t>(100 + (column * 7 + row * 3) % 60);
        landscape_test::write_map(folder, "bench", map);
        folder.write_block("bench", "hill", BlockImages(32, 32, 180, 128));
        DataFileIndex index;
        for (Landscape* landscape : {&one, &eight}) {
            landscape->load("bench");
            landscape->load_block("bench", "hill");
        }
        for (int i = 0; i < 7; ++i)
            eight.stamp_block("hill", 1000.0f + 3100.0f * i, -1000.0f - 2900.0f * i, false, true, false, false);
    }
};

Terrain& terrain()
{
    static Terrain shared;
    return shared;
}

const Landscape& landscape_of(const benchmark::State& state)
{
    return state.range(0) == 1 ? terrain().one : terrain().eight;
}

// Points spread over the map, stepping so that consecutive queries hit other cells.
float px(std::size_t i) { return 137.0f + static_cast<float>((i * 7919) % 30000); }
float pz(std::size_t i) { return -211.0f - static_cast<float>((i * 104729) % 30000); }

void BM_HeightAt(benchmark::State& state)
{
    const Landscape& landscape = landscape_of(state);
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(landscape.height_at(px(i), pz(i)));
        ++i;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_HeightAt)->Arg(1)->Arg(8);

void BM_NormalAt(benchmark::State& state)
{
    const Landscape& landscape = landscape_of(state);
    std::size_t i = 0;
    qrn::Vector3 normal;
    for (auto _ : state) {
        benchmark::DoNotOptimize(landscape.normal_at(normal, px(i), pz(i)));
        ++i;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_NormalAt)->Arg(1)->Arg(8);

void BM_SurfaceAt(benchmark::State& state)
{
    const Landscape& landscape = landscape_of(state);
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(landscape.surface_at(px(i), pz(i)));
        ++i;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SurfaceAt)->Arg(1)->Arg(8);

// A slanting ray from above the ground of the given length.
void BM_RayCast(benchmark::State& state)
{
    const Landscape& landscape = terrain().one;
    const float length = static_cast<float>(state.range(0));
    const qrn::Vector3 direction(0.6f, -0.01f, -0.8f);
    std::size_t i = 0;
    ContactRecord hit;
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            landscape.ray_cast(qrn::Vector3(px(i) * 0.5f, 2000.0f, pz(i) * 0.5f), direction, length, hit));
        ++i;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RayCast)->Arg(100)->Arg(5000);

void BM_CollideSphere(benchmark::State& state)
{
    const Landscape& landscape = terrain().one;
    std::array<TerrainCellPlane, 100> planes;
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(landscape.collide_sphere(px(i), pz(i), 250.0f, planes));
        ++i;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CollideSphere);

}  // namespace
