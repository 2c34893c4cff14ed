// The HUD's frame: HUD::update (the script's "update" reading five scene
// members, the radar's layout) and HUD::render (a 20-model scene, four script
// list boxes, the console and a radar of 16 blips) on a device that only
// counts draws. Reports the allocations per frame (goal: none once the first
// frame has sized the kept lists).

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "Source/InGame/Interface/RadarObjects.h"
#include "Source/Shell/script_list_box.h"
#include "bench/allocation_counter.h"
#include "engine/script/script_context.h"
#include "tests/hud/hud_support.h"

namespace {

// Counts the draws and keeps the viewport without recording anything.
class CountingDevice final : public qrn::testing::RecordingDevice {
public:
    void draw(qrn::RenderItem*) override { ++count; }
    void draw_indexed(qrn::RenderItem*) override { ++count; }
    void set_viewport(float x, float y, float width, float height) override
    {
        viewport[0] = x;
        viewport[1] = y;
        viewport[2] = width;
        viewport[3] = height;
    }
    void get_viewport(float* x, float* y, float* width, float* height) override
    {
        *x = viewport[0];
        *y = viewport[1];
        *width = viewport[2];
        *height = viewport[3];
    }
    std::uint64_t count = 0;
    float viewport[4] = {0.0f, 0.0f, 1.0f, 1.0f};
};

std::string twenty_models()
{
    std::string scene = hud_test::kCamera + hud_test::kPaint;
    for (int i = 0; i < 20; ++i)
        scene += "<model name=\"m" + std::to_string(i) +
                 "\" materials=\"paint\" primitive=\"quad\" size=\"0.2 0.2\" "
                 "position=\"" +
                 std::to_string(i % 5 - 2) + " " + std::to_string(i / 5 - 2) + " 0\"/>\n";
    return hud_test::scene_of(scene);
}

// Argument 1: "update" reads five members of scene nodes and five of the HUD
// (each read makes a script value); 0: an empty "update", so the count is the
// HUD's own.
const char* const kQuietScript = "update() { }\n";
const char* const kScript = R"qsf(
import HUD;
import m0;
import m1;
import m2;
import m3;
import m4;
declare seen;
update() {
  seen := m0.position();
  seen := m1.position();
  seen := m2.position();
  seen := m3.position();
  seen := m4.position();
  seen := HUD.car_speed();
  seen := HUD.car_relative_life();
  seen := HUD.has_weapon(0);
  seen := HUD.ammo("bullets");
  seen := HUD.last_victim_name();
}
)qsf";

void BM_HudFrame(benchmark::State& state)
{
    hud_test::HudFixture fixture;
    CountingDevice device;
    fixture.context->render_device = &device;
    fixture.write_hud(twenty_models(), state.range(0) != 0 ? kScript : kQuietScript);
    HUD hud(nullptr, &fixture.world);
    hud.load(device);
    HUD::State& s = hud_test::HudFixture::state(hud);

    for (int i = 0; i < 4; ++i) {
        const std::string name = "box" + std::to_string(i);
        auto box = std::make_unique<ScriptListBox>(name, 4, 2);
        const qrn::ScopeHandle members = qrn::make_handle<qrn::ScriptContext>(qrn::ScopeHandle());
        box->declare_members(*box, members);
        s.list_boxes.emplace(name, box->create_value(members));
        box.release();  // the HUD deletes the boxes of its table
    }
    std::vector<std::unique_ptr<BlipRadarObject>> blips;
    for (int i = 0; i < 16; ++i) {
        blips.push_back(std::make_unique<BlipRadarObject>());
        const void* key = blips.back().get();
        s.radar.add_entry(key);
        s.radar.attach(key, blips.back().get());
        s.radar.set_entry_position(key, {static_cast<float>(i * 300 - 2400), 0.0f, -1000.0f});
    }

    long frames = 0;
    long allocations = 0;
    for (auto _ : state) {
        const long before = corvane_bench::allocations.load(std::memory_order_relaxed);
        hud.update();
        hud.render(device);
        if (frames++ > 0) allocations += corvane_bench::allocations.load(std::memory_order_relaxed) - before;
    }
    state.counters["allocations_per_frame"] =
        frames > 1 ? static_cast<double>(allocations) / static_cast<double>(frames - 1) : 0.0;
    state.counters["draws_per_frame"] = static_cast<double>(device.count) / static_cast<double>(frames);
    for (const auto& blip : blips) s.radar.remove_entry(blip.get());
    fixture.context->render_device = nullptr;
}
BENCHMARK(BM_HudFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
