// Bullets and rockets flying in the weapon pool (update and render), and
// cartridge cases ejected near the camera at 20 shots a second.

#include <benchmark/benchmark.h>

#include <memory>

#include "Source/InGame/Core/ClassIds.h"
#include "Source/InGame/Object/weapons/Bullet.h"
#include "Source/InGame/Object/weapons/Jacket.h"
#include "Source/InGame/Object/weapons/Rocket.h"
#include "bench/allocation_counter.h"
#include "engine/scene/renderable_object3d.h"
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

// The draws: every tracer and rocket places and draws the shared model, and
// each rocket's trail takes a point per drawn frame. With the clock standing
// still no point expires, so the trails only grow: their storage doubles now
// and then, and the count per frame falls towards 0 the longer this runs.
void BM_Pool500BulletsAndRocketsRender(benchmark::State& state)
{
    BenchField field;
    field.fill_with_shots();
    field.pool.render(field.device);  // warm-up
    const long before = corvane_bench::allocations.load();
    for (auto _ : state) {
        field.pool.update();
        field.pool.render(field.device);
        field.device.draws.clear();
        field.device.indexed_draws.clear();
        field.device.batches.clear();
    }
    state.counters["allocations_per_frame"] = static_cast<double>(corvane_bench::allocations.load() - before) /
                                              static_cast<double>(state.iterations());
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
