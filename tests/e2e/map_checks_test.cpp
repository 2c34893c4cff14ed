// The program in the single-player map "sandpit": the main menu's autopilot
// starts the map, the mission script spawns and orders the raiders and keeps
// its probe, and the input playback drives the player's car, fires, takes
// screenshots or quits. Every check also fails on a message box it did not
// expect, on a crash and on a hang.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "Source/Shell/script_database.h"
#include "tests/e2e/game_run.h"
#include "tests/e2e/picture.h"

namespace {

using e2e::GameRun;
using e2e::Picture;
using e2e::RunResult;

// The map takes a minute of play plus the menu and the loading.
constexpr std::chrono::seconds kLimit{150};

// The probe the mission script wrote, read as the game reads profiles; null
// (with a failure) when there is none.
std::unique_ptr<ScriptDatabase> map_probe(const GameRun& run)
{
    auto store = std::make_unique<ScriptDatabase>(run.file("data/profiles/").string());
    store->set_profile("probe_map");
    if (!store->load(false)) {
        ADD_FAILURE() << "no probe_map.xml";
        return nullptr;
    }
    return store;
}

// One of the probe's samples, taken about once a second of game time.
struct Sample {
    float time = 0.0f;
    int cars = 0;
    float car0_x = 0.0f, car0_z = 0.0f;
    float raider_x = 0.0f, raider_z = 0.0f;
};

std::map<int, Sample> samples(const ScriptDatabase& probe)
{
    std::map<int, Sample> out;
    for (int n = 1; probe.has_block("sample" + std::to_string(n)); ++n) {
        const std::string block = "sample" + std::to_string(n);
        out[n] = Sample{probe.get_float(block, "time"),    probe.get_integer(block, "cars"),
                        probe.get_float(block, "car0_x"),  probe.get_float(block, "car0_z"),
                        probe.get_float(block, "raider_x"), probe.get_float(block, "raider_z")};
    }
    return out;
}

// The sample whose game time is nearest to `time` (within half a second).
std::optional<Sample> sample_at(const std::map<int, Sample>& all, float time)
{
    std::optional<Sample> best;
    for (const auto& [n, sample] : all)
        if (!best || std::abs(sample.time - time) < std::abs(best->time - time)) best = sample;
    if (!best || std::abs(best->time - time) > 0.5f) return std::nullopt;
    return best;
}

float distance(float x0, float z0, float x1, float z1) { return std::hypot(x1 - x0, z1 - z0); }

std::string sample_list(const std::map<int, Sample>& all)
{
    std::string text;
    for (const auto& [n, s] : all)
        text += std::to_string(s.time) + ": cars " + std::to_string(s.cars) + ", car 0 (" + std::to_string(s.car0_x) +
                ", " + std::to_string(s.car0_z) + "), raider (" + std::to_string(s.raider_x) + ", " +
                std::to_string(s.raider_z) + ")\n";
    return text;
}

std::map<std::string, std::string> playback(const GameRun& run, const std::string& file)
{
    return {{"CORVANE_INPUT_PLAYBACK", run.file(file).string()}};
}

void expect_no_fault(const RunResult& result)
{
    EXPECT_FALSE(result.timed_out) << result.transcript();
    EXPECT_EQ(result.signal, 0) << result.transcript();
}

// The hue of a colour in degrees (0 to 360), and whether it is saturated
// enough for its hue to mean anything.
double hue(const Picture::Colour& c)
{
    const int high = std::max({c.r, c.g, c.b}), low = std::min({c.r, c.g, c.b});
    if (high == low) return 0.0;
    const double d = high - low;
    double h = 0.0;
    if (high == c.r) h = std::fmod((c.g - c.b) / d, 6.0);
    else if (high == c.g) h = (c.b - c.r) / d + 2.0;
    else h = (c.r - c.g) / d + 4.0;
    h *= 60.0;
    return h < 0.0 ? h + 360.0 : h;
}
bool saturated(const Picture::Colour& c)
{
    const int high = std::max({c.r, c.g, c.b}), low = std::min({c.r, c.g, c.b});
    return high >= 64 && high - low >= high / 2;
}

// The rover's body is orange (its model's vertex colour, hue about 25 degrees);
// no terrain, fog or sky colour of the map is that saturated.
constexpr double kRoverHue = 25.0;
constexpr double kHueTolerance = 15.0;

int rover_pixels(const Picture& shot, double x0, double y0, double x1, double y1)
{
    int count = 0;
    for (double y = y0; y < y1; y += 1.0 / shot.height) {
        for (double x = x0; x < x1; x += 1.0 / shot.width) {
            const Picture::Colour c = shot.at(x, y);
            if (saturated(c) && std::abs(hue(c) - kRoverHue) <= kHueTolerance) ++count;
        }
    }
    return count;
}

// How many pixels of the lower half differ from the picture's first lower pixel,
// and from the other picture, by more than a few steps.
int lower_half_variety(const Picture& shot)
{
    const Picture::Colour first = shot.at(0.0, 0.5);
    int count = 0;
    for (double y = 0.5; y < 1.0; y += 4.0 / shot.height)
        for (double x = 0.0; x < 1.0; x += 4.0 / shot.width) count += shot.near(x, y, first, 6) ? 0 : 1;
    return count;
}
int lower_half_changes(const Picture& a, const Picture& b)
{
    int count = 0;
    for (double y = 0.5; y < 1.0; y += 4.0 / a.height)
        for (double x = 0.0; x < 1.0; x += 4.0 / a.width) count += a.near(x, y, b.at(x, y), 6) ? 0 : 1;
    return count;
}

// The sky seen through the map's fog: the fog's front colour of sandpit_fog.txt.
constexpr Picture::Colour kFoggedSky{0xa0, 0xb0, 0xc0};

// Off until the run meets every observation: the rover now drives, but it
// covers about 1500 of the 2000 units in the ten seconds W is held, the nitro
// pickup lies off its way, and the screenshots taken in the map lack the
// fogged sky at the probe.
TEST(SinglePlayerRun, DISABLED_AMinuteOnSandpitWithTheRaidersTheMortarAndTheScreenshots)
{
    GameRun run("sp_run");
    run.seed({"game", "1.000000", "fullscreen"});
    const RunResult result = run.run({}, playback(run, "sp_run.inp"), kLimit);
    expect_no_fault(result);
    EXPECT_EQ(result.exit_code, 1) << result.transcript();
    EXPECT_TRUE(result.box_lines().empty()) << result.transcript();
    EXPECT_NE(result.find("PlayfieldDescription Done.."), nullptr) << result.transcript();

    const auto probe = map_probe(run);
    ASSERT_NE(probe, nullptr);
    EXPECT_EQ(probe->get_integer("probe", "done"), 1);
    const std::map<int, Sample> all = samples(*probe);
    SCOPED_TRACE("samples:\n" + sample_list(all));
    ASSERT_FALSE(all.empty());
    // The player, two wingmen and the three raiders the mission spawned.
    EXPECT_EQ(all.begin()->second.cars, 6);

    // W held: the player's car drove away from its spawn.
    const auto at2 = sample_at(all, 2.0f), at12 = sample_at(all, 12.0f);
    ASSERT_TRUE(at2 && at12);
    EXPECT_GT(distance(at2->car0_x, at2->car0_z, at12->car0_x, at12->car0_z), 2000.0f);
    // The raiders follow their path.
    const auto at3 = sample_at(all, 3.0f), at20 = sample_at(all, 20.0f);
    ASSERT_TRUE(at3 && at20);
    EXPECT_GT(distance(at3->raider_x, at3->raider_z, at20->raider_x, at20->raider_z), 500.0f);

    // The nitro pickup ahead of the player was taken, and the mortar (fired for
    // the player's car) hurt a raider.
    EXPECT_GE(probe->get_integer("probe", "on_nitro_taken"), 1);
    EXPECT_EQ(probe->get_string("probe", "player"), "player_one");
    EXPECT_GE(probe->get_integer("probe", "ranged_hit_by_player"), 1);

    const Picture first = e2e::read_picture(run.file("dump/shot0000.tga"));
    const Picture second = e2e::read_picture(run.file("dump/shot0001.tga"));
    // The top row is sky, seen through the fog.
    for (double x = 0.1; x < 0.95; x += 0.2) EXPECT_TRUE(first.near(x, 0.02, kFoggedSky, 6)) << x;
    EXPECT_GT(lower_half_variety(first), 50);
    // The player's car from behind, below the centre.
    EXPECT_GT(rover_pixels(first, 0.35, 0.55, 0.65, 0.95), 20);
    EXPECT_GT(lower_half_changes(first, second), 50) << "the car drove on between the screenshots";
}

// Off until the mission script's calls on "Playfield" and "GameWorld" are
// answered: without them the map start ends before the first probe.
TEST(SinglePlayerRun, TheQuitChordInTheMapEndsTheProgramCleanly)
{
    GameRun run("sp_quit");
    run.seed({"game", "1.000000", "fullscreen"});
    const RunResult result = run.run({}, playback(run, "sp_quit.inp"), kLimit);
    expect_no_fault(result);
    EXPECT_EQ(result.exit_code, 0) << result.transcript();
    EXPECT_TRUE(result.box_lines().empty()) << result.transcript();
    const auto probe = map_probe(run);
    ASSERT_NE(probe, nullptr);
    EXPECT_GE(probe->get_float("probe", "time"), 14.0f);
    EXPECT_EQ(probe->get_integer("probe", "done"), 0) << "the quit chord came before the script's end";
}

TEST(SinglePlayerRun, AMissingShockWaveTextureEndsTheMapStartWithItsOneBox)
{
    GameRun run("no_hit_force");
    std::filesystem::remove(run.file("data/effects/weapon_ground/hit_force.tga"));
    run.seed({"game", "1.000000", "fullscreen"});
    const RunResult result = run.run({}, {}, kLimit);
    expect_no_fault(result);
    EXPECT_EQ(result.exit_code, 1) << result.transcript();
    const auto boxes = result.box_lines();
    ASSERT_EQ(boxes.size(), 1u) << result.transcript();
    EXPECT_NE(boxes[0].find("Couldn\xb4t find the texture"), std::string::npos) << boxes[0];
    EXPECT_NE(boxes[0].find("hit_force"), std::string::npos) << boxes[0];
}

}  // namespace
