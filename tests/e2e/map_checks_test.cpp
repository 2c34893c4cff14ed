// The program in the single-player map "sandpit": the main menu's autopilot
// starts the map, the mission script spawns and orders the raiders and keeps
// its probe, and the input playback drives the player's car, fires, takes
// screenshots or quits. Every check also fails on a message box it did not
// expect, on a crash and on a hang.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <numbers>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Source/Shell/script_database.h"
#include "tests/e2e/checks.h"
#include "tests/e2e/game_run.h"
#include "tests/e2e/hud_picture.h"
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

// Names the input playback `file` of the run's fixture overlay for the program.
std::map<std::string, std::string> fixture_playback(const GameRun& run, const std::string& file)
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
    return high >= 64 && high - low >= high * 3 / 4;
}

// The rover's body is orange (its model's vertex colour ff6a00, hue about 25
// degrees, lit or shaded); no terrain, fog or sky colour of the map is that
// saturated, though the ground's darker streaks come close to half.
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

// The raiders' paint is violet (raider_body.scene: vertex colour 7030c0, hue
// about 267 degrees), which nothing else on the map or the display shows.
// On a raider no pixel may show the rover's own orange: its paint's hue
// within a few degrees (the sparks' and tracers' yellower oranges lie at 34
// degrees and more).
constexpr double kRaiderHue = 267.0;
constexpr double kRoverPaintTolerance = 6.0;

bool raider_paint(const Picture::Colour& c) { return saturated(c) && std::abs(hue(c) - kRaiderHue) <= kHueTolerance; }
bool rover_paint(const Picture::Colour& c)
{
    return saturated(c) && std::abs(hue(c) - kRoverHue) <= kRoverPaintTolerance;
}

// The pixels of raider paint gathered into patches, each of pixels at most
// kPatchReach apart (a car's paint is cut by its dark cabin and wheels), with
// their bounding box, and how many of the rover's orange pixels lie in that
// box grown by the reach.
struct PaintPatch {
    int left = 0, top = 0, right = 0, bottom = 0, pixels = 0, orange = 0;
};
constexpr int kPatchReach = 3;

std::vector<PaintPatch> raider_patches(const Picture& shot)
{
    const int width = int(shot.width), height = int(shot.height);
    const auto colour = [&](int x, int y) { return shot.at((x + 0.5) / width, (y + 0.5) / height); };
    std::vector<char> paint(std::size_t(width) * height, 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) paint[std::size_t(y) * width + x] = raider_paint(colour(x, y)) ? 1 : 0;
    std::vector<PaintPatch> patches;
    std::vector<std::pair<int, int>> open;
    for (int y0 = 0; y0 < height; ++y0) {
        for (int x0 = 0; x0 < width; ++x0) {
            if (paint[std::size_t(y0) * width + x0] != 1) continue;
            PaintPatch patch{x0, y0, x0, y0, 0, 0};
            paint[std::size_t(y0) * width + x0] = 2;
            open.assign(1, {x0, y0});
            while (!open.empty()) {
                const auto [x, y] = open.back();
                open.pop_back();
                ++patch.pixels;
                patch.left = std::min(patch.left, x), patch.right = std::max(patch.right, x);
                patch.top = std::min(patch.top, y), patch.bottom = std::max(patch.bottom, y);
                for (int ny = std::max(y - kPatchReach, 0); ny <= std::min(y + kPatchReach, height - 1); ++ny)
                    for (int nx = std::max(x - kPatchReach, 0); nx <= std::min(x + kPatchReach, width - 1); ++nx)
                        if (char& seen = paint[std::size_t(ny) * width + nx]; seen == 1) {
                            seen = 2;
                            open.push_back({nx, ny});
                        }
            }
            const int left = std::max(patch.left - kPatchReach, 0);
            const int right = std::min(patch.right + kPatchReach, width - 1);
            const int top = std::max(patch.top - kPatchReach, 0);
            const int bottom = std::min(patch.bottom + kPatchReach, height - 1);
            for (int y = top; y <= bottom; ++y)
                for (int x = left; x <= right; ++x) patch.orange += rover_paint(colour(x, y)) ? 1 : 0;
            patches.push_back(patch);
        }
    }
    return patches;
}

// The raiders ahead of the player on a screenshot: their violet paint shows
// (at least kRaiderPixels pixels: a raider some 10,000 units away is a
// patch of some 200), and none of the rover's orange lies on any patch of it.
constexpr int kRaiderPixels = 60;

void expect_raiders_in_their_paint(const Picture& shot, const std::string& name)
{
    const std::vector<PaintPatch> patches = raider_patches(shot);
    int pixels = 0, largest = 0, orange = 0;
    std::string where;
    for (const PaintPatch& patch : patches) {
        pixels += patch.pixels;
        largest = std::max(largest, patch.pixels);
        orange += patch.orange;
        where += " (" + std::to_string(patch.left) + ".." + std::to_string(patch.right) + ", " +
                 std::to_string(patch.top) + ".." + std::to_string(patch.bottom) + ": " + std::to_string(patch.pixels) +
                 " violet, " + std::to_string(patch.orange) + " orange)";
    }
    std::printf("%s: %d pixels of raider paint in %zu patches (largest %d), %d of the rover's orange on them\n",
                name.c_str(), pixels, patches.size(), largest, orange);
    EXPECT_GE(pixels, kRaiderPixels) << name << ": the raiders' paint does not show;" << where;
    EXPECT_EQ(orange, 0) << name << ": the rover's orange on the raiders:" << where;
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

// The sky is drawn unfogged; up to some 22 degrees over the horizon it is
// the fog's colour at every heading (sky.scene; FRONT_COLOR and BACK_COLOR of
// sandpit_fog.txt are one), so that the fogged ground meets it without a seam.
// The screenshots look north, the player's spawn heading. At the chase
// camera's own pitch (30 degrees down over the car) the top of the picture
// looks only some 4 degrees over the horizon and shows the map's fogged rim to
// the north, so the playback lowers the pitch to about 20 degrees with a mouse
// move: the top row then looks some 12 to 15 degrees up, over the rim and into
// the sky's fog-coloured band.
constexpr Picture::Colour kFoggedSky{0xa0, 0xb0, 0xc0};
// The crosshair model's paint (crosshair.scene), drawn at half opacity.
constexpr Picture::Colour kCrosshair{0xe0, 0xff, 0xe0};

using e2e::text;

// The cars' places the display recorded at its snapshot, for failure messages.
std::string snapshot_places(const ScriptDatabase& hud)
{
    std::string out = "the cars at the display's snapshot:";
    for (int i = 0; i < 6 && hud.has_value("cars", "snap" + std::to_string(i) + "_x"); ++i) {
        const std::string key = "snap" + std::to_string(i);
        out += " " + hud.get_string("cars", key + "_name") + " (" + std::to_string(e2e::number(hud, "cars", key + "_x")) +
               ", " + std::to_string(e2e::number(hud, "cars", key + "_z")) + ")";
    }
    return out;
}

// The crosshair's left tick (2.0 to 3.2 model units left of the centre, 0.2
// high; HUD matrix 0.0075 across, 0.01 up) where the ring (radius 2.0 to 2.4)
// does not cover it: its pixel (the greenest in that box, as the tick is about
// a pixel high) is half the model's paint and half the scene, taken from both
// sides of the tick.
void expect_half_opaque_crosshair(const Picture& shot, const std::string& name)
{
    const double left = 0.5 - 3.1 * 0.0075 / 2.0, right = 0.5 - 2.6 * 0.0075 / 2.0;
    const double top = 0.5 - 0.25 * 0.01 / 2.0, bottom = 0.5 + 0.25 * 0.01 / 2.0;
    Picture::Colour seen = shot.at(left, 0.5);
    for (double y = top; y <= bottom; y += 0.5 / shot.height)
        for (double x = left; x <= right; x += 0.5 / shot.width)
            if (shot.at(x, y).g > seen.g) seen = shot.at(x, y);
    const Picture::Colour a = shot.at(0.5 - 4.0 * 0.0075 / 2.0, 0.5), b = shot.at(0.5 - 1.0 * 0.0075 / 2.0, 0.5);
    const Picture::Colour expected{(kCrosshair.r + (a.r + b.r) / 2) / 2, (kCrosshair.g + (a.g + b.g) / 2) / 2,
                                   (kCrosshair.b + (a.b + b.b) / 2) / 2};
    EXPECT_TRUE(std::abs(seen.r - expected.r) <= 10 && std::abs(seen.g - expected.g) <= 10 &&
                std::abs(seen.b - expected.b) <= 10)
        << name << ": the crosshair shows " << text(seen) << ", half over the scene would be " << text(expected);
}

// Every observation of the screenshots taken in the map; `hud` is the
// display's probe, which records where its script put the radar, and
// `blips` the colour of the cars the radar shows then.
void expect_map_screenshot(const Picture& shot, const std::string& name, const ScriptDatabase& hud, e2e::Blip blips)
{
    // The top row is the sky's fog-coloured band, over the map's rim.
    for (double x = 0.1; x < 0.95; x += 0.2)
        EXPECT_TRUE(shot.near(x, 0.005, kFoggedSky, 6)) << name << " at " << x << ": " << text(shot.at(x, 0.005));
    EXPECT_GT(lower_half_variety(shot), 50) << name;
    // The player's car from behind, below the centre.
    EXPECT_GT(rover_pixels(shot, 0.35, 0.55, 0.65, 0.95), 20) << name;
    for (const e2e::Spot& spot : e2e::panel_probes())
        EXPECT_TRUE(shot.near(spot.x, spot.y, e2e::kPanelColour, 6))
            << name << ": the panel at " << spot.x << ", " << spot.y << " is " << text(shot.at(spot.x, spot.y));
    // The radar leaves out the player's own car: a blip inside the disc is
    // another car in its range, a wingman's green or a raider's red.
    const auto disc = e2e::radar_disc(shot, e2e::number(hud, "radar", "anchor_x"), e2e::number(hud, "radar", "anchor_y"));
    EXPECT_FALSE(e2e::blip_places(shot, disc, blips).empty())
        << name << ": no " << (blips == e2e::Blip::green ? "green" : "red") << " blip inside the radar disc at "
        << disc.x << ", " << disc.y << "; " << snapshot_places(hud);
    expect_half_opaque_crosshair(shot, name);
    expect_raiders_in_their_paint(shot, name);
}

// The minute on sandpit with the mission, the HUD and a player's input: the
// car drives (turret view off, nitro burnt and picked up again), fires,
// types into the console, orders the wingmen, lowers the camera's pitch and
// takes two screenshots (the second while the raiders are in radar range). The
// watchtower ahead fires at the player all the minute, and how many of its
// shells hit a car standing in its range depends on the frame rate; the
// overlay's player therefore has four times the life, so that it is still
// there for the second screenshot. The player's spawn faces north along the
// track, with the nitro pickup ahead on that line; the run moves on by a
// fixed step a frame, so it plays the same however busy the machine is.
TEST(SinglePlayerRun, AMinuteOnSandpitWithTheRaidersTheMortarAndTheScreenshots)
{
    GameRun run("sp_run");
    run.seed({"game", "1.000000", "fullscreen"});
    // Each frame moves the game on by 1/32 s (two physics steps), however long
    // it takes to draw: where the cars stand at each second of the minute does
    // not depend on how busy the machine is.
    std::map<std::string, std::string> environment = fixture_playback(run, "sp_run.inp");
    environment["CORVANE_FRAME_CLOCK"] = "0.03125";
    const RunResult result = run.run({}, environment, kLimit);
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
    const auto at3 = sample_at(all, 3.0f), at20 = sample_at(all, 20.0f), at40 = sample_at(all, 40.0f);
    ASSERT_TRUE(at3 && at20 && at40);
    EXPECT_GT(distance(at3->raider_x, at3->raider_z, at20->raider_x, at20->raider_z), 500.0f);
    EXPECT_GT(distance(at3->raider_x, at3->raider_z, at40->raider_x, at40->raider_z), 500.0f);

    // The nitro pickup ahead of the player was taken, and the mortar (fired for
    // the player's car) hurt a raider.
    EXPECT_GE(probe->get_integer("probe", "on_nitro_taken"), 1);
    EXPECT_GE(probe->get_integer("probe", "ranged_hit_by_player"), 1);

    // The HUD's own probe: one start, the intro's dialogue, the car driven and
    // its gun fired, and the typed line.
    auto hud = std::make_unique<ScriptDatabase>(run.file("data/profiles/").string());
    hud->set_profile("probe_hud");
    ASSERT_TRUE(hud->load(false)) << "no probe_hud.xml";
    EXPECT_EQ(hud->get_integer("hud", "init_count"), 1);
    EXPECT_EQ(hud->get_integer("hud", "done"), 1);
    EXPECT_EQ(hud->get_integer("dialog", "scene_started"), 1);
    EXPECT_EQ(hud->get_string("dialog", "last_scene"), "intro");
    EXPECT_EQ(hud->get_integer("dialog", "line_spoken"), 2);
    EXPECT_EQ(hud->get_string("dialog", "line_data"), "x1");
    EXPECT_EQ(hud->get_integer("dialog", "scene_ended"), 1);
    EXPECT_GT(hud->get_float("car", "max_speed"), 0.0f);
    EXPECT_GT(hud->get_integer("car", "weapon_ammo_most"), 0);
    EXPECT_GE(hud->get_integer("car", "weapon_ammo_least"), 0);
    EXPECT_LT(hud->get_integer("car", "weapon_ammo_least"), hud->get_integer("car", "weapon_ammo_most"));
    EXPECT_EQ(hud->get_string("console", "command"), "hi");

    const Picture first = e2e::read_picture(run.file("dump/shot0000.tga"));
    const Picture second = e2e::read_picture(run.file("dump/shot0001.tga"));
    // At 20 s the wingmen, ordered to defend the player, show green near the
    // radar's centre; at 34 s the raiders ahead show red. Both times the
    // raiders stand ahead in the picture, some 4,000 to 10,000 units away.
    expect_map_screenshot(first, "shot0000", *hud, e2e::Blip::green);
    expect_map_screenshot(second, "shot0001", *hud, e2e::Blip::red);
    EXPECT_GT(lower_half_changes(first, second), 50) << "the car backed up between the screenshots";
}

TEST(SinglePlayerRun, TheQuitChordInTheMapEndsTheProgramCleanly)
{
    GameRun run("sp_quit");
    run.seed({"game", "1.000000", "fullscreen"});
    const RunResult result = run.run({}, fixture_playback(run, "sp_quit.inp"), kLimit);
    expect_no_fault(result);
    EXPECT_EQ(result.exit_code, 0) << result.transcript();
    EXPECT_TRUE(result.box_lines().empty()) << result.transcript();
    const auto probe = map_probe(run);
    ASSERT_NE(probe, nullptr);
    EXPECT_GE(probe->get_float("probe", "time"), 14.0f);
    EXPECT_EQ(probe->get_integer("probe", "done"), 0) << "the quit chord came before the script's end";
}

// The mission's end. Each run plays the shipped content with one change to
// the in-game profile of its copy, on the frame clock; the main menu's
// autopilot ends the run once the mission has brought the menu back.

// A view the game camera reported on the debugger output: where it looked
// along and from.
struct ReportedView {
    double dx = 0.0, dy = 0.0, dz = 0.0, x = 0.0, y = 0.0, z = 0.0;
};

double degrees_between(const ReportedView& a, const ReportedView& b)
{
    const double c =
        (a.dx * b.dx + a.dy * b.dy + a.dz * b.dz) / (std::hypot(a.dx, a.dy, a.dz) * std::hypot(b.dx, b.dy, b.dz));
    return std::acos(std::clamp(c, -1.0, 1.0)) * 180.0 / std::numbers::pi;
}
double units_between(const ReportedView& a, const ReportedView& b)
{
    return std::hypot(a.x - b.x, a.y - b.y, a.z - b.z);
}

// "GameCamera: mode 1 to 2, view (..) at (..), before (..) at (..)": the
// switch to the spectator once the followed car is gone.
bool parse_switch_to_spectator(const std::string& line, ReportedView& after, ReportedView& before)
{
    return std::sscanf(line.c_str(),
                       "GameCamera: mode 1 to 2, view (%lf %lf %lf) at (%lf %lf %lf), before (%lf %lf %lf) at (%lf "
                       "%lf %lf)",
                       &after.dx, &after.dy, &after.dz, &after.x, &after.y, &after.z, &before.dx, &before.dy,
                       &before.dz, &before.x, &before.y, &before.z) == 12;
}
// "GameCamera: spectator, view (..) at (..)", once a game second.
bool parse_spectator(const std::string& line, ReportedView& view)
{
    return std::sscanf(line.c_str(), "GameCamera: spectator, view (%lf %lf %lf) at (%lf %lf %lf)", &view.dx, &view.dy,
                       &view.dz, &view.x, &view.y, &view.z) == 6;
}

// Pixels of the display's end message (HUD.qsf: paint 255 230 140, centred
// in a band across the upper part of the screen, left of the radar).
int end_message_pixels(const Picture& shot)
{
    constexpr Picture::Colour kMessage{255, 230, 140};
    int count = 0;
    for (double y = 0.15; y < 0.28; y += 1.0 / shot.height)
        for (double x = 0.15; x < 0.78; x += 1.0 / shot.width) count += shot.near(x, y, kMessage, 12) ? 1 : 0;
    return count;
}

// A single-player run of sandpit on the frame clock, its playback (when
// given) written into the copy; `main_menus` counts the main menu's progress
// lines and `camera` collects the game camera's.
RunResult play_mission(const GameRun& run, const std::string& playback, int& main_menus,
                       std::vector<std::string>& camera)
{
    std::map<std::string, std::string> environment{{"CORVANE_FRAME_CLOCK", "0.03125"}};
    if (!playback.empty()) {
        run.write("mission.inp", playback);
        environment["CORVANE_INPUT_PLAYBACK"] = run.file("mission.inp").string();
    }
    return run.run({}, environment, kLimit, [&](const e2e::LogLine& line) {
        if (line.text == "Menu: main") ++main_menus;
        if (line.text.rfind("GameCamera: ", 0) == 0) camera.push_back(line.text);
    });
}

// What both endings share: the run went back to the main menu by itself and
// its autopilot ended the run there, the map's record names the ending, the
// display showed `message` within a second of game time, and the menu came
// within 15 s of game time after the ending.
void expect_mission_end(const GameRun& run, const RunResult& result, int main_menus, const std::string& ending,
                        const std::string& message)
{
    e2e::expect_clean_exit(result, 1);
    EXPECT_EQ(main_menus, 2) << "the main menu at the start and after the mission\n" << result.transcript();
    const auto probe = map_probe(run);
    ASSERT_NE(probe, nullptr);
    EXPECT_EQ(probe->get_string("probe", "ending"), ending);
    const double ending_at = e2e::number(*probe, "probe", "ending_at");
    const double left_at = e2e::number(*probe, "probe", "left_at");
    const auto hud = e2e::read_profile(run, "probe_hud");
    EXPECT_EQ(hud->get_string("mission_end", "text"), message);
    const double shown_at = e2e::number(*hud, "mission_end", "shown_at");
    std::printf(
        "%s: the mission ended at game time %.2f s, its message showed at %.2f s, the main menu came at %.2f s\n",
        ending.c_str(), ending_at, shown_at, left_at);
    EXPECT_GT(ending_at, 0.0);
    EXPECT_GE(shown_at, ending_at);
    EXPECT_LE(shown_at - ending_at, 1.0);
    EXPECT_GT(left_at, ending_at);
    EXPECT_LE(left_at - ending_at, 15.0);
}

TEST(MissionEnd, TheRoverDestroyedShowsItsMessageTheViewFliesOnAsSpectatorAndTheMainMenuComesByItself)
{
    GameRun run("sp_destroyed", "sp_quit");
    run.seed({"game", "1.000000", "fullscreen"});
    e2e::set_autopilot(run, "play_time", 30.0f);
    // The player's rover, with one point of life, starts at SPAWN_TEAM1 in
    // the watchtower's reach: the tower's first shell destroys it some two
    // seconds in, and its wreck goes five seconds later.
    e2e::set_profile_value(run, "InGame", "player_one", "life", 1.0f);
    e2e::set_profile_value(run, "InGame", "player_squad_a", "spawn_position", std::string("SPAWN_TEAM1"));
    // Screenshots before the shell and within a second after it; once the
    // wreck is gone, W held for 0.6 s, then the mouse moved to the side. No
    // key asks for the menu.
    const std::string playback =
        "1.5 key_down 183\n1.6 key_up 183\n3.0 key_down 183\n3.1 key_up 183\n"
        "7.6 key_down 17\n8.2 key_up 17\n8.6 mouse 200 0\n";
    int main_menus = 0;
    std::vector<std::string> camera;
    const RunResult result = play_mission(run, playback, main_menus, camera);
    expect_mission_end(run, result, main_menus, "destroyed", "Your rover was destroyed");
    const auto probe = map_probe(run);
    ASSERT_NE(probe, nullptr);
    EXPECT_EQ(probe->get_string("probe", "killed_victim"), "player_one");

    // The message is on the screen: none before the shell, the whole line
    // within a second of game time after it.
    const Picture before = e2e::read_picture(run.file("dump/shot0000.tga"));
    const Picture after = e2e::read_picture(run.file("dump/shot0001.tga"));
    EXPECT_LT(end_message_pixels(before), 20);
    EXPECT_GT(end_message_pixels(after), 300);

    // The spectator takes over the last chase view, where it was and along
    // where it looked, stays there until W is held, then flies ahead, and
    // the mouse turns it.
    std::string lines;
    for (const std::string& line : camera) lines += line + "\n";
    SCOPED_TRACE("the camera's lines:\n" + lines);
    std::size_t at = 0;
    ReportedView switched, chase;
    while (at < camera.size() && !parse_switch_to_spectator(camera[at], switched, chase)) ++at;
    ASSERT_LT(at, camera.size()) << "no switch from the chase view to the spectator";
    const double turned_at_switch = degrees_between(chase, switched);
    std::printf("the view at the switch to the spectator: %.2f degrees and %.1f units from the last chase view\n",
                turned_at_switch, units_between(chase, switched));
    EXPECT_LE(turned_at_switch, 10.0);
    EXPECT_LE(units_between(chase, switched), 500.0);
    std::vector<ReportedView> flown;
    for (++at; at < camera.size(); ++at) {
        ReportedView view;
        if (parse_spectator(camera[at], view)) flown.push_back(view);
    }
    ASSERT_GE(flown.size(), 3u);
    EXPECT_LT(units_between(flown.front(), switched), 1.0) << "the spectator moved before W was held";
    EXPECT_GT(units_between(flown.back(), switched), 2000.0) << "W held did not move the spectator";
    EXPECT_GT(degrees_between(flown.back(), switched), 10.0) << "the mouse did not turn the spectator";
}

TEST(MissionEnd, EveryRaiderDestroyedShowsMissionCompleteAndTheMainMenuComesByItself)
{
    GameRun run("sp_complete", "sp_quit");
    run.seed({"game", "1.000000", "fullscreen"});
    e2e::set_autopilot(run, "play_time", 30.0f);
    // The raiders, with one point of life each, all fall to the mortar shell
    // on their spawn two seconds in. No key is pressed.
    e2e::set_profile_value(run, "InGame", "raider", "life", 1.0f);
    int main_menus = 0;
    std::vector<std::string> camera;
    const RunResult result = play_mission(run, {}, main_menus, camera);
    expect_mission_end(run, result, main_menus, "complete", "Mission complete");
    const auto probe = map_probe(run);
    ASSERT_NE(probe, nullptr);
    EXPECT_EQ(probe->get_integer("probe", "killed"), 3);
    EXPECT_EQ(probe->get_string("probe", "killed_victim"), "raider");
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
