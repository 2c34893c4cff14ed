// The player's rover on sandpit driven as a player drives it, in real time:
// the main menu's autopilot starts the map, the input playback holds W from
// 2 s to 12 s (after Tab, or with nitro, in two of the runs) and takes a
// screenshot with the car still under way, and the mission script's probe
// samples where the player's car is once a game second.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <numbers>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "Source/Shell/script_database.h"
#include "tests/e2e/checks.h"
#include "tests/e2e/game_run.h"
#include "tests/e2e/picture.h"

namespace {

using e2e::GameRun;
using e2e::RunResult;

// The menu, the map's loading and 14 game seconds, on a slow software renderer.
constexpr std::chrono::seconds kDriveLimit{200};

// The span of playback time W is held, and the least the car must cover per
// game second while it is.
constexpr double kHoldFrom = 2.0, kHoldTo = 12.0;
constexpr double kLeastSpeed = 250.0;
constexpr double kMostOffHeading = 20.0;

struct DrivePosition {
    double time = 0.0, x = 0.0, z = 0.0;
};

// The spawn's facing on the ground (x, z) from the map's own description: a
// spawn node's x axis is the heading of the car placed there, turned about the
// scene's z (up) by the node's third rotation angle; the scene's y is the
// world's -z.
std::pair<double, double> spawn_facing()
{
    const std::string scene = std::string(CORVANE_FIXTURES_DIR) + "/../gamedata/data/maps/sandpit/sandpit.scene";
    std::ifstream in(scene);
    std::stringstream text;
    text << in.rdbuf();
    std::smatch match;
    const std::string all = text.str();
    const std::regex node("name=\"SPAWN_PLAYER\"[^>]*rotation=\"([-0-9.]+) ([-0-9.]+) ([-0-9.]+)\"");
    if (!std::regex_search(all, match, node)) {
        ADD_FAILURE() << "no rotated SPAWN_PLAYER in " << scene;
        return {0.0, 1.0};
    }
    EXPECT_EQ(std::stod(match[1]), 0.0);
    EXPECT_EQ(std::stod(match[2]), 0.0);
    const double angle = std::stod(match[3]) * std::numbers::pi / 180.0;
    return {std::cos(angle), -std::sin(angle)};
}

// The probe's samples of the player's car, in game time.
std::vector<DrivePosition> drive_samples(const GameRun& run)
{
    std::vector<DrivePosition> out;
    ScriptDatabase probe(run.file("data/profiles/").string());
    probe.set_profile("probe_map");
    if (!probe.load(false)) {
        ADD_FAILURE() << "no probe_map.xml";
        return out;
    }
    for (int n = 1; probe.has_block("sample" + std::to_string(n)); ++n) {
        const std::string block = "sample" + std::to_string(n);
        out.push_back({probe.get_float(block, "time"), probe.get_float(block, "car0_x"), probe.get_float(block, "car0_z")});
    }
    return out;
}

// Orange pixels of the rover's body (its vertex colour ff6a00, lit or shaded)
// in a part of the picture given in fractions of its size.
long drive_rover_pixels(const e2e::Picture& shot, double x0, double y0, double x1, double y1)
{
    return shot.count(x0, y0, x1, y1, [](const e2e::Picture::Colour& c) {
        const int high = std::max({c.r, c.g, c.b}), low = std::min({c.r, c.g, c.b});
        if (high < 64 || high != c.r || high - low < high * 3 / 4) return false;
        const double hue = 60.0 * (c.g - c.b) / double(high - low);
        return hue > 10.0 && hue < 40.0;
    });
}

struct DriveVariant {
    const char* name;
    const char* extra_keys;  // playback lines besides W and the screenshot
};

void expect_drive(const DriveVariant& variant)
{
    GameRun run("sp_drive_" + std::string(variant.name), "sp_drive");
    run.seed({"game", "1.000000", "fullscreen"});
    std::string playback = "# W (17) held from 2 s to 12 s; a screenshot when SysRq (183) is let go.\n";
    playback += variant.extra_keys;
    playback += "2.0 key_down 17\n11.2 key_down 183\n11.4 key_up 183\n12.0 key_up 17\n";
    run.write("drive.inp", playback);
    const RunResult result = run.run({}, {{"CORVANE_INPUT_PLAYBACK", run.file("drive.inp").string()}}, kDriveLimit);
    e2e::expect_clean_exit(result, 1, variant.name);

    // The game's time never runs ahead of the playback's (a busy machine only
    // makes it lag), so every sample from game time 2 on was taken with W
    // down; one that a lagging game took after W was let go can only lower
    // the speed found.
    std::vector<DrivePosition> held;
    for (const DrivePosition& p : drive_samples(run))
        if (p.time >= kHoldFrom && p.time <= kHoldTo) held.push_back(p);
    ASSERT_GE(held.size(), 5u) << variant.name << ": too few samples while W was held\n" << result.transcript();
    double covered = 0.0;
    for (std::size_t i = 1; i < held.size(); ++i)
        covered += std::hypot(held[i].x - held[i - 1].x, held[i].z - held[i - 1].z);
    const double span = held.back().time - held.front().time;
    const double dx = held.back().x - held.front().x, dz = held.back().z - held.front().z;
    const auto [fx, fz] = spawn_facing();
    const double off = std::acos(std::clamp((dx * fx + dz * fz) / std::max(std::hypot(dx, dz), 1e-6), -1.0, 1.0)) *
                       180.0 / std::numbers::pi;
    char seen[200];
    std::snprintf(seen, sizeof seen,
                  "%s: W held over game time %.2f to %.2f s (%zu samples, %.2f s): %.0f units, %.0f a game second, "
                  "%.1f degrees off the spawn's facing",
                  variant.name, held.front().time, held.back().time, held.size(), span, covered, covered / span, off);
    std::printf("%s\n", seen);
    EXPECT_GE(covered / span, kLeastSpeed) << seen;
    EXPECT_LE(off, kMostOffHeading) << seen;

    // The chase camera kept the car in view: the rover below the centre.
    const e2e::Picture shot = e2e::read_picture(run.file("dump/shot0000.tga"));
    EXPECT_GT(drive_rover_pixels(shot, 0.3, 0.5, 0.7, 0.95), 20) << seen;
}

TEST(DriveChecks, HoldingWDrivesTheRoverAheadInTheDefaultView)
{
    expect_drive({"default_view", ""});
}

TEST(DriveChecks, HoldingWAfterTabDrivesTheRoverAheadInTheToggledView)
{
    expect_drive({"toggled_view", "1.0 key_down 15\n1.3 key_up 15\n"});
}

TEST(DriveChecks, HoldingWWithNitroDrivesTheRoverAheadAndUpright)
{
    // Nitro (F, 33) burnt twice on the way.
    expect_drive({"nitro", "2.4 key_down 33\n2.8 key_up 33\n5.0 key_down 33\n5.4 key_up 33\n"});
}

}  // namespace
