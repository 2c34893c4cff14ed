// The program from start to end over the built data: the first start with its
// settings dialog, the menus with their autopilot and input playback, the pointer
// picking at the tip the player sees, the bindings file the menus write, the
// aspect bars, enciphered menu scripts and the files the program cannot start
// without. Every check also fails on a message box it did not expect, on a crash
// and on a hang.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "Source/Shell/script_database.h"
#include "platform/win32/registry_store.h"
#include "tests/e2e/checks.h"
#include "tests/e2e/game_run.h"
#include "tests/e2e/picture.h"

namespace {

using e2e::GameRun;
using e2e::kGameKey;
using e2e::Picture;
using e2e::RunResult;
using e2e::expect_clean_exit;
using e2e::read_profile;

constexpr Picture::Colour kBackdrop{32, 64, 128};

std::string registry_text(const GameRun& run, const std::string& name)
{
    win32::RegistryStore store(run.registry_folder().string());
    const auto value = store.value(win32::RegistryRoot::HKEY_CURRENT_USER, kGameKey, name);
    if (!value) return "<missing>";
    std::string text = value->data;
    if (!text.empty() && text.back() == '\0') text.pop_back();
    return text;
}

// Input playbacks (seconds since the first pass of the main loop): the quit chord
// (left Alt + F4) alone, and after the screenshot key (SysRq).
constexpr char kQuitChord[] = "1.0 key_down 56\n1.1 key_down 62\n1.2 key_up 62\n1.3 key_up 56\n";
constexpr char kScreenshotThenQuit[] =
    "1.0 key_down 183\n1.1 key_up 183\n1.5 key_down 56\n1.6 key_down 62\n1.7 key_up 62\n1.8 key_up 56\n";

// Writes the playback into the run's folder and names it for the program.
std::map<std::string, std::string> written_playback(const GameRun& run, const std::string& events)
{
    run.write("playback.inp", events);
    return {{"CORVANE_INPUT_PLAYBACK", run.file("playback.inp").string()}};
}

// The element of one control in a bindings file, or "" when it has none.
std::string controll_block(const std::string& bindings, const std::string& name)
{
    const auto start = bindings.find("<controll name=\"" + name + "\"");
    if (start == std::string::npos) return {};
    return bindings.substr(start, bindings.find("</controll>", start) - start);
}

// What a menu round trip leaves behind: both menus visited as the autopilot
// planned, a screenshot of the main menu taken on the second visit (the
// playback waits for it), and the player's bindings file.
void expect_menu_round_trip(const GameRun& run, const RunResult& result)
{
    expect_clean_exit(result, 0);
    EXPECT_EQ(result.find("Input playback: "), nullptr) << result.transcript();
    const auto visits = read_profile(run, "probe_menu");
    EXPECT_EQ(visits->get_integer("menu", "main_visits"), 2);
    EXPECT_EQ(visits->get_integer("menu", "options_visits"), 1);

    const Picture shot = e2e::read_picture(run.file("dump/shot0000.tga"));
    // Backdrop below the title, between the picks and the logo, and in three corners
    // clear of the logo's halo; the autopilot hides the snow, so no flake covers one.
    const std::pair<double, double> backdrop[] = {{0.4, 0.2}, {0.05, 0.95}, {0.95, 0.95}, {0.95, 0.05}, {0.5, 0.62}};
    for (const auto& [x, y] : backdrop) EXPECT_TRUE(shot.near(x, y, kBackdrop, 3)) << x << ", " << y;
    // The logo, right of the centre, however it rocks: the halo behind it would
    // pass for anything not backdrop, but only the logo has white (its border
    // and the ring round its disc); the halo's brightest is cream.
    int logo_pixels = 0;
    for (double x = 0.6; x < 0.84; x += 0.004) {
        for (double y = 0.3; y < 0.52; y += 0.004) logo_pixels += shot.near(x, y, {255, 255, 255}, 3) ? 1 : 0;
    }
    EXPECT_GT(logo_pixels, 0);
    // In its own colours (logo.img: a red disc and a blue triangle), which a
    // halo drawn over it instead of behind it would wash out.
    for (const Picture::Colour colour : {Picture::Colour{0xb0, 0x20, 0x20}, Picture::Colour{0x20, 0x40, 0xb0}}) {
        int pixels = 0;
        for (double x = 0.6; x < 0.94; x += 0.004) {
            for (double y = 0.26; y < 0.56; y += 0.004) pixels += shot.near(x, y, colour, 6) ? 1 : 0;
        }
        EXPECT_GT(pixels, 100) << "logo pixels of " << colour.r << ", " << colour.g << ", " << colour.b;
    }

    const std::string bindings = e2e::read_file(run.file("bindings.xml"));
    ASSERT_FALSE(bindings.empty());
    EXPECT_NE(bindings.find("\r\n\t"), std::string::npos) << "CR LF line ends and tab indents";
    EXPECT_EQ(bindings.find("\n", bindings.find_first_of('\n') + 1) - 1,
              bindings.find("\r\n", bindings.find_first_of('\n') + 1))
        << "every line ends in CR LF";
    // Attributes in name order; the steering axis on A (inverted) and D, not the mouse.
    const std::string turn = controll_block(bindings, "Turn Left/Right");
    EXPECT_NE(turn.find("<binding device=\"KEBD 1\" invert=\"true\" object=\"A\"/>"), std::string::npos) << turn;
    EXPECT_NE(turn.find("<binding device=\"KEBD 1\" invert=\"false\" object=\"D\"/>"), std::string::npos) << turn;
    EXPECT_EQ(bindings.find("MOUSE_X"), std::string::npos);
}

TEST(FirstStart, SetupOnlyStoresTheDialogsChoiceAndNeverShowsTheMainWindow)
{
    GameRun run("first_start");
    const RunResult result = run.run({"-setuponly"}, {{"CORVANE_UI_ANSWERS", "ok"}});
    expect_clean_exit(result, 0);
    EXPECT_EQ(registry_text(run, "d3d_options").size(), 92u);
    EXPECT_EQ(registry_text(run, "display_d3d_options"), "no");
    EXPECT_NE(registry_text(run, "aspect_id"), "<missing>");
    EXPECT_NE(registry_text(run, "aspect_width"), "<missing>");
    EXPECT_NE(result.find("Splash: bitmap112"), nullptr) << result.transcript();
    EXPECT_EQ(result.find("Main window shown"), nullptr) << result.transcript();
    EXPECT_FALSE(std::filesystem::exists(run.file("bindings.xml")));
}

TEST(MenuRoundTrip, MainOptionsMainThenScreenshotAndQuitChord)
{
    GameRun run("menu_round_trip");
    run.seed({"game", "1.000000", "fullscreen"});
    const RunResult result = run.run({}, {{"CORVANE_INPUT_PLAYBACK", run.file("menu.inp").string()}});
    expect_menu_round_trip(run, result);
    const auto splash = result.find("Splash: ");
    const auto menu = result.find("Menu: main");
    ASSERT_NE(splash, nullptr) << result.transcript();
    ASSERT_NE(menu, nullptr) << result.transcript();
    // The splash stays until the program's whole-seconds counter, read just before
    // the splash's line, has moved on by two: more than one second, however the
    // seconds fall (two when the start-up stays within its first second).
    EXPECT_GT(menu->seconds - splash->seconds, 1.0) << "the splash closed before the seconds counter moved on by two";
}

TEST(EncipheredMenus, TheEncipheredMainScriptRunsTheSameRoundTrip)
{
    GameRun run("enciphered_menus", "menu_round_trip");
    run.encipher("data/menu/main/main.qsf");
    std::filesystem::remove(run.file("data/menu/main/main.qsf"));  // a plain script would win
    run.seed({"game", "1.000000", "fullscreen"});
    const RunResult result = run.run({}, {{"CORVANE_INPUT_PLAYBACK", run.file("menu.inp").string()}});
    expect_menu_round_trip(run, result);
}

TEST(Bindings, AStoredBindingStaysAndOnlyUnboundActionsGetDefaults)
{
    GameRun run("bindings_fixture");
    std::filesystem::copy_file(run.file("bindings_fixture.xml"), run.file("bindings.xml"));
    run.seed({"game"});
    const RunResult result = run.run({}, written_playback(run, kQuitChord));
    expect_clean_exit(result, 0);
    const std::string bindings = e2e::read_file(run.file("bindings.xml"));
    const std::string accelerate = controll_block(bindings, "Accelerate");
    EXPECT_NE(accelerate.find("object=\"UP\""), std::string::npos) << bindings;
    EXPECT_EQ(accelerate.find("object=\"W\""), std::string::npos) << "no default added to a bound action";
    EXPECT_NE(controll_block(bindings, "Brake/Reverse").find("object=\"S\""), std::string::npos)
        << "defaults for the actions without one";
}

TEST(Rebinding, AKeyPressedAfterSelectingALineBindsOnlyThatAction)
{
    GameRun run("rebinding");
    run.seed({"game"});
    const RunResult result = run.run({}, {{"CORVANE_INPUT_PLAYBACK", run.file("rebinding.inp").string()}});
    expect_clean_exit(result, 0);
    const std::string bindings = e2e::read_file(run.file("bindings.xml"));
    const std::string bound_to_k = "object=\"K\"";
    EXPECT_NE(controll_block(bindings, "Primary Fire").find(bound_to_k), std::string::npos) << bindings;
    EXPECT_EQ(bindings.find(bound_to_k), bindings.rfind(bound_to_k)) << "K is bound to one action only";
}

TEST(Aspect, ANarrowerAspectLeavesBlackBarsAtTheSides)
{
    GameRun run("aspect");
    run.seed({"game", "1.333333", "fullscreen"});
    const RunResult result = run.run({}, written_playback(run, kScreenshotThenQuit));
    expect_clean_exit(result, 0);
    const Picture shot = e2e::read_picture(run.file("dump/shot0000.tga"));
    for (const double x : {0.01, 0.06, 0.12, 0.88, 0.94, 0.99}) {
        for (const double y : {0.1, 0.5, 0.9}) EXPECT_TRUE(shot.near(x, y, {0, 0, 0}, 0)) << x << ", " << y;
    }
    EXPECT_TRUE(shot.near(0.5, 0.62, kBackdrop, 3));  // below the pointer, between the picks and the logo
}

// The main menu's pointer, a white arrow pointing up, at depth 1, 9 units
// before the menu camera (60 degree lens): the screen shows 5.196 units either
// side of the middle and 3.897 up and down there. The picks lie at depth 0, so
// a pointer point covers the pick point 10/9 as far from the middle.
constexpr double kPointerHalfWidth = 5.196, kPointerHalfHeight = 3.897;
constexpr Picture::Colour kQuitColour{0x60, 0x20, 0x20};

// Where the drawn arrow's tip is in a screenshot of the main menu, and how
// many pixels below it Quit's top edge lies beside the arrow (negative: above
// it); `x`, `y` is the pointer's position, which the search starts from.
struct TipOverQuit {
    int column = -1, row = -1;
    int edge_below = 0;
    bool edge_found = false;
};

TipOverQuit tip_over_quit(const Picture& shot, double x, double y)
{
    const double scale = shot.height / (2.0 * kPointerHalfHeight);  // pixels a unit at the pointer's depth
    const int cx = int((0.5 + x / (2.0 * kPointerHalfWidth)) * shot.width);
    const int cy = int((0.5 - y / (2.0 * kPointerHalfHeight)) * shot.height);
    const auto near = [&](int column, int row, Picture::Colour c, int tolerance) {
        const std::uint32_t p = shot.pixels[std::size_t(row) * shot.width + std::size_t(column)];
        return std::abs(int(p >> 16 & 0xFF) - c.r) <= tolerance && std::abs(int(p >> 8 & 0xFF) - c.g) <= tolerance &&
               std::abs(int(p & 0xFF) - c.b) <= tolerance;
    };
    TipOverQuit tip;
    // The arrow's topmost white row within half a unit of the pointer's
    // position (the arrow is 0.4 long and 0.25 wide); the captions' letters
    // lie farther off.
    const int reach = int(0.5 * scale);
    for (int row = std::max(0, cy - reach); tip.row < 0 && row < std::min(int(shot.height), cy + reach); ++row) {
        int first = -1, last = -1;
        for (int column = std::max(0, cx - reach / 2); column < std::min(int(shot.width), cx + reach / 2); ++column) {
            if (!near(column, row, {255, 255, 255}, 24)) continue;
            if (first < 0) first = column;
            last = column;
        }
        if (first >= 0) tip = {(first + last) / 2, row};
    }
    if (tip.row < 0) return tip;
    // Quit's top edge a quarter unit right of the tip, clear of the arrow's
    // head: the first row of Quit's colour under the backdrop's.
    const int column = tip.column + int(0.25 * scale);
    for (int row = std::max(1, tip.row - reach); !tip.edge_found && row < tip.row + reach; ++row) {
        if (near(column, row, kQuitColour, 8) && near(column, row - 1, kBackdrop, 8)) {
            tip.edge_below = row - tip.row;
            tip.edge_found = true;
        }
    }
    return tip;
}

// Where a move from the main menu's top-left corner (x -5.1, y 3.8, where a
// push into it stops the pointer) takes the pointer: pixels of mouse motion,
// each 0.01 units, downwards for y.
struct CornerMove {
    int across, down;
};

// The playback of clicks made from that corner, after the main menu has come:
// for each, the push to the corner; Shift (42) pressed and let go, which puts
// the move from the corner in a later frame than the push, so the corner's
// stop never swallows it however slow a frame; the move; with `screenshots`
// a screenshot (SysRq, 183) of the pointer where it clicks; the click. The
// quit chord (left Alt 56 and F4 62) ends a run that no click ended.
std::string clicks_from_the_corner(const std::vector<CornerMove>& moves, bool screenshots)
{
    std::string playback = "wait Menu: main\n";
    int tenths = 5;
    const auto event = [&](const std::string& text) {
        playback += std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " " + text + "\n";
        tenths += 2;
    };
    for (const CornerMove& move : moves) {
        for (int push = 0; push < 5; ++push) event("mouse -1000 -1000");
        for (const char* text : {"key_down 42", "key_up 42"}) event(text);
        event("mouse " + std::to_string(move.across) + " " + std::to_string(move.down));
        if (screenshots)
            for (const char* text : {"key_down 183", "key_up 183"}) event(text);
        for (const char* text : {"button_down 0", "button_up 0"}) event(text);
    }
    for (const char* text : {"key_down 56", "key_down 62", "key_up 62", "key_up 56"}) event(text);
    return playback;
}

// A click of the main menu, the pointer moved from the top-left corner
// straight down onto Quit's column: where the drawn tip stands against Quit's
// top edge, and what the click picks.
struct TipClick {
    const char* where;
    int down;            // pointer pixels from the corner
    int edge_below;      // pointer pixels from the tip down to Quit's edge
    const char* picked;  // the menu probe's pick
};

TEST(MenuPointer, TheMainMenuPicksAtTheTipOfTheArrowThePlayerSees)
{
    // Quit (3.2 x 0.8 at -3.5, -1.8) has its top edge, y -1.4, under the
    // pointer at y -1.26: 506 pixels (0.01 units each) below the corner's
    // y 3.8. Its left part, 80 pixels right of the corner's x -5.1, is clear
    // of its caption. The tip 6 pixels above the edge, then 6 inside it.
    constexpr int kAcross = 80;
    const TipClick clicks[] = {{"above Quit", 500, 6, ""}, {"inside Quit", 512, -6, "pick_quit"}};
    GameRun run("menu_pointer_tip", "menu_screens");
    run.seed({"game", "1.000000", "fullscreen"});
    std::vector<CornerMove> moves;
    for (const TipClick& click : clicks) moves.push_back({kAcross, click.down});
    const RunResult result = run.run({}, written_playback(run, clicks_from_the_corner(moves, true)));
    expect_clean_exit(result, 1);  // Quit's exit

    const auto probe = read_profile(run, "probe_menu");
    ASSERT_EQ(probe->get_integer("main", "clicks"), std::int32_t(std::size(clicks)));
    for (std::size_t i = 0; i < std::size(clicks); ++i) {
        const TipClick& click = clicks[i];
        SCOPED_TRACE(click.where);
        const std::string name = "click" + std::to_string(i);
        const double x = e2e::number(*probe, "main", name + "_x"), y = e2e::number(*probe, "main", name + "_y");
        EXPECT_NEAR(x, -5.1 + kAcross * 0.01, 1e-4);
        EXPECT_NEAR(y, 3.8 - click.down * 0.01, 1e-4);
        EXPECT_EQ(probe->get_string("main", name + "_picked"), click.picked);

        // The pick follows the tip the player sees: in the screenshot before
        // the click, Quit's edge lies as far from the drawn tip as the probe
        // says the pointer moved past it (a pointer pixel is near a picture's).
        const std::string file = "dump/shot000" + std::to_string(i) + ".tga";
        const Picture shot = e2e::read_picture(run.file(file));
        ASSERT_EQ(shot.width * 3, shot.height * 4) << "a 4:3 menu fills the picture";
        const TipOverQuit tip = tip_over_quit(shot, x, y);
        ASSERT_GE(tip.row, 0) << "no pointer drawn in " << file;
        ASSERT_TRUE(tip.edge_found) << "no top edge of Quit beside the tip at " << tip.column << ", " << tip.row
                                    << " in " << file;
        const double pixels = shot.height / (2.0 * kPointerHalfHeight) / 100.0;  // a pointer pixel's
        EXPECT_NEAR(tip.edge_below, click.edge_below * pixels, 2.0)
            << "the tip at " << tip.column << ", " << tip.row << " in " << file;
    }
}

// Clicks of the main menu just outside and just inside Quit's left and bottom
// edges, 3 pointer pixels off (a pointer pixel is about a screen pixel at
// 1024 x 768): the pick must follow the drawn tip out there too, where Quit's
// left edge lies 452 screen pixels left of the middle, not only near the
// middle. Quit spans x -5.1 to -1.9 and y -2.2 to -1.4 at the picks' depth,
// so the pointer, covering what lies 10/9 as far out, meets its edges at
// nine tenths of those.
struct EdgeClick {
    const char* where;
    double x, y;         // the pointer's position at the click
    const char* picked;  // the menu probe's pick
};

TEST(MenuPointer, QuitPicksUnderTheTipRightUpToItsLeftAndBottomEdges)
{
    constexpr double kLeft = -5.1 * 0.9, kBottom = -2.2 * 0.9, kMiddle = -1.8 * 0.9, kPixels = 3 * 0.01;
    // The left part of Quit, clear of its caption, for the click below it;
    // the click inside it ends the run.
    const EdgeClick clicks[] = {
        {"left of Quit", kLeft - kPixels, kMiddle, ""},
        {"below Quit", -4.3, kBottom - kPixels, ""},
        {"inside Quit's lower left corner", kLeft + kPixels, kBottom + kPixels, "pick_quit"},
    };
    GameRun run("menu_pointer_edges", "menu_screens");
    run.seed({"game", "1.000000", "fullscreen"});
    std::vector<CornerMove> moves;
    for (const EdgeClick& click : clicks)
        moves.push_back({int(std::lround((click.x + 5.1) * 100)), int(std::lround((3.8 - click.y) * 100))});
    const RunResult result = run.run({}, written_playback(run, clicks_from_the_corner(moves, false)));
    expect_clean_exit(result, 1);  // Quit's exit, not the quit chord's

    const auto probe = read_profile(run, "probe_menu");
    ASSERT_EQ(probe->get_integer("main", "clicks"), std::int32_t(std::size(clicks)));
    for (std::size_t i = 0; i < std::size(clicks); ++i) {
        const EdgeClick& click = clicks[i];
        SCOPED_TRACE(click.where);
        const std::string name = "click" + std::to_string(i);
        EXPECT_NEAR(e2e::number(*probe, "main", name + "_x"), click.x, 1e-4);
        EXPECT_NEAR(e2e::number(*probe, "main", name + "_y"), click.y, 1e-4);
        EXPECT_EQ(probe->get_string("main", name + "_picked"), click.picked);
    }
}

struct RequiredFile {
    const char* name;
    const char* removed[2];
    int exit_code;
    const char* message;
};

void PrintTo(const RequiredFile& row, std::ostream* out) { *out << row.name; }

class RequiredFiles : public ::testing::TestWithParam<RequiredFile> {};

TEST_P(RequiredFiles, AMissingFileEndsTheProgramWithItsMessage)
{
    const RequiredFile& row = GetParam();
    GameRun run(std::string("required_") + row.name);
    for (const char* removed : row.removed) {
        if (removed != nullptr) std::filesystem::remove(run.file(removed));
    }
    run.seed({"game"});
    const RunResult result = run.run({}, written_playback(run, kQuitChord));
    EXPECT_FALSE(result.timed_out) << result.transcript();
    EXPECT_EQ(result.signal, 0) << result.transcript();
    EXPECT_EQ(result.exit_code, row.exit_code) << result.transcript();
    const auto boxes = result.box_lines();
    ASSERT_FALSE(boxes.empty()) << result.transcript();
    for (const std::string& box : boxes) EXPECT_NE(box.find(row.message), std::string::npos) << box;
    EXPECT_LE(boxes.size(), 8u) << "the boxes end once they are answered" << result.transcript();
}

const RequiredFile kRequiredFiles[] = {
    {"render_methods", {"data/d3d/render_methods.txt", nullptr}, 255, "Could not find render methods file."},
    {"main_script", {"data/menu/main/main.qsf", "data/menu/main/main.qsf.enc"}, 1, "Could not find script for menu main"},
    {"font", {"data/graphics/fonts/latin/quellit.tga", nullptr}, 0, "Could not find font"},
};

INSTANTIATE_TEST_SUITE_P(Files, RequiredFiles, ::testing::ValuesIn(kRequiredFiles),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
