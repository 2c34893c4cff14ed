// The weapon pool's slot traffic and update pass, the shock-wave rings' draw
// on a sloped terrain, and the texture manager's search over three folders.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "Source/GameWorld/GameWorld.h"
#include "Source/GameWorld/PlayFieldDescription.h"
#include "Source/InGame/Object/effects/ChockWave.h"
#include "Source/InGame/Object/effects/TextureManager.h"
#include "Source/InGame/Object/weapons/Weapon.h"
#include "Source/InGame/Object/weapons/WeaponPool.h"
#include "Source/Landscape/Landscape.h"
#include "bench/allocation_counter.h"
#include "engine/io/file_archive_locator.h"
#include "engine/render/geometry_producer.h"
#include "engine/scene/engine_context.h"
#include "tests/fakes/GameWorld/TestWorld.h"
#include "tests/fakes/Landscape/FakeLandscape.h"
#include "tests/fakes/Landscape/FakeObjectManager.h"
#include "tests/render/recording_device.h"

namespace {

// A scratch working folder with the ring texture, and a map with its texture
// manager, object manager and a sloped terrain that counts its height queries.
class BenchMap {
public:
    BenchMap() : previous_(std::filesystem::current_path())
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "corvane-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        folder_ = pattern;
        write("data/effects/weapon_ground/hit_force.tga");
        std::filesystem::current_path(folder_);
        test_world::install_object_manager(world.playfield(), std::make_unique<ObjectManager>(&landscape));
        fake(*world.playfield().object_manager()).texture_manager = &textures;
        test_world::state(world.playfield()).landscape = &landscape;
        fake_landscape::terrain(landscape).height = [this](float x, float z) {
            ++height_queries;
            return 0.3f * x - 0.2f * z + 100.0f;
        };
    }
    ~BenchMap()
    {
        std::filesystem::current_path(previous_);
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }

    void write(const std::string& relative) const
    {
        const auto file = folder_ / relative;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << "image";
    }
    void set_time(float seconds) { test_world::state(world).game_time = seconds; }

    std::filesystem::path previous_;
    std::filesystem::path folder_;
    qrn::EngineContext context{""};
    qrn::testing::RecordingDevice device;
    TextureManager textures{device};
    GameWorld world;
    qrn::FileArchiveLocator locator;
    Landscape landscape{locator, &world};
    long height_queries = 0;
};

// A weapon that stays alive and does a little work per update.
class IdleWeapon : public Weapon {
public:
    void update() override { benchmark::DoNotOptimize(++ticks_); }

private:
    std::uint64_t ticks_ = 0;
};

void BM_PoolAllocateAndFree(benchmark::State& state)
{
    BenchMap map;
    WeaponPool pool(&map.world);
    // Warm-up: the slot exists from now on.
    pool.allocate(sizeof(IdleWeapon));
    pool.release(0);
    const long before = corvane_bench::allocations.load();
    for (auto _ : state) {
        void* storage = pool.allocate(sizeof(IdleWeapon));
        benchmark::DoNotOptimize(storage);
        pool.release(0);
    }
    state.counters["allocations_per_call"] = static_cast<double>(corvane_bench::allocations.load() - before) /
                                             static_cast<double>(state.iterations());
}
BENCHMARK(BM_PoolAllocateAndFree);

void BM_PoolUpdate500Weapons(benchmark::State& state)
{
    BenchMap map;
    WeaponPool pool(&map.world);
    for (int i = 0; i < 500; ++i) (new (pool) IdleWeapon)->init();
    pool.update();
    const long before = corvane_bench::allocations.load();
    for (auto _ : state) pool.update();
    state.counters["allocations_per_pass"] = static_cast<double>(corvane_bench::allocations.load() - before) /
                                             static_cast<double>(state.iterations());
    state.counters["slots"] = static_cast<double>(pool.slot_count());
}
BENCHMARK(BM_PoolUpdate500Weapons);

// 100 active waves on the sloped terrain: expiry, the draws, and every wave's
// vertices written as the device would upload them.
void BM_Rings100WavesPerFrame(benchmark::State& state)
{
    BenchMap map;
    ChockWave rings(&map.world);
    map.set_time(5.0f);
    for (int i = 0; i < 100; ++i)
        rings.add_wave({static_cast<float>(i * 300), 0.0f, static_cast<float>(-i * 200)}, 800.0f, 1000.0f);
    std::vector<unsigned char> upload(100 * 36);
    map.device.indexed_draws.reserve(100);
    map.device.batches.reserve(100);
    map.height_queries = 0;
    const long before = corvane_bench::allocations.load();
    float now = 5.0f;
    for (auto _ : state) {
        now += 1.0f / 64.0f;
        map.set_time(now);
        map.device.indexed_draws.clear();
        map.device.batches.clear();
        rings.expire_waves();
        rings.render(map.device);
        for (qrn::RenderItem* item : map.device.indexed_draws) item->streams[0]->fill(upload.data(), 0, 100);
        benchmark::DoNotOptimize(upload.data());
    }
    const auto frames = static_cast<double>(state.iterations());
    state.counters["height_queries_per_frame"] = static_cast<double>(map.height_queries) / frames;
    state.counters["allocations_per_frame"] =
        static_cast<double>(corvane_bench::allocations.load() - before) / frames;
    state.counters["draws_per_frame"] = static_cast<double>(map.device.indexed_draws.size());
}
BENCHMARK(BM_Rings100WavesPerFrame);

// 300 textures: 100 in the map folder (.tga), 100 in the caller's (.dds, four
// probes) and 100 in the common folder (.tga, five probes), all loaded and freed.
void BM_Load300TexturesFromThreeFolders(benchmark::State& state)
{
    BenchMap map;
    for (int i = 0; i < 100; ++i) {
        map.write("maps/dunes/textures/map" + std::to_string(i) + ".tga");
        map.write("data/effects/textures/fx" + std::to_string(i) + ".dds");
        map.write("data/textures/common" + std::to_string(i) + ".tga");
    }
    std::vector<std::string> names;
    for (const char* prefix : {"map", "fx", "common"})
        for (int i = 0; i < 100; ++i) names.push_back(prefix + std::to_string(i));
    for (auto _ : state) {
        TextureManager textures(map.device);
        textures.set_map_folder("maps\\dunes\\textures\\");
        textures.set_common_folder("data\\textures\\");
        for (const std::string& name : names)
            benchmark::DoNotOptimize(textures.load_texture("data\\effects\\textures", name, true, true, true));
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(names.size()));
}
BENCHMARK(BM_Load300TexturesFromThreeFolders)->Unit(benchmark::kMillisecond);

}  // namespace
