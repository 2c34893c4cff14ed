#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "Source/ai/SteeringSet.h"
#include "bench/allocation_counter.h"
#include "tests/ai_steering/steering_harness.h"
#include "tests/fakes/weapons/FakeArms.h"

namespace {

using steering_test::Driver;
using steering_test::Scene;

constexpr int kSide = 129;
constexpr int kCars = 16;

// Blocked 3 x 3 squares scattered over the map, clear of the graph's node cells
// (every eighth column and row).
std::vector<std::pair<int, int>> scattered_squares()
{
    std::vector<std::pair<int, int>> cells;
    std::mt19937 random(3);
    for (int square = 0; square < 60; ++square) {
        const int c0 = 8 * static_cast<int>(random() % 15) + 2;
        const int r0 = 8 * static_cast<int>(random() % 15) + 2;
        for (int r = r0; r < r0 + 3; ++r)
            for (int c = c0; c < c0 + 3; ++c) cells.emplace_back(c, r);
    }
    return cells;
}

// A 16 x 16 grid of nodes at every eighth cell, linked to their four neighbours.
std::vector<nav_test::GraphNode> grid_graph()
{
    std::vector<nav_test::GraphNode> nodes;
    constexpr int kGrid = 16;
    for (int r = 0; r < kGrid; ++r) {
        for (int c = 0; c < kGrid; ++c) {
            nav_test::GraphNode n{c * 8 + 0.5f, (kSide - 1) - (r * 8 + 0.5f), {}, -1};
            auto link = [&](int cc, int rr) {
                if (cc >= 0 && cc < kGrid && rr >= 0 && rr < kGrid)
                    n.edges.emplace_back(static_cast<std::uint32_t>(rr * kGrid + cc), 8.0f);
            };
            link(c - 1, r);
            link(c + 1, r);
            link(c, r - 1);
            link(c, r + 1);
            nodes.push_back(std::move(n));
        }
    }
    return nodes;
}

void fill_scene(Scene& scene)
{
    scene.block_cells(scattered_squares());
    scene.load_graph(grid_graph());
    scene.settings().setValue("profile", "driving_skill", 0.7f);
    scene.settings().setValue("profile", "agression", 0.5f);
    scene.settings().setValue("profile", "combat_radius", 0.3f);
    scene.settings().setValue("profile", "avoid_radius", 0.5f);
    scene.settings().setValue("profile", "respect_for_black_distance", 2.0f);
    scene.settings().setValue("profile", "respect_for_black_speedmul", 1.0f);
    scene.set_time(100.0f);
}

// One steering step of 16 cars that all run the nine behaviours, each chasing,
// shooting at and flanking the others over a map with obstacles.
void BM_SteeringStep16Cars(benchmark::State& state)
{
    Scene scene(kSide, kSide);
    fill_scene(scene);
    for (int k = 0; k < 4; ++k) scene.add_waypoint('a', k, 4000.0f + 8000.0f * (k % 2), -4000.0f - 8000.0f * (k / 2));
    std::mt19937 random(11);
    std::uniform_real_distribution<float> place(2000.0f, kSide * 250.0f - 2000.0f);
    std::vector<Driver*> drivers;
    for (int i = 0; i < kCars; ++i) {
        Driver& d = scene.add_driver({place(random), 0.0f, -place(random)}, static_cast<float>(i));
        drivers.push_back(&d);
    }
    std::vector<std::unique_ptr<WeaponRack>> racks;
    for (int i = 0; i < kCars; ++i) {
        Driver& d = *drivers[static_cast<std::size_t>(i)];
        Driver& quarry = *drivers[static_cast<std::size_t>((i + 1) % kCars)];
        SteeringSet& s = *d.steering;
        d.driver->set_target(quarry.driver->handle());
        d.driver->set_path(0);
        d.owner->threat_handle = drivers[static_cast<std::size_t>((i + 2) % kCars)]->driver->handle();
        s.alignment().target = quarry.driver->handle();
        s.pursuit().target = quarry.driver->handle();
        s.formation_arrival().set_leader(drivers[0]->driver->handle());
        s.formation_arrival().set_offset(500.0f, 0.0f, -1000.0f);
        s.path_following().restart(true);
        for (CooperativeThread* t : std::initializer_list<CooperativeThread*>{
                 &s.separation(), &s.alignment(), &s.attack_position(), &s.fire_at_will(), &s.avoid_threat(),
                 &s.pursuit(), &s.formation_arrival(), &s.path_following(), &s.avoid_steep()})
            s.active().add(t);
        auto rack = std::make_unique<WeaponRack>(&scene.world(), nullptr);
        auto gun = std::make_unique<RecordingGun>("gun");
        gun->matrix = *d.driver->transform();
        fake_arms::state(*rack).guns.push_back(std::move(gun));
        fake_car::state(*d.driver->car()).racks.push_back(rack.get());
        racks.push_back(std::move(rack));
    }
    scene.update_sight();
    for (Driver* d : drivers) d->steering->update();  // first searches and buffers

    // The fakes record every call made to them (steer, set_target, fire), and a
    // record with arguments allocates; their count is reported beside the
    // allocations so that the steering's own share shows.
    long allocations = 0;
    long records = 0;
    for (auto _ : state) {
        const long before = corvane_bench::allocations.load();
        for (Driver* d : drivers) d->steering->update();
        allocations += corvane_bench::allocations.load() - before;
        for (Driver* d : drivers) {
            auto& car_log = fake_car::state(*d->driver->car()).log;
            auto& driver_log = fake_driver::state(*d->driver).log;
            records += static_cast<long>(car_log.calls().size() + driver_log.calls().size());
            car_log.clear();
            driver_log.clear();
        }
        for (auto& rack : racks) {
            auto& gun_log = fake_arms::state(*rack).guns.front()->log;
            for (const Call& call : gun_log.calls()) records += call.args.empty() ? 0 : 1;
            gun_log.clear();
        }
    }
    const double car_steps = static_cast<double>(state.iterations()) * kCars;
    // Seconds per car-step (shown with its SI prefix, u for microseconds).
    state.counters["per_car_step"] =
        benchmark::Counter(car_steps, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["allocs_per_step"] = static_cast<double>(allocations) / static_cast<double>(state.iterations());
    state.counters["fake_records_per_step"] = static_cast<double>(records) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_SteeringStep16Cars);

// navigate toward a point behind obstacles with a fresh path search on a
// 129 x 129 map and its 256-node graph.
void BM_NavigateWithPathSearch(benchmark::State& state)
{
    Scene scene(kSide, kSide);
    fill_scene(scene);
    // A wall across the middle keeps the straight way blocked.
    std::vector<std::pair<int, int>> cells = scattered_squares();
    for (int r = 4; r < kSide - 4; ++r) cells.emplace_back(64 + 3, r);
    scene.block_cells(cells);
    Driver& d = scene.add_driver({nav_test::cell_x(20), 0.0f, nav_test::cell_z(60)}, 0.0f);
    const qrn::Vector3 goal{nav_test::cell_x(110), 0.0f, nav_test::cell_z(70)};
    long allocations = 0;
    long found = 0;
    for (auto _ : state) {
        d.steering->reset_navigation();
        const long before = corvane_bench::allocations.load();
        benchmark::DoNotOptimize(d.steering->navigate(nullptr, &goal));
        allocations += corvane_bench::allocations.load() - before;
        found += d.steering->path_mode() ? 1 : 0;
    }
    state.counters["allocs_per_call"] = static_cast<double>(allocations) / static_cast<double>(state.iterations());
    state.counters["found"] = static_cast<double>(found) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_NavigateWithPathSearch)->Unit(benchmark::kMicrosecond);

}  // namespace
