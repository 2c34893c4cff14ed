// The in-game display over a single-player run of sandpit with the HUD
// fixture's input: the dialogue's events and timing, the speed bar and the
// radar's blip texture, the console and the order menu, and the same run over
// the enciphered scripts and data files. Every run also fails on a message box
// it did not expect, on a crash and on a hang.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <regex>
#include <string>
#include <utility>

#include "Source/Shell/script_database.h"
#include "tests/e2e/checks.h"
#include "tests/e2e/game_run.h"
#include "tests/e2e/hud_picture.h"
#include "tests/e2e/picture.h"

namespace {

namespace fs = std::filesystem;
using e2e::GameRun;
using e2e::RunResult;
using e2e::expect_clean_exit;
using e2e::number;
using e2e::read_profile;
using e2e::set_autopilot;
using namespace std::chrono_literals;

// A single-player run with the HUD fixture: the main menu's autopilot starts
// sandpit, the mission script ends the run after the play time (exit 1). The
// display is full screen, as only a full-screen device takes screenshots.
// Each frame moves the game on by 1/32 s (or `frame_step`) however long it
// takes to draw, so where the cars stand when the order keys come does not
// depend on how busy the machine is. The input is the fixture's, or the
// playback file `playback` of the run's folder.
RunResult single_player(const GameRun& run, const std::string& playback = "sp_hud.inp",
                        const std::string& frame_step = "0.03125")
{
    run.seed({"game", "1.000000", "fullscreen"});
    // The frame clock makes a run as long in frames however slow the machine:
    // 35 s of play took 52 s alone on two cores and more than 90 s beside the
    // other checks and a build there, so the limit only catches a hang.
    return run.run({},
                   {{"CORVANE_INPUT_PLAYBACK", run.file(playback).string()}, {"CORVANE_FRAME_CLOCK", frame_step}},
                   240s);
}

// How long the built dialogue's scene "intro" runs: each line its time, or the
// whole seconds of its voice when it has one, and one second more per line.
double intro_scene_time(const GameRun& run)
{
    const std::string dialog = e2e::read_file(run.file("data/dialog/game_dialog.xml"));
    const std::size_t start = dialog.find("<scene name=\"intro\">");
    const std::string scene = dialog.substr(start, dialog.find("</scene>", start) - start);
    static const std::regex line(R"re(<line ([^>]*)>)re");
    static const std::regex time(R"re(time="(-?\d+))re");
    static const std::regex sound(R"re(sound="([^"]+)")re");
    double total = 0.0;
    for (auto it = std::sregex_iterator(scene.begin(), scene.end(), line); it != std::sregex_iterator(); ++it) {
        const std::string attributes = (*it)[1].str();
        std::smatch found;
        double seconds = std::regex_search(attributes, found, time) ? std::stod(found[1].str()) : 0.0;
        if (std::regex_search(attributes, found, sound)) {
            // RIFF: the byte rate at 28, the data chunk's size after the 16-byte format chunk.
            const std::string wav = e2e::read_file(run.file("data/dialog/" + found[1].str()));
            std::uint32_t rate = 0, size = 0;
            std::memcpy(&rate, wav.data() + 28, 4);
            std::memcpy(&size, wav.data() + 40, 4);
            const double voice = std::floor(double(size) / rate);
            // The voice decides while the sound system runs; headless it may
            // not, and the line keeps its time: the fixture makes both agree.
            EXPECT_EQ(voice, seconds) << "the intro's voiced line keeps its time equal to its voice";
            seconds = voice;
        }
        total += seconds + 1.0;
    }
    return total;
}

TEST(HudChecks, TheIntroSceneIsPlayedLineByLineWithItsData)
{
    GameRun run("hud_dialogue", "sp_hud");
    const RunResult result = single_player(run);
    expect_clean_exit(result, 1);
    const auto hud = read_profile(run, "probe_hud");
    EXPECT_EQ(hud->get_integer("dialog", "scene_started"), 1);
    EXPECT_EQ(hud->get_string("dialog", "last_scene"), "intro");
    EXPECT_EQ(hud->get_integer("dialog", "line_spoken"), 2);
    EXPECT_EQ(hud->get_string("dialog", "line_data"), "x1");
    EXPECT_EQ(hud->get_integer("dialog", "scene_ended"), 1);
    EXPECT_DOUBLE_EQ(number(*hud, "dialog", "intro_time"), intro_scene_time(run));
}

TEST(HudChecks, TheSpeedBarFollowsTheCarAndTheScreenshotShowsThePanelAndTheWingmenGreenInTheRadar)
{
    GameRun run("hud_bars", "sp_hud");
    const RunResult result = single_player(run);
    // No box: the blip texture named by the display script was found in its folder.
    expect_clean_exit(result, 1);
    const auto hud = read_profile(run, "probe_hud");
    // The speed bar, read back from the scene, slid by the share of full
    // speed the car reached.
    const double max_speed = number(*hud, "car", "max_speed");
    ASSERT_GT(max_speed, 0.0);
    const double share = std::min(max_speed / number(*hud, "bars", "full_speed"), 1.0);
    EXPECT_NEAR(number(*hud, "bars", "speed_at_max"),
                number(*hud, "bars", "left") + share * number(*hud, "bars", "width"), 1e-3);
    EXPECT_EQ(hud->get_string("car", "weapon_name"), "pulsegun");
    EXPECT_EQ(hud->get_integer("world", "cars_seen"), 6);

    // The screenshot the fixture's input takes in the map: the panel's colour
    // at its probe pixels, and the wingmen beside the player as green blips
    // inside the radar disc where the display's script put it, all of it on
    // the screen. No blip is red: the raiders, the computer drivers the
    // mission leaves red, start some 20,000 units away, far beyond the
    // radar's range of 6,000.
    const e2e::Picture shot = e2e::read_picture(run.file("dump/shot0000.tga"));
    for (const e2e::Spot& spot : e2e::panel_probes())
        EXPECT_TRUE(shot.near(spot.x, spot.y, e2e::kPanelColour, 3))
            << "the panel at " << spot.x << ", " << spot.y << " shows " << e2e::text(shot.at(spot.x, spot.y));
    const auto disc = e2e::radar_disc(shot, number(*hud, "radar", "anchor_x"), number(*hud, "radar", "anchor_y"));
    EXPECT_TRUE(disc.x - disc.radius >= 0 && disc.x + disc.radius <= shot.width && disc.y - disc.radius >= 0 &&
                disc.y + disc.radius <= shot.height)
        << "the radar disc at " << disc.x << ", " << disc.y << " leaves the screen";
    const int green = e2e::blip_pixels(shot, disc, 0.0, disc.radius, e2e::Blip::green);
    const int red = e2e::blip_pixels(shot, disc, 0.0, disc.radius, e2e::Blip::red);
    std::printf("radar at the start: %d pixels of the wingmen's green, %d of red\n", green, red);
    EXPECT_GT(green, 0) << "no wingman's green blip inside the radar disc";
    EXPECT_EQ(red, 0) << "a red blip inside the radar disc, where only the wingmen are in range";
    // Beside the disc, where the scene alone shows, nothing has a blip's colour.
    const auto beside = e2e::radar_disc(shot, number(*hud, "radar", "anchor_x") - 2.5, number(*hud, "radar", "anchor_y"));
    for (const e2e::Blip kind : {e2e::Blip::red, e2e::Blip::green})
        EXPECT_EQ(e2e::blip_pixels(shot, beside, 0.0, beside.radius, kind), 0)
            << (kind == e2e::Blip::red ? "red" : "green") << " blip colours where the scene alone shows";
}

// Where the display recorded car `index` in its record `key` ("typed" when
// the console line was committed, "snap" and "again" at the two snapshots,
// "car" at the end).
std::pair<double, double> place(const ScriptDatabase& hud, const std::string& key, int index)
{
    const std::string name = key + std::to_string(index);
    return {number(hud, "cars", name + "_x"), number(hud, "cars", name + "_z")};
}

double apart(std::pair<double, double> a, std::pair<double, double> b)
{
    return std::hypot(a.first - b.first, a.second - b.second);
}

TEST(HudChecks, TheConsoleKeepsALineTypedAloneAndHandsItToTheScriptsAndTheOrderKeysScatterHaltAndFormTheWingmen)
{
    GameRun run("hud_console", "sp_hud");
    // A wingman that sees an enemy leaves whatever its orders say to attack
    // it, and the raiders' path ends some thousands of units from the player's
    // spawn. The squad starts where no enemy comes in sight for the whole run,
    // so that what the wingmen do is what the orders say.
    {
        ScriptDatabase store(run.file("data/profiles/").string());
        store.set_profile("InGame");
        ASSERT_TRUE(store.load(false));
        store.setValue("player_squad_a", "spawn_position", std::string("SPAWN_FFA2"));
        store.save();
    }
    // The fixture's order keys come in three groups (the root "ALL" each
    // time): "SCATTER" at 5 s; "HALT" at 20 s, once the wingmen have fled the
    // player some thousand units; "FORMATION" and its second item "Column" at
    // 25.5 s. The snapshots frame the halt; the last record comes eight
    // seconds after the formation.
    set_autopilot(run, "snapshot_at", 22.5f);
    set_autopilot(run, "second_snapshot_at", 24.0f);
    set_autopilot(run, "play_time", 35.0f);
    const RunResult result = single_player(run);
    expect_clean_exit(result, 1);
    const auto hud = read_profile(run, "probe_hud");
    // "t" opens the line without being typed into it; Return commits "hi".
    // Alone, the line stays on the console and no chat line comes.
    EXPECT_EQ(hud->get_string("console", "command"), "hi");
    EXPECT_EQ(hud->get_string("console", "line"), "> hi");
    EXPECT_EQ(hud->get_string("chat", "trail"), "");

    // A formation holds a wingman still while it is within about 2240 units
    // of its place (the pull grows with the square of the distance and moves
    // the car only from that distance on), and in any formation the places of
    // two wingmen lie at most 1300 units from the player ("Column" puts them
    // 650 and 1300 behind). A wingman farther than kOutOfFormation from the
    // player must therefore drive towards its place once the formation is
    // ordered, and only then: halted, it would stand.
    constexpr double kScattered = 500.0;
    constexpr double kHaltedDrift = 100.0;
    constexpr double kOutOfFormation = 3600.0;
    constexpr double kFormedCloser = 500.0;
    const auto player_again = place(*hud, "again", 0), player_last = place(*hud, "car", 0);
    ASSERT_EQ(hud->get_string("cars", "car0_name"), "player_one");
    EXPECT_LT(apart(player_again, player_last), kHaltedDrift) << "the player moved while the wingmen formed";
    int wingmen = 0;
    for (int i = 0; i < 6; ++i) {
        const std::string name = hud->get_string("cars", "car" + std::to_string(i) + "_name");
        if (name != "wingman") continue;
        ++wingmen;
        for (const char* key : {"typed", "snap", "again"})
            ASSERT_EQ(hud->get_string("cars", key + std::to_string(i) + "_name"), name) << key << " car " << i;
        const auto typed = place(*hud, "typed", i), snapped = place(*hud, "snap", i);
        const auto again = place(*hud, "again", i), last = place(*hud, "car", i);
        // Scattered: it drove away from the squad after the line was typed ...
        EXPECT_GT(apart(typed, snapped), kScattered) << "wingman " << i << " did not scatter";
        // ... and once halted it stands still.
        EXPECT_LT(apart(snapped, again), kHaltedDrift) << "wingman " << i << " drove on after the halt order";
        // Ordered into the column, it drives back towards the player.
        const double before = apart(again, player_again), after = apart(last, player_last);
        EXPECT_GT(before, kOutOfFormation) << "wingman " << i << " was not scattered out of the formation";
        EXPECT_LT(after, before - kFormedCloser) << "wingman " << i << " stood " << std::lround(after)
                                                 << " from the player after the formation order, "
                                                 << std::lround(before) << " before it";
    }
    EXPECT_EQ(wingmen, 2);
}

// On a machine drawing ten frames a second, a word typed at one key a frame
// presses its doubled letter in two passes in a row: each press goes in. The
// typing starts once the map is up; every key lands in the middle of a pass of
// its own.
TEST(HudChecks, ALetterPressedInTwoPassesInARowIsTypedTwice)
{
    GameRun run("hud_typing", "sp_hud");
    run.write("typing.inp",
              "wait PlayfieldDescription Done..\n"
              "1.0 char t\n1.55 char h\n1.65 char e\n1.75 char l\n1.85 char l\n1.95 char o\n"
              "2.25 key_down 28\n2.35 key_up 28\n");
    set_autopilot(run, "play_time", 5.0f);
    expect_clean_exit(single_player(run, "typing.inp", "0.1"), 1);
    const auto hud = read_profile(run, "probe_hud");
    EXPECT_EQ(hud->get_string("console", "command"), "hello");
}

TEST(HudChecks, TheEncipheredScriptsAndDataGiveTheSameRun)
{
    GameRun plain("hud_plain", "sp_hud");
    expect_clean_exit(single_player(plain), 1);
    GameRun enciphered("hud_enciphered", "sp_hud");
    for (const char* file : {"data/maps/sandpit/map.qsf", "data/interface/hud/HUD.qsf", "data/effects/game_effects.xml",
                             "data/effects/blast.xml", "data/weapons/game_projectiles.xml", "data/weapons/lob.xml"}) {
        enciphered.encipher(file);
        fs::remove(enciphered.file(file));
    }
    const RunResult packed = enciphered.run_program(
        CORVANE_PACK, {"encipher", "--profile", enciphered.file("data/profiles/InGame.xml").string(),
                       enciphered.file("data/profiles/InGame.xml.enc").string()});
    ASSERT_EQ(packed.exit_code, 0) << packed.transcript();
    fs::remove(enciphered.file("data/profiles/InGame.xml"));
    expect_clean_exit(single_player(enciphered), 1);

    const auto a = read_profile(plain, "probe_hud"), b = read_profile(enciphered, "probe_hud");
    for (const auto& [block, name] : {std::pair{"dialog", "scene_started"}, {"dialog", "line_spoken"},
                                      {"dialog", "scene_ended"}, {"world", "cars_seen"}, {"hud", "done"}})
        EXPECT_EQ(a->get_integer(block, name), b->get_integer(block, name)) << block << "." << name;
    for (const auto& [block, name] : {std::pair{"dialog", "line_data"}, {"console", "command"}, {"car", "weapon_name"}})
        EXPECT_EQ(a->get_string(block, name), b->get_string(block, name)) << block << "." << name;
    const auto map_a = read_profile(plain, "probe_map"), map_b = read_profile(enciphered, "probe_map");
    EXPECT_EQ(map_a->get_integer("probe", "done"), map_b->get_integer("probe", "done"));
    EXPECT_EQ(map_a->get_integer("probe", "cars"), map_b->get_integer("probe", "cars"));
}

}  // namespace
