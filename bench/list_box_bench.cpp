#include <benchmark/benchmark.h>

#include <string>

#include "Source/Shell/script_list_box.h"
#include "bench/allocation_counter.h"
#include "engine/scene/engine_context.h"
#include "tests/render/recording_device.h"
#include "tests/shell_text/text_support.h"

namespace {

// The lobby's player list: 20 row slots, 4 columns, sorted and multiline,
// here with 200 lines of which some wrap.
struct PlayerList {
    PlayerList()
    {
        box.setFont(&font);
        box.setTextSize(0.03f);
        box.setSorted(true);
        box.setMultiline(true);
        box.setColumnFiller("  ");
        box.setColumnWidths({0.3f, 0.1f, 0.1f, -1.0f});
        for (int i = 0; i < 200; ++i) {
            const std::string name = i % 7 == 0 ? "player with a long name " + std::to_string(i) : "player" + std::to_string(i);
            box.addLine({name, std::to_string(i * 37 % 100), std::to_string(i % 4), "team " + std::to_string(i % 5)},
                        std::uint32_t(i), i * 7919 % 50);
        }
        box.setSelected(3, true);
        box.render(device);  // the first layout
    }
    qrn::EngineContext context{""};
    text_test::FixedFont font;
    ScriptListBox box{"PlayerList", 20, 4};
    qrn::testing::RecordingDevice device;
};

// A frame without changes: the box only draws what the last layout left.
void BM_ListBoxFrame(benchmark::State& state)
{
    PlayerList list;
    const long before = corvane_bench::allocations.load();
    for (auto _ : state) {
        list.device.batches.clear();
        list.device.draws.clear();
        list.device.indexed_draws.clear();
        list.box.render(list.device);
        benchmark::DoNotOptimize(list.device.batches.data());
    }
    state.counters["allocations/frame"] =
        double(corvane_bench::allocations.load() - before) / double(std::max<std::int64_t>(state.iterations(), 1));
}
BENCHMARK(BM_ListBoxFrame)->Unit(benchmark::kMicrosecond);

// A frame after a change: sort, refresh, automatic widths, fitting and drawing.
void BM_ListBoxLayoutAndFrame(benchmark::State& state)
{
    PlayerList list;
    std::int32_t value = 0;
    for (auto _ : state) {
        list.box.setLineValue(int(value % 200), value % 50);
        ++value;
        list.device.batches.clear();
        list.device.draws.clear();
        list.device.indexed_draws.clear();
        list.box.render(list.device);
        benchmark::DoNotOptimize(list.device.batches.data());
    }
}
BENCHMARK(BM_ListBoxLayoutAndFrame)->Unit(benchmark::kMicrosecond);

// Adding the n-th line to a multiline box of 6 row slots that keeps every line
// (no cap), then bringing it to its end, as the lobby does with each chat line;
// every third line wraps onto a second sub-row. Before each timed addition the
// line added last is taken away again (outside the timing), so the box holds
// n - 1 lines laid out at its end.
void BM_ListBoxAddLineAndScrollToEnd(benchmark::State& state)
{
    qrn::EngineContext context{""};
    text_test::FixedFont font;
    ScriptListBox box{"MessageList", 6, 1};
    box.setFont(&font);
    box.setTextSize(0.03f);
    box.setSize(1.0f, 0.18f);
    box.setMultiline(true);
    box.setColumnFiller("  ");
    const auto text = [](std::int64_t i) {
        return "PLAYER" + std::to_string(i % 7) + ": LINE " + std::to_string(10000 + i % 10000) +
               (i % 3 == 0 ? " AND SOME MORE WORDS THAT WRAP" : "");
    };
    const std::int64_t n = state.range(0);
    for (std::int64_t i = 0; i + 1 < n; ++i) box.addLine({text(i)}, 0, 0);
    box.scrollToEnd();
    std::int64_t next = n;
    for (auto _ : state) {
        box.addLine({text(next++)}, 0, 0);
        box.scrollToEnd();
        state.PauseTiming();
        box.removeLine(box.lineCount() - 1);
        box.scrollToEnd();
        state.ResumeTiming();
    }
    state.counters["lines"] = double(box.lineCount() + 1);
}
BENCHMARK(BM_ListBoxAddLineAndScrollToEnd)->Arg(10)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace
