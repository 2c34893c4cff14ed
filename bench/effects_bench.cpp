// The effect manager under an effect storm: 2000 halo starts a second over 8
// images and 4 blend modes for 10 s of game time at 64 frames a second (draw
// calls, billboard appends and allocations per frame after a warm-up), and
// reading a definition file of 200 effects with 50 linked files.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

#include "Source/InGame/Core/EffectTransform.h"
#include "Source/InGame/Object/effects/EffectManager.h"
#include "bench/allocation_counter.h"
#include "tests/effects/effect_scene.h"
#include "tests/support/memory_data_store.h"
#include "tests/support/temp_folder.h"

namespace {

constexpr const char* kBlends[] = {"normal", "premultiplied", "add", "add_no_alpha"};
constexpr int kImages = 8;
constexpr float kFrame = 1.0f / 64.0f;
constexpr float kStartsPerSecond = 2000.0f;

// The scene of the effect tests, with the storm's images.
struct StormWorld : effect_test::EffectScene {
    StormWorld()
    {
        for (int i = 0; i < kImages; ++i) fake_effects::state(textures).available.push_back("image" + std::to_string(i));
    }
};

// One halo effect per image and blend mode, each fading and growing over half a second.
std::string storm_definitions()
{
    std::string file = "<effects>";
    for (int image = 0; image < kImages; ++image) {
        for (const char* blend : kBlends) {
            file += "<effect name=\"halo" + std::to_string(image) + blend + "\"><halo image=\"image" +
                    std::to_string(image) + "\" blend=\"" + blend +
                    "\" time=\"0.5\"><halo_keyframe time=\"0\" opacity=\"1\" size=\"10\" position=\"(0,0,0)\"/>"
                    "<halo_keyframe time=\"1\" opacity=\"0\" size=\"40\" position=\"(0,20,0)\"/></halo></effect>";
        }
    }
    return file + "</effects>";
}

void BM_HaloStorm(benchmark::State& state)
{
    StormWorld storm;
    EffectManager manager(&storm.world);
    qrn::Archive archive = corvane_test::fixed_archive("game_effects.xml", storm_definitions());
    manager.load(archive, false);
    const auto& groups = effect_test::EffectScene::state(manager).groups;
    // The storm's effects hold every free id from the first one on.
    const int first = EffectManager::kFixedEffects;
    const int kinds = kImages * 4;
    EffectTransform at{{0, 0, 0}, {}, {0, 1, 0}};
    storm.device.batches.reserve(256);
    storm.device.indexed_draws.reserve(256);

    float time = 0.0f;
    float owed = 0.0f;
    int next = 0;
    auto frame = [&] {
        time += kFrame;
        storm.set_time(time);
        for (owed += kStartsPerSecond * kFrame; owed >= 1.0f; owed -= 1.0f) {
            at.position.x = static_cast<float>(next % 100);
            manager.spawn_effect(first + next++ % kinds, &at, 0.0f);
        }
        storm.device.batches.clear();
        storm.device.indexed_draws.clear();
        manager.update();
        manager.render(storm.device);
    };
    // Warm-up: two seconds, four times the halos' life, reach the peak.
    for (int i = 0; i < 128; ++i) frame();

    long frames = 0, draws = 0, appends = 0, pairs = 0, allocations = 0;
    for (auto _ : state) {
        const long before = corvane_bench::allocations.load();
        for (int i = 0; i < 640; ++i) {
            frame();
            ++frames;
            draws += static_cast<long>(storm.device.batches.size());
            for (const auto& [key, group] : groups) {
                appends += static_cast<long>(group->billboards.size());
                pairs += group->billboards.empty() ? 0 : 1;
            }
        }
        allocations += corvane_bench::allocations.load() - before;
    }
    const auto per_frame = [&](long total) { return static_cast<double>(total) / static_cast<double>(frames); };
    state.counters["draws_per_frame"] = per_frame(draws);
    state.counters["pairs_in_use"] = per_frame(pairs);
    state.counters["appends_per_frame"] = per_frame(appends);
    state.counters["allocations_per_frame"] = per_frame(allocations);
}
BENCHMARK(BM_HaloStorm)->Unit(benchmark::kMillisecond);

void BM_LoadDefinitions(benchmark::State& state)
{
    constexpr int kEffects = 200;
    constexpr int kLinked = 50;
    corvane_test::TempFolder folder;
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(folder.path());
    std::string file = "<effects>";
    for (int i = 0; i < kEffects; ++i) {
        const std::string image = "image" + std::to_string(i % kImages);
        if (i < kLinked) {
            folder.write("data/effects/linked" + std::to_string(i) + ".xml",
                         "<effect_group><halo image=\"" + image + "\"><halo_keyframe time=\"0\" opacity=\"1\"/>"
                         "</halo><trail length=\"20\"/><chock_wave/></effect_group>");
            file += "<effect name=\"e" + std::to_string(i) + "\"><link file=\"linked" + std::to_string(i) +
                    ".xml\"/></effect>";
        } else {
            file += "<effect name=\"e" + std::to_string(i) + "\"><effect_randomizer><halo image=\"" + image +
                    "\" blend=\"normal\"><halo_keyframe time=\"0\" size=\"5\"/><halo_keyframe time=\"1\" size=\"9\"/>"
                    "</halo><empty_effect/></effect_randomizer></effect>";
        }
    }
    file += "</effects>";
    StormWorld world;
    for (auto _ : state) {
        EffectManager manager(&world.world);
        qrn::Archive archive = corvane_test::fixed_archive("game_effects.xml", file);
        manager.load(archive, false);
        benchmark::DoNotOptimize(manager.find_effect("e199"));
    }
    state.counters["files_per_load"] = kLinked + 1;
    std::filesystem::current_path(previous);
}
BENCHMARK(BM_LoadDefinitions)->Unit(benchmark::kMillisecond);

}  // namespace
