// The radar's frame: Radar::draw (the layout of every object) and render (the
// draws handed to the device) with 64 entries of five objects each, while the
// camera and the radar's viewpoint move. Reports the allocations per frame
// (goal: none once the first frame has sized the kept lists).

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Source/InGame/Interface/Radar.h"
#include "Source/InGame/Interface/RadarObjects.h"
#include "Source/Shell/clock.h"
#include "bench/allocation_counter.h"
#include "engine/render/render_item.h"
#include "engine/scene/camera.h"
#include "engine/scene/engine_context.h"
#include "engine/scene/rendering_environment.h"
#include "tests/render/recording_device.h"
#include "tests/shell_text/text_support.h"

namespace {

// Counts the draws without keeping them.
class CountingDevice : public qrn::testing::RecordingDevice {
public:
    void draw(qrn::RenderItem*) override { ++count; }
    void draw_indexed(qrn::RenderItem*) override { ++count; }
    std::uint64_t count = 0;
};

// One tracked car: the five objects a driver owns.
struct Tracked {
    BlipRadarObject blip;
    ArrowRadarObject arrow;
    DistanceMesureRadarObject distance;
    InfoTextRadarObject info;
    HealthBarRadarObject bar;
};

void BM_RadarFrame(benchmark::State& state)
{
    qrn::EngineContext engine("");
    Clock interface_clock(Clock::Role::interface);
    qrn::RenderingEnvironment environment;
    qrn::Camera camera;
    camera.far_distance = 100000.0f;
    environment.camera = &camera;
    text_test::FixedFont font;
    radar_object_defaults().font = &font;

    Radar radar;
    std::vector<std::unique_ptr<Tracked>> cars;
    for (int i = 0; i < 64; ++i) {
        auto car = std::make_unique<Tracked>();
        car->info.set_text("Driver " + std::to_string(i));
        car->bar.set_health(static_cast<float>(i % 10) / 10.0f);
        radar.add_entry(car.get());
        for (RadarObject* object :
             std::initializer_list<RadarObject*>{&car->blip, &car->arrow, &car->distance, &car->info, &car->bar})
            radar.attach(car.get(), object);
        // A ring from close by to well beyond the range.
        const float angle = static_cast<float>(i) * 0.37f;
        const float distance = 500.0f + static_cast<float>(i) * 700.0f;
        radar.set_entry_position(car.get(), {distance * std::cos(angle), 0.0f, distance * std::sin(angle)});
        cars.push_back(std::move(car));
    }

    CountingDevice device;
    float t = 0.0f;
    auto frame = [&] {
        t += 1.0f / 64.0f;
        interface_clock.update();
        const qrn::Vector3 heading{std::cos(t), 0.0f, std::sin(t)};
        camera.set_position({heading.x * 3000.0f, 100.0f, heading.z * 3000.0f});
        camera.update_transforms();
        radar.set_view_direction(heading);
        radar.set_view_position({heading.x * 3000.0f, 100.0f, heading.z * 3000.0f});
        radar.draw();
        radar.render(device);
    };
    for (int i = 0; i < 64; ++i) frame();  // sizes the kept lists and the texts

    const long before = corvane_bench::allocations.load();
    std::int64_t frames = 0;
    for (auto _ : state) {
        frame();
        ++frames;
    }
    state.counters["allocations_per_frame"] =
        static_cast<double>(corvane_bench::allocations.load() - before) / static_cast<double>(frames);
    state.counters["draws_per_frame"] = static_cast<double>(device.count) / static_cast<double>(frames + 64);
    for (const auto& car : cars) radar.remove_entry(car.get());
    radar_object_defaults() = RadarObjectDefaults{};
}
BENCHMARK(BM_RadarFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
