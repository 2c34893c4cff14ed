// The menus at the screen sizes and aspects a player picks: 800 x 600 and
// 1280 x 1024 with "4:3", 1280 x 800 with "16:10" and 1920 x 1080 with "16:9".
// Each size runs on an X server of its own (Xvfb) that offers just that size,
// so the program's full screen is exactly it. One start per size visits main,
// options, main, multiplayer and main again by the player's own input: in each
// menu a screenshot, the mouse 5000 pixels left and up and a click there, then
// a known move onto a pick and a click on it (content/ci/menu_screens). The
// checks: no text is cut at the edges of the picture, the menu font's
// descenders are drawn, the options list shows its last line, and the menu
// probe finds the pointer on screen after each push to the corner and every
// pick made from there.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "Source/Shell/script_database.h"
#include "tests/e2e/checks.h"
#include "tests/e2e/game_run.h"
#include "tests/e2e/picture.h"

namespace {

using e2e::GameRun;
using e2e::Picture;
using e2e::RunResult;

// An X server of its own for one check, of one screen size; the server picks a
// free display number itself and tells it once it accepts clients; it does not
// reset when its last client leaves, so the program can follow the seeding tool.
class ScreensXServer {
public:
    explicit ScreensXServer(const std::string& size)
    {
        int ready[2];
        if (pipe(ready) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            close(ready[0]);
            const int quiet = open("/dev/null", O_WRONLY);
            dup2(quiet, 1);
            dup2(quiet, 2);
            const std::string fd = std::to_string(ready[1]), screen = size + "x24";
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp", "-noreset",
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        close(ready[1]);
        std::string number;
        pollfd wait{ready[0], POLLIN, 0};
        // A loaded machine may take a while to start the server.
        while (pid_ > 0 && poll(&wait, 1, 30000) > 0) {
            char c = 0;
            if (read(ready[0], &c, 1) != 1 || c == '\n') break;
            number += c;
        }
        close(ready[0]);
        if (!number.empty()) display_ = ":" + number;
    }
    ~ScreensXServer()
    {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
    ScreensXServer(const ScreensXServer&) = delete;
    ScreensXServer& operator=(const ScreensXServer&) = delete;

    // ":N", or empty when no server started.
    const std::string& display() const { return display_; }

private:
    pid_t pid_ = -1;
    std::string display_;
};

struct ScreenSize {
    const char* name;
    const char* size;    // Xvfb's screen, "WxH"
    const char* aspect;  // the aspect width factor config.xml gives the choice
    double factor;
};

void PrintTo(const ScreenSize& size, std::ostream* out) { *out << size.name; }

// The part of a screenshot that the menu draws in: the full height and 1/a of
// the width, in the middle. Points are fractions of that part.
struct MenuView {
    const Picture& shot;
    double factor;

    std::uint32_t left() const { return std::uint32_t((1.0 - 1.0 / factor) / 2.0 * shot.width + 0.5); }
    std::uint32_t right() const { return shot.width - left(); }
    std::uint32_t x(double fx) const { return left() + std::uint32_t(fx * (right() - left())); }
    std::uint32_t y(double fy) const { return std::uint32_t(fy * shot.height); }
    std::uint32_t pixel(std::uint32_t px, std::uint32_t py) const { return shot.pixels[std::size_t(py) * shot.width + px]; }
};

int red(std::uint32_t p) { return int((p >> 16) & 0xFF); }
int green(std::uint32_t p) { return int((p >> 8) & 0xFF); }
int blue(std::uint32_t p) { return int(p & 0xFF); }

// The menus' texts are white or pale yellow; the backdrop, the picks, the
// fields and the logo's halo are none of these.
bool text_ink(std::uint32_t p) { return red(p) >= 220 && green(p) >= 190; }

// Text pixels in the strips along the menu's four edges: a text cut by an edge
// leaves some there; the pointer is in the middle when the screenshots are taken.
int ink_at_the_edges(const MenuView& view)
{
    const std::uint32_t across = std::max(2u, (view.right() - view.left()) / 160),
                        down = std::max(2u, view.shot.height / 160);
    int count = 0;
    for (std::uint32_t py = 0; py < view.shot.height; ++py) {
        for (std::uint32_t px = view.left(); px < view.right(); ++px) {
            const bool edge = px < view.left() + across || px >= view.right() - across || py < down ||
                              py >= view.shot.height - down;
            if (edge && text_ink(view.pixel(px, py))) ++count;
        }
    }
    return count;
}

// Text pixels in a box of the menu, in fractions of it.
int ink_in(const MenuView& view, double x0, double y0, double x1, double y1)
{
    int count = 0;
    for (std::uint32_t py = view.y(y0); py < view.y(y1); ++py)
        for (std::uint32_t px = view.x(x0); px < view.x(x1); ++px) count += text_ink(view.pixel(px, py));
    return count;
}

// The letters of a white caption on a pick (the box in fractions of the menu)
// as runs of inked columns, each with its lowest inked row; returns how many
// reach below the caption's baseline (the lowest row most letters share) by at
// least `depth` pixels.
int letters_below_the_baseline(const MenuView& view, double x0, double y0, double x1, double y1, int depth)
{
    // Against the pick's orange, half white is well above its blue.
    const auto white = [](std::uint32_t p) { return blue(p) >= 150 && green(p) >= 190; };
    std::vector<int> bottoms;
    int bottom = -1;
    for (std::uint32_t px = view.x(x0); px <= view.x(x1); ++px) {
        int lowest = -1;
        for (std::uint32_t py = view.y(y0); px < view.x(x1) && py < view.y(y1); ++py)
            if (white(view.pixel(px, py))) lowest = int(py);
        if (lowest >= 0) {
            bottom = std::max(bottom, lowest);
        } else if (bottom >= 0) {
            bottoms.push_back(bottom);
            bottom = -1;
        }
    }
    if (bottoms.empty()) return 0;
    std::vector<int> sorted = bottoms;
    std::nth_element(sorted.begin(), sorted.begin() + std::ptrdiff_t(sorted.size() / 2), sorted.end());
    const int baseline = sorted[sorted.size() / 2];
    return int(std::count_if(bottoms.begin(), bottoms.end(), [&](int b) { return b >= baseline + depth; }));
}

// The pointer model at depth 1, 9 units before the menu camera (60 degree
// lens): the screen shows 5.196 units either side of the middle and 3.897 up
// and down.
double pointer_on_screen_x(double x) { return 0.5 + x / (2.0 * 5.196); }
double pointer_on_screen_y(double y) { return 0.5 - y / (2.0 * 3.897); }

// The clicks a menu recorded: every even one (click0, click2, ...) after the
// push to the corner, every odd one on the pick named in `picks`.
void expect_clicks(const ScriptDatabase& probe, const std::string& menu, const std::vector<std::string>& picks,
                   const std::string& size)
{
    ASSERT_EQ(probe.get_integer(menu, "clicks"), std::int32_t(2 * picks.size())) << size << " " << menu;
    for (std::size_t i = 0; i < picks.size(); ++i) {
        const std::string corner = "click" + std::to_string(2 * i), pick = "click" + std::to_string(2 * i + 1);
        const double x = e2e::number(probe, menu, corner + "_x"), y = e2e::number(probe, menu, corner + "_y");
        const double sx = pointer_on_screen_x(x), sy = pointer_on_screen_y(y);
        EXPECT_TRUE(sx > 0.0 && sx < 0.05 && sy > 0.0 && sy < 0.05)
            << size << " " << menu << ": after the push to the corner the pointer is at " << x << ", " << y
            << " (screen " << sx << ", " << sy << ")";
        EXPECT_EQ(probe.get_string(menu, corner + "_picked"), "") << size << " " << menu;
        EXPECT_EQ(probe.get_string(menu, pick + "_picked"), picks[i]) << size << " " << menu << " " << pick;
    }
}

class MenuScreens : public ::testing::TestWithParam<ScreenSize> {};

TEST_P(MenuScreens, EveryMenuFitsTheScreenAndThePointerStaysOnIt)
{
    const ScreenSize& size = GetParam();
    const ScreensXServer server(size.size);
    ASSERT_FALSE(server.display().empty()) << "Xvfb did not start (scripts/install-deps installs it)";
    GameRun run(std::string("menu_screens_") + size.name, "menu_screens");
    const std::map<std::string, std::string> display = {{"SDL_VIDEODRIVER", "x11"}, {"DISPLAY", server.display()}};
    const RunResult seeded = run.run_program(CORVANE_REGSEED, {"game", size.aspect, "fullscreen"}, {}, display);
    ASSERT_EQ(seeded.exit_code, 0) << seeded.transcript();
    std::map<std::string, std::string> environment = display;
    environment["CORVANE_INPUT_PLAYBACK"] = run.file("screens.inp").string();
    const RunResult result = run.run({}, environment, std::chrono::seconds(120));
    e2e::expect_clean_exit(result, 0, size.name);

    const auto probe = e2e::read_profile(run, "probe_menu");
    EXPECT_EQ(probe->get_integer("menu", "main_visits"), 3);
    expect_clicks(*probe, "main", {"pick_options", "pick_multi"}, size.name);
    expect_clicks(*probe, "options", {"pick_back"}, size.name);
    expect_clicks(*probe, "multiplayer", {"pick_back"}, size.name);
    // All 29 key actions have a row of the bindings list.
    EXPECT_EQ(probe->get_integer("options", "binding_lines"), 29);
    EXPECT_EQ(probe->get_integer("options", "can_scroll_down"), 0);

    const Picture main = e2e::read_picture(run.file("dump/shot0000.tga"));
    const Picture options = e2e::read_picture(run.file("dump/shot0001.tga"));
    const Picture lobby = e2e::read_picture(run.file("dump/shot0002.tga"));
    ASSERT_EQ(main.width, std::uint32_t(std::stoul(size.size)));
    const std::pair<const char*, const Picture*> shots[] = {{"main", &main}, {"options", &options}, {"lobby", &lobby}};
    for (const auto& [name, shot] : shots) {
        const MenuView view{*shot, size.factor};
        EXPECT_EQ(ink_at_the_edges(view), 0) << size.name << " " << name << ": text at the edges of the menu";
        EXPECT_GT(ink_in(view, 0.3, 0.0, 0.7, 0.12), 0) << size.name << " " << name << ": no title";
    }
    // "Single player" on its pick: g, p and y reach below the baseline, by
    // two of the font's four descender texels (a line is 21 texels).
    const MenuView main_view{main, size.factor};
    const int descender = std::max(1, int(0.035 / 1.5 * main.height * 2.0 / 21.0));
    EXPECT_EQ(letters_below_the_baseline(main_view, 0.06, 0.283, 0.335, 0.37, descender), 3) << size.name;
    // The last binding line, "Ingame Menu" (action 28), in the list's first
    // column: row 28 of text size 0.035 from the list's top at -0.56.
    const MenuView options_view{options, size.factor};
    const double top = (-0.56 + 28 * 0.035 + 0.75) / 1.5, bottom = (-0.56 + 29 * 0.035 + 0.75) / 1.5;
    EXPECT_GT(ink_in(options_view, 0.05, top, 0.4, bottom), 0) << size.name << ": no last binding line";
    EXPECT_EQ(ink_in(options_view, 0.05, bottom, 0.4, bottom + 0.02), 0) << size.name << ": a line below the last";
}

const ScreenSize kScreenSizes[] = {
    {"800x600_4_3", "800x600", "1.000000", 1.0},
    {"1280x1024_4_3", "1280x1024", "1.000000", 1.0},
    {"1280x800_16_10", "1280x800", "1.200000", 1.2},
    {"1920x1080_16_9", "1920x1080", "1.333333", 1.333333},
};

INSTANTIATE_TEST_SUITE_P(Sizes, MenuScreens, ::testing::ValuesIn(kScreenSizes),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
