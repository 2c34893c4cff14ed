// The whole 64 Hz tick of a match of 2 to 32 cars through GameLoop::step on the
// built map "sandpit", played in-process as the sandpit tests play it
// (tests/sandpit_play): the real map start, terrain, object manager with the
// map's world objects and forts, navigation data, teams, cars, weapons,
// projectiles, effects, camera and radar, and the computer drivers made by
// group spawning (threat scans, strategy and steering). The player's squad
// (the player's car, whose keys stay up, and its two wingmen) and raider squads
// filling the rest (see sandpit_mission). Every car's health is raised so that
// all cars stay for the whole run. The sound back end, the input devices and
// the render device are the recording fakes, headless and CPU only; no frame
// is drawn. After 20 s of warm-up, in which the pools of effects and weapons
// grow to nearly their working size, it runs 60 s of game time and reports the
// microseconds and heap allocations per tick (goal: 32 cars within 0.5 ms, and
// none), the most frequent call sites of those allocations with their callers
// (on standard error), the debug lines the game wrote meanwhile and how far
// each computer driver drove.

#include <benchmark/benchmark.h>
#include <cxxabi.h>
#include <execinfo.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "Source/InGame/Core/CarController.h"
#include "Source/InGame/Core/ClassIds.h"
#include "Source/InGame/Object/Car/Car.h"
#include "Source/Shell/script_database.h"
#include "bench/allocation_counter.h"
#include "platform/win32/debug_output.h"
#include "tests/fakes/Interface/FakeInterface.h"
#include "tests/sandpit_play/sandpit_play.h"

namespace {

namespace fs = std::filesystem;

using sandpit_play::kTicksPerSecond;
constexpr int kWarmUpSeconds = 20;

// Where the measured ticks allocate: the call stack of each allocation (its
// first frames) counted in a fixed table, so that recording allocates nothing.
class AllocationSites {
public:
    static constexpr int kFrames = 16;
    struct Site {
        std::array<void*, kFrames> frames{};
        int depth = 0;
        long count = 0;
    };

    void start()
    {
        void* warm[2];
        backtrace(warm, 2);  // loads the unwinder before recording starts
        instance_ = this;
        corvane_bench::allocation_observer = [] { instance_->record(); };
    }
    void stop() { corvane_bench::allocation_observer = nullptr; }

    // The allocating function of each of the most frequent sites (the first
    // frame outside operator new and the standard library) and its next two
    // callers, most frequent first.
    std::string top(int how_many) const
    {
        std::array<const Site*, kSites> order{};
        int n = 0;
        for (const Site& site : sites_)
            if (site.count > 0) order[static_cast<std::size_t>(n++)] = &site;
        std::sort(order.begin(), order.begin() + n, [](const Site* a, const Site* b) { return a->count > b->count; });
        std::string text;
        for (int i = 0; i < std::min(n, how_many); ++i) {
            const Site& site = *order[static_cast<std::size_t>(i)];
            text += "  " + std::to_string(site.count) + " x " + caller(site) + "\n";
        }
        return text;
    }

private:
    static constexpr int kSites = 256;

    void record()
    {
        if (busy_) return;
        busy_ = true;
        void* frames[kFrames + 2];
        const int depth = backtrace(frames, kFrames + 2) - 2;  // without record and the observer's call
        for (Site& site : sites_) {
            if (site.count == 0) {
                std::copy(frames + 2, frames + 2 + std::max(depth, 0), site.frames.begin());
                site.depth = std::max(depth, 0);
            }
            if (site.depth == std::max(depth, 0) && std::equal(frames + 2, frames + 2 + site.depth, site.frames.begin())) {
                ++site.count;
                break;
            }
        }
        busy_ = false;
    }

    static std::string caller(const Site& site)
    {
        char** names = backtrace_symbols(site.frames.data(), site.depth);
        std::string found;
        int callers = 0;
        for (int f = 0; names != nullptr && f < site.depth && callers < 3; ++f) {
            std::string name = names[f];
            const std::size_t open = name.find('('), plus = name.find('+', open);
            if (open == std::string::npos || plus == std::string::npos || plus == open + 1) continue;
            const std::string mangled = name.substr(open + 1, plus - open - 1);
            int status = 0;
            char* plain = abi::__cxa_demangle(mangled.c_str(), nullptr, nullptr, &status);
            const std::string readable = status == 0 && plain != nullptr ? plain : mangled;
            std::free(plain);
            if (readable.starts_with("operator new") || readable.starts_with("std::") ||
                readable.starts_with("__gnu_cxx") || readable.starts_with("corvane_bench") ||
                readable.find("AllocationSites") != std::string::npos)
                continue;
            found += (callers++ == 0 ? "" : " < ") + readable.substr(0, 120);
        }
        std::free(names);
        return found.empty() ? "?" : found;
    }

    static inline AllocationSites* instance_ = nullptr;
    static inline thread_local bool busy_ = false;
    std::array<Site, kSites> sites_{};
};

// The benchmark's mission for a match of `cars` cars: beside the player's
// squad of three (fewer wingmen below three cars, see below), raider squads (clan bikers,
// enemies of the player's hitech squad) of up to seven filling the rest, one
// squad at each of the map's five spawn places, their orders taken in turn:
// follow path a, patrol it, guard the spawn place, attack the player's squad.
std::string sandpit_mission(int cars)
{
    constexpr const char* kSpawns[] = {"SPAWN_RAIDERS", "SPAWN_TEAM1", "SPAWN_TEAM0", "SPAWN_FFA1", "SPAWN_FFA2"};
    constexpr const char* kOrders[] = {"\"follow_wp\", \"a\"", "\"patrol_wp\", \"a\"", "\"guard\"",
                                       "\"attack\", \"5a\"", "\"follow_wp\", \"a\""};
    std::string text = "import Playfield, ScriptDatabase;\n\ninit() {\n";
    int raiders = std::max(cars - 3, 0);
    const int squads = (raiders + 6) / 7;
    for (int squad = 0; squad < squads; ++squad) {
        const int size = (raiders + (squads - squad) - 1) / (squads - squad);
        raiders -= size;
        for (int slot = 1; slot <= 7; ++slot)
            text += "\tScriptDatabase.set_value(\"raider_squad\", \"slot" + std::to_string(slot) + "\", \"" +
                    (slot <= size ? "raider" : "none") + "\");\n";
        text += "\tPlayfield.order_group(Playfield.spawn_group(\"raider_squad\", \"" + std::string(kSpawns[squad]) +
                "\"), " + kOrders[squad] + ");\n";
    }
    text += "}\n\nkilled(victim, killer, victim_kind, killer_kind) {\n\treturn 5;\n}\n";
    return text;
}

// Below three cars the player's squad loses wingmen: it is spawned by the map
// start before the mission runs, so its profile in the copied data is changed.
void drop_wingmen(const fs::path& folder, int cars)
{
    ScriptDatabase store((folder / "data/profiles/").string());
    store.set_profile("InGame");
    if (!store.load(false)) throw std::runtime_error("the copied InGame profile did not load");
    for (int slot = std::max(cars, 1) + 1; slot <= 3; ++slot)
        store.setValue("player_squad_a", "slot" + std::to_string(slot), std::string("none"));
    store.save();
}

void BM_SandpitMatchTick(benchmark::State& state)
{
    const int cars = static_cast<int>(state.range(0));
    sandpit_play::SandpitPlay play(sandpit_mission(cars), [cars](const fs::path& folder) {
        if (cars < 3) drop_wingmen(folder, cars);
    });
    // Counted, not kept: keeping the text would allocate in the measured ticks.
    long debug_lines = 0;
    win32::testing::set_debug_output_sink([&](std::string_view) { ++debug_lines; });
    for (CarController* driver : play.playfield().cars()) {
        driver->max_health = 1.0e9f;
        driver->health = 1.0e9f;
    }
    // The fake HUD's call log is not the game's work.
    if (HUD* hud = play.playfield().hud()) fake_interface::state(*hud).log.recording = false;
    play.play(kWarmUpSeconds);

    // The computer drivers' cars, sampled once a game second: how far they
    // drove shows that their orders keep them busy.
    std::vector<const Car*> ai_cars;
    for (CarController* driver : play.playfield().cars())
        if (driver->is_a(class_id::AIController) && driver->car() != nullptr) ai_cars.push_back(driver->car());
    std::vector<qrn::Vector3> last(ai_cars.size());
    double travelled = 0.0;
    auto sample = [&] {
        for (std::size_t i = 0; i < ai_cars.size(); ++i) {
            const qrn::Vector3 p = ai_cars[i]->position();
            const float dx = p.x - last[i].x, dz = p.z - last[i].z;
            travelled += std::sqrt(dx * dx + dz * dz);
            last[i] = p;
        }
    };
    sample();
    travelled = 0.0;
    int ticks_since_sample = 0;
    const long lines_before = debug_lines;
    const long before = corvane_bench::allocations.load();
    AllocationSites sites;
    sites.start();
    for (auto _ : state) {
        play.tick();
        if (++ticks_since_sample == kTicksPerSecond) {
            sample();
            ticks_since_sample = 0;
        }
    }
    sites.stop();
    // Counted before the report of the sites, which allocates its texts.
    const long allocated = corvane_bench::allocations.load() - before;
    const auto ticks = static_cast<double>(state.iterations());
    const std::string top = sites.top(3);
    if (!top.empty()) std::fprintf(stderr, "%d cars: top allocation sites\n%s", cars, top.c_str());
    state.counters["allocations_per_tick"] = static_cast<double>(allocated) / ticks;
    state.counters["debug_lines_per_tick"] = static_cast<double>(debug_lines - lines_before) / ticks;
    state.counters["ai_distance_per_car"] = travelled / static_cast<double>(std::max<std::size_t>(ai_cars.size(), 1));
    state.counters["cars"] = static_cast<double>(play.playfield().cars().size());
    state.counters["game_seconds"] = static_cast<double>(play.world().game_time());
    state.counters["message_boxes"] = static_cast<double>(play.boxes.size());
}
// 60 s of game time at 64 ticks a second, for 2 to 32 cars.
BENCHMARK(BM_SandpitMatchTick)
    ->ArgName("cars")
    ->Arg(2)
    ->Arg(4)
    ->Arg(8)
    ->Arg(16)
    ->Arg(32)
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(60 * kTicksPerSecond);

}  // namespace
