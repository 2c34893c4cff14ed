// Ten forts of three turrets each among 16 enemy cars driving circles, for 60 s
// of game time at 1/64 s frames, with real bullets in the pool and the message
// router. Reported: the forts' update time per frame, the enemy searches and
// line-of-fire casts per second, and the heap allocations of the forts' updates
// after the first 5 s.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

#include "Source/InGame/Object/weapons/Fort.h"
#include "Source/Landscape/WorldObjects.h"
#include "bench/allocation_counter.h"
#include "tests/fakes/Car/FakeCarController.h"
#include "tests/forts/fort_world.h"
#include "tests/support/memory_data_store.h"

namespace {

using fort_test::Part;

constexpr float kFrame = 1.0f / 64.0f;
constexpr int kWarmUpFrames = 5 * 64;
constexpr int kFrames = 60 * 64;
constexpr int kForts = 10;
constexpr int kCars = 16;

using Clock = std::chrono::steady_clock;

void BM_FortsAmongMovingCars(benchmark::State& state)
{
    for (auto _ : state) {
        fort_test::FortWorld w;
        // Harmless bullets: the cars are never destroyed while the run lasts.
        qrn::Archive archive = corvane_test::fixed_archive(
            "game_projectiles.xml",
            "<w><projectile name=\"mg\"><on_fire><vorka_bullet speed=\"40000\" damage=\"0\"/></on_fire></projectile>"
            "</w>");
        w.field.projectiles.load(archive, false);
        // Every tracer's trail is made with its bullet; off, as in the weapon pool's benchmark.
        w.field.context.motiontrail = false;
        w.turret("fort_gun", fort_test::turret_properties(90.0f, "mg"));
        w.part_model("wall");
        w.fort("fort3", {Part{"cannon_a", "fort_gun 50 8000", "0 0 50"}, Part{"cannon_b", "fort_gun 50 8000", "300 0 50"},
                         Part{"cannon_c", "fort_gun 50 8000", "0 300 50"}, Part{"hitbox_a", "wall 30", "-500 0 0"}});
        w.index();
        std::vector<std::unique_ptr<Fort>> forts;
        for (int i = 0; i < kForts; ++i) {
            qrn::Matrix place;
            place.set_translation({4000.0f * static_cast<float>(i % 5), 0.0f, 6000.0f * static_cast<float>(i / 5)});
            forts.push_back(w.load("fort3", place, w.clan("Military Clan")));
        }

        std::vector<std::unique_ptr<FakeDriver>> cars;
        auto& objects = w.field.objects();
        objects.quiet_ray_casts = true;
        objects.quiet_searches = true;
        for (int i = 0; i < kCars; ++i) {
            cars.push_back(std::make_unique<FakeDriver>(&w.field.world, 1000.0f));
            objects.cone_enemies.push_back(cars.back()->handle());
        }
        // Every line-of-fire cast reaches the body of the first candidate.
        RigidObject3D body;
        objects.kinds[&body] = 2;
        objects.owners[&body] = objects.cone_enemies[0];
        w.field.script_object_hit(&body, {}, {-1.0f, 0.0f, 0.0f}, 0.5f, 0.0f);

        Clock::duration fort_time{};
        long searches_before = 0, sight_casts = 0, fort_allocations = 0;
        for (int frame = 1; frame <= kFrames; ++frame) {
            const float now = static_cast<float>(frame) * kFrame;
            w.set_time(now);
            if (frame == kWarmUpFrames) {
                fort_allocations = 0;
                searches_before = objects.cone_searches;
                sight_casts = 0;
            }
            for (int i = 0; i < kCars; ++i) {
                const float angle = 0.2f * now + static_cast<float>(i);
                fake_driver::state(*cars[static_cast<std::size_t>(i)]).position = {
                    8000.0f + 9000.0f * std::cos(angle), 50.0f, 3000.0f + 6000.0f * std::sin(angle)};
            }
            // Each second another car leads the searches' answers.
            if (frame % 64 == 0) {
                std::rotate(objects.cone_enemies.begin(), objects.cone_enemies.begin() + 1, objects.cone_enemies.end());
                objects.owners[&body] = objects.cone_enemies[0];
            }
            // The bullets cast too: only the casts made during the forts' update are theirs.
            const long casts = objects.ray_casts;
            const long allocations = corvane_bench::allocations.load();
            const auto t0 = Clock::now();
            for (auto& fort : forts) fort->update();
            fort_time += Clock::now() - t0;
            sight_casts += objects.ray_casts - casts;
            fort_allocations += corvane_bench::allocations.load() - allocations;
            w.field.pool.update();
            w.field.router.flush();
        }
        const double seconds = static_cast<double>(kFrames - kWarmUpFrames) * static_cast<double>(kFrame);
        state.counters["forts_us_per_frame"] = std::chrono::duration<double, std::micro>(fort_time).count() / kFrames;
        state.counters["searches_per_s"] = static_cast<double>(objects.cone_searches - searches_before) / seconds;
        state.counters["casts_per_s"] = static_cast<double>(sight_casts) / seconds;
        // The forts' own (the recording fakes of the bullets' effects allocate as they log).
        state.counters["fort_allocations_after_5s"] = static_cast<double>(fort_allocations);
        objects.kinds.erase(&body);
        objects.owners.erase(&body);
        objects.ray_object = nullptr;
        objects.ray_fraction = -1.0f;
    }
}
BENCHMARK(BM_FortsAmongMovingCars)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
