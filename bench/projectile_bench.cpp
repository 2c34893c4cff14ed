// Firing a producer with an ammunition box and two sub-producers (time and
// allocations per shot: a shot should allocate nothing), and reading a
// definition file of 100 projectile types, ten of them from linked files.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "Source/GameWorld/GameWorld.h"
#include "Source/InGame/Core/MessageRouter.h"
#include "Source/InGame/Object/weapons/AmmoBox.h"
#include "Source/InGame/Object/weapons/ProjectileClasses.h"
#include "Source/InGame/Object/weapons/ProjectileManager.h"
#include "Source/Multiplayer/ConnectionManager.h"
#include "bench/allocation_counter.h"
#include "engine/io/zml_node.h"
#include "tests/support/memory_data_store.h"
#include "tests/support/temp_folder.h"

namespace {

// A sub-producer that only sums what it is given.
class Sum : public ProjectileClasses::ProjectileSubProducer {
public:
    using ProjectileSubProducer::ProjectileSubProducer;
    float total = 0.0f;
    void produce(const ProjectileShot* shot, const ProjectileClasses::ShotContext* context) override
    {
        total += shot->position.x + static_cast<float>(context->shot_number);
    }
};

struct Kinds {
    Kinds()
    {
        ProjectileClasses::register_sub_producer(
            "bench_sum", [](ProjectileManager* m, const qrn::ZMLNode&) { return std::make_unique<Sum>(m); });
    }
    ~Kinds() { ProjectileClasses::unregister_sub_producer("bench_sum"); }
};

std::string projectile(const std::string& name)
{
    return "<projectile name=\"" + name + "\"><ammo type=\"shells\" required=\"1\"/><on_fire><bench_sum/>"
           "<bench_sum/></on_fire><on_click><bench_sum/></on_click></projectile>";
}

void BM_ProducerFire(benchmark::State& state)
{
    Kinds kinds;
    ConnectionManager connection;
    MessageRouter router;
    GameWorld world;
    ProjectileManager manager(&world);
    qrn::Archive archive =
        corvane_test::fixed_archive("game_projectiles.xml", "<w><ammo_type name=\"shells\"/>" + projectile("gun") + "</w>");
    manager.load(archive, false);
    ProjectileProducer* producer = manager.create_producer("gun", 0x0101);
    AmmoBox* box = manager.create_ammo_box();
    box->set_max(0, 1000000);
    ProjectileShot shot;
    shot.position = {1, 2, 3};
    const long before = corvane_bench::allocations.load();
    for (auto _ : state) {
        box->set_ammo(0, 1000000);
        benchmark::DoNotOptimize(producer->fire(&shot, box));
    }
    state.counters["allocations_per_shot"] =
        static_cast<double>(corvane_bench::allocations.load() - before) / static_cast<double>(state.iterations());
    AmmoBox::destroy(box);
    manager.release_producer(producer);
}
BENCHMARK(BM_ProducerFire)->Unit(benchmark::kNanosecond);

void BM_LoadDefinitions(benchmark::State& state)
{
    Kinds kinds;
    ConnectionManager connection;
    MessageRouter router;
    GameWorld world;
    corvane_test::TempFolder folder;
    std::string file = "<w><ammo_type name=\"shells\"/>";
    for (int i = 0; i < 100; ++i) {
        const std::string name = "type" + std::to_string(i);
        if (i % 10 == 0) {
            folder.write(name + ".xml", projectile(name));
            file += "<link_projectile file=\"" + name + ".xml\"/>";
        } else {
            file += projectile(name);
        }
    }
    file += "</w>";
    for (auto _ : state) {
        ProjectileManager manager(&world);
        manager.set_definition_folder(folder.path().string());
        qrn::Archive archive = corvane_test::fixed_archive("game_projectiles.xml", file);
        manager.load(archive, false);
        benchmark::DoNotOptimize(manager.projectile_count());
    }
    state.counters["per_type"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * 100, benchmark::Counter::kIsRate |
                                                                             benchmark::Counter::kInvert);
}
BENCHMARK(BM_LoadDefinitions)->Unit(benchmark::kMicrosecond);

}  // namespace
