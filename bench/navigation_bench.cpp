#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "Source/ai/ObstacleMap.h"
#include "Source/ai/WaypointGraph.h"
#include "bench/allocation_counter.h"
#include "tests/support/memory_data_store.h"

namespace {

constexpr int kSide = 512;
constexpr float kWorld = kSide * 250.0f;

// A 512 x 512 obstacle image with scattered blocked squares.
std::string obstacle_image()
{
    std::string bytes(12, '\0');
    for (int v : {kSide & 0xFF, kSide >> 8, kSide & 0xFF, kSide >> 8, 8, 8}) bytes += static_cast<char>(v);
    std::string pixels(static_cast<std::size_t>(kSide) * kSide, static_cast<char>(255));
    std::mt19937 random(5);
    for (int square = 0; square < 400; ++square) {
        const int c0 = static_cast<int>(random() % (kSide - 8)), r0 = static_cast<int>(random() % (kSide - 8));
        for (int r = r0; r < r0 + 6; ++r)
            for (int c = c0; c < c0 + 6; ++c) pixels[static_cast<std::size_t>(r) * kSide + c] = 0;
    }
    return bytes + pixels;
}

void load_obstacles(ObstacleMap& map, const std::string& image)
{
    auto archive = corvane_test::fixed_archive("bench_obst.tga", image);
    map.load(archive, kSide, kSide, {kWorld, kWorld});
}

void BM_DistanceField512(benchmark::State& state)
{
    const std::string image = obstacle_image();
    ObstacleMap map;
    for (auto _ : state) {
        load_obstacles(map, image);
        benchmark::DoNotOptimize(map.distance_at(1000.0f, -1000.0f));
    }
}
BENCHMARK(BM_DistanceField512)->Unit(benchmark::kMillisecond);

// Random walks of up to 40 cells, as steering asks for near its car.
struct Walks {
    std::vector<float> points;
    Walks()
    {
        std::mt19937 random(9);
        std::uniform_real_distribution<float> place(0.0f, kWorld), offset(-10000.0f, 10000.0f);
        for (int i = 0; i < 1024; ++i) {
            const float x = place(random), z = -place(random);
            points.insert(points.end(), {x, z, x + offset(random), z + offset(random)});
        }
    }
};

void BM_LineClear(benchmark::State& state)
{
    const std::string image = obstacle_image();
    ObstacleMap map;
    load_obstacles(map, image);
    const Walks walks;
    std::size_t i = 0;
    for (auto _ : state) {
        const float* p = &walks.points[i];
        benchmark::DoNotOptimize(map.line_clear(p[0], p[1], p[2], p[3]));
        i = (i + 4) % walks.points.size();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LineClear);

void BM_CorridorClear(benchmark::State& state)
{
    const std::string image = obstacle_image();
    ObstacleMap map;
    load_obstacles(map, image);
    const Walks walks;
    std::size_t i = 0;
    for (auto _ : state) {
        const float* p = &walks.points[i];
        benchmark::DoNotOptimize(map.corridor_clear(p[0], p[1], p[2], p[3], 300.0f));
        i = (i + 4) % walks.points.size();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CorridorClear);

template <class T>
void append(std::string& bytes, T value)
{
    char raw[sizeof(T)];
    std::memcpy(raw, &value, sizeof(T));
    bytes.append(raw, sizeof(T));
}

// A 40 x 25 grid graph (1,000 nodes) with edges both ways between neighbours.
std::string grid_graph()
{
    constexpr int kColumns = 40, kRows = 25;
    std::string nodes, edges;
    std::uint32_t first = 0;
    for (int i = 0; i < kColumns * kRows; ++i) {
        const int c = i % kColumns, r = i / kColumns;
        std::vector<int> targets;
        if (c > 0) targets.push_back(i - 1);
        if (c + 1 < kColumns) targets.push_back(i + 1);
        if (r > 0) targets.push_back(i - kColumns);
        if (r + 1 < kRows) targets.push_back(i + kColumns);
        append<float>(nodes, 10.0f + c * 12.0f);
        append<float>(nodes, 10.0f + r * 12.0f);
        append<std::uint16_t>(nodes, static_cast<std::uint16_t>(targets.size()));
        append<std::uint32_t>(nodes, first);
        for (int t : targets) {
            append<std::uint32_t>(edges, static_cast<std::uint32_t>(t));
            append<float>(edges, 12.0f + static_cast<float>((i * 7 + t) % 5));
        }
        first += static_cast<std::uint32_t>(targets.size());
    }
    std::string bytes;
    append<std::uint32_t>(bytes, kColumns * kRows);
    bytes += nodes;
    append<std::uint32_t>(bytes, first);
    return bytes + edges;
}

void BM_FindPath1000Nodes(benchmark::State& state)
{
    ObstacleMap map;
    std::string free_map(12, '\0');
    for (int v : {kSide & 0xFF, kSide >> 8, kSide & 0xFF, kSide >> 8, 8, 8}) free_map += static_cast<char>(v);
    free_map += std::string(static_cast<std::size_t>(kSide) * kSide, static_cast<char>(255));
    load_obstacles(map, free_map);
    WaypointGraph graph;
    auto archive = corvane_test::fixed_archive("bench.wp", grid_graph());
    graph.load(&archive, {kWorld, kWorld}, map);
    const WaypointNode& from = graph.node(0);
    const WaypointNode& to = graph.node(999);
    const float sx = from.x, sz = from.z, gx = to.x, gz = to.z;
    std::vector<std::int16_t> path;
    path.reserve(500);
    graph.find_path(sx, sz, gx, gz, path);  // the first search sizes the open list
    const long before = corvane_bench::allocations.load();
    for (auto _ : state) benchmark::DoNotOptimize(graph.find_path(sx, sz, gx, gz, path));
    state.counters["allocations"] = static_cast<double>(corvane_bench::allocations.load() - before);
    state.counters["path"] = static_cast<double>(path.size());
}
BENCHMARK(BM_FindPath1000Nodes)->Unit(benchmark::kMicrosecond);

}  // namespace
