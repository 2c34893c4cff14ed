// The in-game menu and the radar as a player meets them in single player:
// the menu key opens the menu over a paused game, "Leave to main menu" goes
// back to the main menu, from where sandpit starts again with the player's
// car, "Resume game" clicked with the mouse fires nothing, and "Quit game"
// ends the program with status 1; the scores key shows its single-player
// line; and the radar's disc is on the screen at every screen aspect of the
// built config.xml. Every run plays its keys from a file
// on the program's frame clock, so what it sees does not hang on how busy
// the machine is, and fails on a message box, a crash or a hang.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <numbers>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "Source/Shell/script_database.h"
#include "tests/e2e/checks.h"
#include "tests/e2e/game_run.h"
#include "tests/e2e/hud_picture.h"
#include "tests/e2e/picture.h"

namespace ingame_menu_checks {

using e2e::GameRun;
using e2e::RunResult;
using namespace std::chrono_literals;

// Key codes of the played input: Escape (the menu key), Return, S, the grave
// key (the scores key) and SysRq (the screenshot key).
constexpr int kEscape = 1, kReturn = 28, kS = 31, kGrave = 41, kSysRq = 183;
// The mouse's motion from one line of the in-game menu to the next, in pixels.
constexpr int kMenuLinePixels = 39;

struct Input {
    std::string text;

    Input& key(double at, int code, double hold = 0.1)
    {
        text += std::to_string(at) + " key_down " + std::to_string(code) + "\n";
        text += std::to_string(at + hold) + " key_up " + std::to_string(code) + "\n";
        return *this;
    }
    // The S key as a player presses it: the key and the letter it types.
    Input& letter_s(double at)
    {
        key(at, kS);
        text += std::to_string(at + 0.05) + " char s\n";
        return *this;
    }
    Input& screenshot(double at) { return key(at, kSysRq); }
    // The left mouse button (Primary Fire, and the menu's pick) held `hold`.
    Input& click(double at, double hold)
    {
        text += std::to_string(at) + " button_down 0\n";
        text += std::to_string(at + hold) + " button_up 0\n";
        return *this;
    }
    // The mouse moved by (dx, dy) pixels, down for a positive dy.
    Input& mouse(double at, int dx, int dy)
    {
        text += std::to_string(at) + " mouse " + std::to_string(dx) + " " + std::to_string(dy) + "\n";
        return *this;
    }
    Input& typed(double at, char c)
    {
        text += std::to_string(at) + " char " + c + "\n";
        return *this;
    }
};

// A single-player run of sandpit from the main menu's autopilot, full screen
// (only a full-screen device takes screenshots) at the aspect `aspect_width`,
// with the input `input`, one frame every 1/32 s of the program's clock. The
// mission's own end lies far beyond the run, which only the menu ends.
// `watch` sees each line the program writes (its debugger lines included).
RunResult play(const GameRun& run, const std::string& aspect_width, const Input& input,
               const std::function<void(const e2e::LogLine&)>& watch = {})
{
    run.seed({"game", aspect_width, "fullscreen"});
    e2e::set_autopilot(run, "play_time", 120.0f);
    run.write("menu_keys.inp", input.text);
    return run.run({},
                   {{"CORVANE_INPUT_PLAYBACK", run.file("menu_keys.inp").string()},
                    {"CORVANE_FRAME_CLOCK", "0.03125"},
                    {"CORVANE_DEBUG_OUTPUT", "1"}},
                   120s, watch);
}

// The screen aspects the built config.xml offers: their ratios, as written.
std::vector<std::string> config_aspects()
{
    const std::string config =
        e2e::read_file(std::filesystem::path(CORVANE_GAMEDATA_DIR) / "data" / "d3d" / "config.xml");
    std::vector<std::string> ratios;
    static const std::regex aspect(R"re(<aspect[^>]*ratio="([0-9.]+)")re");
    for (auto it = std::sregex_iterator(config.begin(), config.end(), aspect); it != std::sregex_iterator(); ++it)
        ratios.push_back((*it)[1].str());
    return ratios;
}

// The radar's disc as the display draws it at the aspect width `a`: the
// display's centred part is 1/a of the screen wide, and the radar keeps to it
// (HUD.qsf turns the cinema layout off). In pixels: its centre and its two
// radii (the 4:3 layout is stretched to the screen).
struct Ellipse {
    double x = 0.0, y = 0.0, rx = 0.0, ry = 0.0;
};

Ellipse radar_on_screen(const e2e::Picture& shot, double a, double anchor_u, double anchor_v)
{
    const e2e::Spot spot = e2e::hud_spot(anchor_u, anchor_v);
    const double radius = 0.19;  // of the screen's half width, as HUD.scene's disc
    return {(0.5 + (spot.x - 0.5) / a) * shot.width, spot.y * shot.height, radius / 2.0 / a * shot.width,
            radius * 4.0 / 3.0 / 2.0 * shot.height};
}

// The rim of the radar's disc (radar_disc.img: light green, the outer 3 of
// its 32 texels of radius): how many of `samples` points around the middle
// of the rim show its colour.
int rim_points(const e2e::Picture& shot, const Ellipse& disc, int samples)
{
    constexpr e2e::Picture::Colour kRim{0x70, 0xe0, 0xa0};
    int found = 0;
    for (int i = 0; i < samples; ++i) {
        const double angle = 2.0 * std::numbers::pi * i / samples;
        const double x = disc.x + 0.953 * disc.rx * std::cos(angle), y = disc.y + 0.953 * disc.ry * std::sin(angle);
        if (shot.near(x / shot.width, y / shot.height, kRim, 48)) ++found;
    }
    return found;
}

// The radar's disc lies whole on the screen and its rim shows all round.
void expect_radar_disc(const GameRun& run, const std::string& shot_file, double a)
{
    SCOPED_TRACE("aspect width " + std::to_string(a) + ", " + shot_file);
    const auto hud = e2e::read_profile(run, "probe_hud");
    const e2e::Picture shot = e2e::read_picture(run.file(shot_file));
    const Ellipse disc =
        radar_on_screen(shot, a, e2e::number(*hud, "radar", "anchor_x"), e2e::number(*hud, "radar", "anchor_y"));
    EXPECT_TRUE(disc.x - disc.rx >= 0 && disc.x + disc.rx <= shot.width && disc.y - disc.ry >= 0 &&
                disc.y + disc.ry <= shot.height)
        << "the radar disc at " << disc.x << ", " << disc.y << " leaves the " << shot.width << " x " << shot.height
        << " screen";
    constexpr int kSamples = 48;
    EXPECT_GE(rim_points(shot, disc, kSamples), kSamples * 7 / 8) << "the radar's rim is not where the radar is";
    // The wingmen beside the player show as their green blips inside it: the
    // radar draws its blips where the display draws its disc.
    const e2e::RadarDiscOnPicture inside{disc.x, disc.y, 0.8 * std::min(disc.rx, disc.ry), 0.0};
    EXPECT_GT(e2e::blip_pixels(shot, inside, 0.0, inside.radius, e2e::Blip::green), 0)
        << "no wingman's blip inside the radar disc";
}

// The menu's highlight (the selection colour behind its first choice) at the
// left end of that line, where no letter is: the menu is on the screen.
void expect_menu_on_screen(const GameRun& run, const std::string& shot_file, double a)
{
    SCOPED_TRACE("aspect width " + std::to_string(a) + ", " + shot_file);
    const e2e::Picture shot = e2e::read_picture(run.file(shot_file));
    // HUD.qsf: the choices' box from x -0.45, its first line from y -0.22,
    // 0.05 high with 0.02 between lines, in the display's centred part.
    constexpr e2e::Picture::Colour kHighlight{140, 90, 30};
    int found = 0;
    for (const double x : {-0.43, -0.41, -0.39})
        for (const double y : {-0.205, -0.195}) {
            const double px = 0.5 + x / 2.0 / a, py = 0.5 + y / 1.5;
            if (shot.near(px, py, kHighlight, 24)) ++found;
        }
    EXPECT_EQ(found, 6) << "the menu's first choice is not highlighted on the screen";
}

TEST(InGameMenu, EscapePausesOnTheMenuLeaveGoesToTheMainMenuWhereSinglePlayerStartsAgainAndQuitEndsWithOne)
{
    GameRun run("ingame_menu", "sp_hud");
    // Map one: the radar, the scores key held, "t" opening the console line
    // and "a" typed into it, the menu key cancelling the line, the menu key
    // again, a screenshot of the menu, S to "Leave to main menu" and Return.
    // The main menu's autopilot starts sandpit again 0.2 s later. Map two:
    // the menu key, S twice to "Quit game", Return.
    Input input;
    input.screenshot(1.0);
    input.key(1.5, kGrave, 0.8).screenshot(2.0);
    input.typed(2.5, 't').typed(2.7, 'a').key(2.9, kEscape);
    input.key(3.5, kEscape).screenshot(4.0).letter_s(4.5).key(5.0, kReturn);
    input.key(8.0, kEscape).letter_s(8.5).letter_s(8.8).key(9.5, kReturn);
    int main_menus = 0;
    const RunResult result = play(run, "1.000000", input, [&](const e2e::LogLine& line) {
        if (line.text == "Menu: main") ++main_menus;
    });
    e2e::expect_clean_exit(result, 1);
    EXPECT_EQ(main_menus, 2) << "the main menu at the start and after leaving\n" << result.transcript();

    const auto hud = e2e::read_profile(run, "probe_hud");
    EXPECT_EQ(hud->get_integer("hud", "init_count"), 2) << "sandpit did not start again";
    // The menu key that cancelled the console line opened no menu.
    EXPECT_EQ(hud->get_integer("menu", "opened"), 2);
    EXPECT_EQ(hud->get_string("menu", "picked"), "quit");
    EXPECT_EQ(hud->get_integer("hud", "player_car"), 1) << "no car of the player's in the second game";
    // The game stood still while the menu was open: the script clock, which
    // a single-player pause stops, moved on by at most a frame.
    EXPECT_LT(e2e::number(*hud, "menu", "open_time"), 0.07);
    EXPECT_EQ(hud->get_integer("scores", "note_shown"), 1);
    EXPECT_EQ(hud->get_integer("scores", "shown"), 0) << "session scores in single player";
    expect_radar_disc(run, "dump/shot0000.tga", 1.0);
    expect_menu_on_screen(run, "dump/shot0002.tga", 1.0);
}

// "Resume game" picked with the mouse gives the game back only once the
// button is up: the click fires no round, however long it is held. A click in
// the game afterwards fires as ever. The menu opens with its pointer over
// "Resume game", and the display notes the ammunition at each opening.
TEST(InGameMenu, ResumeGamePickedWithTheMouseFiresNothingAndTheNextClickInTheGameFires)
{
    GameRun run("ingame_menu_resume_click", "sp_hud");
    Input input;
    double at = 1.0;
    for (const double hold : {0.05, 0.1, 0.4}) {
        input.key(at, kEscape).click(at + 0.5, hold);
        at += 1.5;
    }
    // The menu once more and Esc back; a plain click; the menu again, the
    // pointer down two lines to "Quit game" and a click.
    input.key(at, kEscape).key(at + 0.5, kEscape).click(at + 1.0, 0.1);
    input.key(at + 2.0, kEscape).mouse(at + 2.5, 0, 2 * kMenuLinePixels).click(at + 3.0, 0.1);
    const RunResult result = play(run, "1.000000", input);
    e2e::expect_clean_exit(result, 1);

    const auto hud = e2e::read_profile(run, "probe_hud");
    EXPECT_EQ(hud->get_integer("menu", "opened"), 5);
    EXPECT_EQ(hud->get_string("menu", "picked"), "quit");
    const std::string trail = hud->get_string("menu", "ammo_at_open");
    std::vector<int> ammo;
    static const std::regex count("-?[0-9]+");
    for (auto it = std::sregex_iterator(trail.begin(), trail.end(), count); it != std::sregex_iterator(); ++it)
        ammo.push_back(std::stoi(it->str()));
    ASSERT_EQ(ammo.size(), 5u) << "the ammunition at each opening of the menu: " << trail;
    EXPECT_GT(ammo[0], 0) << "the player's car has no ammunition";
    for (std::size_t i = 1; i < 4; ++i)
        EXPECT_EQ(ammo[i], ammo[0]) << "the click on \"Resume game\" before opening " << i + 1 << " fired: " << trail;
    EXPECT_LT(ammo[4], ammo[3]) << "the click in the game fired nothing: " << trail;
}

TEST(InGameMenu, TheRadarAndTheMenuAreOnTheScreenAtEveryAspectOfTheConfiguration)
{
    const std::vector<std::string> aspects = config_aspects();
    ASSERT_GE(aspects.size(), 3u) << "config.xml offers fewer aspects than the game has";
    // 4:3 is the first check's; each other aspect: the radar, then the menu
    // and "Quit game".
    Input input;
    input.screenshot(1.0).key(1.5, kEscape).screenshot(2.0).letter_s(2.5).letter_s(2.8).key(3.5, kReturn);
    for (std::size_t i = 0; i < aspects.size(); ++i) {
        const double a = std::stod(aspects[i]);
        if (std::abs(a - 1.0) < 1e-3) continue;
        const GameRun run("radar_aspect_" + std::to_string(i), "sp_hud");
        const RunResult result = play(run, aspects[i], input);
        e2e::expect_clean_exit(result, 1, "aspect " + aspects[i]);
        EXPECT_EQ(e2e::read_profile(run, "probe_hud")->get_integer("hud", "cinema_mode"), 0);
        expect_radar_disc(run, "dump/shot0000.tga", a);
        expect_menu_on_screen(run, "dump/shot0001.tga", a);
    }
}

}  // namespace ingame_menu_checks
