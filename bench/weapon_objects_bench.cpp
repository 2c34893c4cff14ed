// Bullets and rockets flying in the weapon pool (update and render), and
// cartridge cases ejected near the camera at 20 shots a second.

#include <benchmark/benchmark.h>

#include <memory>

#include "Source/InGame/Core/ClassIds.h"
#include "Source/InGame/Object/weapons/Bullet.h"
#include "Source/InGame/Object/weapons/Jacket.h"
#include "Source/InGame/Object/weapons/Rocket.h"
#include "bench/allocation_counter.h"
#include "engine/scene/application_clock.h"
#include "engine/scene/renderable_object3d.h"
#include "tests/fakes/effects/FakeChockWave.h"
#include "tests/weapon_objects/weapon_field.h"

namespace {

// A shared model whose draw does nothing.
class SilentModel : public qrn::RenderableObject3D {
public:
    void render(qrn::RenderDevice&) override {}
};

constexpr float kFrame = 1.0f / 64.0f;

// The weapon tests' map with a terrain far below the shots, an object
// manager whose casts find nothing (and log nothing), models that draw
// nothing and the trail setting off.
struct BenchField : weapon_test::Field {
    BenchField()
    {
        objects().factories[class_id::LODObject3D] = [] { return new SilentModel; };
        objects().quiet_ray_casts = true;
        terrain().height = [](float, float) { return -1.0e6f; };
        context.motiontrail = false;
    }
    void set_time(float game_time) { Field::set_time(game_time, kFrame); }

    template <class Kind, class... Args>
    void start(Args&&... args)
    {
        Weapon* weapon = new (pool) Kind(std::forward<Args>(args)...);
        weapon->set_shooter(1);
        weapon->world = &world;
        weapon->init();
    }
    // 250 tracer bullets and 250 rockets, flying apart; the clock stands
    // still, so none of them expires.
    void fill_with_shots()
    {
        set_time(0.1f);
        for (int i = 0; i < 250; ++i) {
            const qrn::Vector3 direction = qrn::normalized_or_zero({static_cast<float>(i % 17) - 8.0f, 0.1f, 1.0f});
            start<Bullet>(qrn::Vector3(i * 10.0f, 0.0f, 0.0f), direction, true, "nothing", 1000.0f, 5.0f);
            start<Rocket>(qrn::Vector3(i * 10.0f, 50.0f, 0.0f), direction, kNoObject, 500.0f, 50.0f);
        }
    }
};

void BM_Pool500BulletsAndRocketsUpdate(benchmark::State& state)
{
    BenchField field;
    field.fill_with_shots();
    field.pool.update();  // warm-up
    const long casts_before = field.objects().ray_casts;
    const long before = corvane_bench::allocations.load();
    for (auto _ : state) field.pool.update();
    const double frames = static_cast<double>(state.iterations());
    state.counters["allocations_per_frame"] = static_cast<double>(corvane_bench::allocations.load() - before) / frames;
    state.counters["object_casts_per_frame"] = static_cast<double>(field.objects().ray_casts - casts_before) / frames;
}
BENCHMARK(BM_Pool500BulletsAndRocketsUpdate)->Unit(benchmark::kMicrosecond);

// Steady fire, drawn: the game clock and the application clock (the trails'
// time) move on 1/64 s a frame, and bullets (0.2 s) and rockets (25 s) are
// launched evenly over their lives, so about 250 of each fly at any time and
// as many end as start. Every tracer and rocket places and draws the shared
// model; tracers draw their trails (the setting on) and each rocket's trail
// keeps its last second of points. Measured after two seconds of fire.
void BM_Pool500BulletsAndRocketsRender(benchmark::State& state)
{
    constexpr int kEach = 250;
    constexpr float kBulletInterval = Bullet::kLifeTime / kEach;
    constexpr float kRocketInterval = Rocket::kLifeTime / kEach;
    BenchField field;
    field.context.motiontrail = true;
    qrn::ClockReading clock;
    qrn::ApplicationClock::install(&clock);
    float now = 0.0f;
    // The first shots are launched over the lives before the first frame.
    float next_bullet = kBulletInterval - Bullet::kLifeTime;
    float next_rocket = kRocketInterval - Rocket::kLifeTime;
    int shots = 0;
    const auto direction = [&shots] {
        ++shots;
        return qrn::normalized_or_zero({static_cast<float>(shots % 17) - 8.0f, 0.1f, 1.0f});
    };
    const auto frame = [&] {
        now += kFrame;
        clock = {now, kFrame};
        for (; next_bullet <= now; next_bullet += kBulletInterval) {
            field.set_time(next_bullet);
            field.start<Bullet>(qrn::Vector3((shots % 250) * 10.0f, 0.0f, 0.0f), direction(), true, "nothing", 1000.0f,
                                5.0f);
        }
        for (; next_rocket <= now; next_rocket += kRocketInterval) {
            field.set_time(next_rocket);
            field.start<Rocket>(qrn::Vector3((shots % 250) * 10.0f, 50.0f, 0.0f), direction(), kNoObject, 500.0f,
                                50.0f);
        }
        field.set_time(now);
        field.pool.update();
        field.pool.render(field.device);
        field.device.draws.clear();
        field.device.indexed_draws.clear();
        field.device.batches.clear();
        fake_effects::state(*field.pool.shock_wave()).log.clear();
    };
    // The recording device's lists have room for every frame's draws and the
    // fake rings' record is emptied every frame, so what is counted is the
    // pool's own.
    field.device.draws.reserve(4096);
    field.device.batches.reserve(4096);
    for (int i = 0; i < 128; ++i) frame();  // warm-up
    const int shots_before = shots;
    const long before = corvane_bench::allocations.load();
    for (auto _ : state) frame();
    const double frames = static_cast<double>(state.iterations());
    state.counters["allocations_per_frame"] = static_cast<double>(corvane_bench::allocations.load() - before) / frames;
    state.counters["shots_per_frame"] = static_cast<double>(shots - shots_before) / frames;
    state.counters["slots"] = static_cast<double>(field.pool.slot_count());
    qrn::ApplicationClock::install(nullptr);
}
BENCHMARK(BM_Pool500BulletsAndRocketsRender)->Unit(benchmark::kMicrosecond);

// A gun near the camera ejecting 20 cases a second for as long as the
// benchmark runs: each iteration is one 1/64 s frame (update and draw).
void BM_CaseEjection20PerSecond(benchmark::State& state)
{
    BenchField field;
    float now = 0.0f;
    float next_shot = 0.0f;
    // Cases land on flat ground at 0, bounce and come to rest.
    field.terrain().height = [](float, float) { return 0.0f; };
    for (auto _ : state) {
        now += kFrame;
        field.set_time(now);
        while (next_shot <= now) {
            next_shot += 0.05f;
            field.start<Jacket>("shell", qrn::Vector3(10.0f, 50.0f, 10.0f), qrn::Matrix(),
                                qrn::Vector3(1.0f, 1.0f, 0.0f), qrn::Vector3(0.1f, 0.2f, 0.3f), 300.0f);
        }
        field.pool.update();
        field.pool.render(field.device);
        field.device.draws.clear();
        field.device.indexed_draws.clear();
        field.device.batches.clear();
    }
    // At most 1.5 s of cases live at once: the pool's slots stop growing there.
    state.counters["cases_alive_peak"] = static_cast<double>(field.pool.slot_count());
}
BENCHMARK(BM_CaseEjection20PerSecond)->Unit(benchmark::kMicrosecond);

}  // namespace
