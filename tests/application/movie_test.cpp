#include <SDL.h>

#include "Source/Shell/movie_player.h"
#include "platform/dshow/fake/fake_graph.h"
#include "tests/application/application_support.h"

namespace {

using namespace application_test;
using namespace dinput8;

// Movies on the fake graph, in the application's main window.
class MovieTest : public ApplicationTest {
protected:
    MovieTest()
    {
        add_window();
        application->set_movie_graphs(graphs.factory());
        win32::testing::set_debug_output_sink([this](std::string_view text) { lines.emplace_back(text); });
    }
    ~MovieTest() override { win32::testing::set_debug_output_sink({}); }

    void push_key(SDL_Keycode key)
    {
        SDL_Event event{};
        event.type = SDL_KEYDOWN;
        event.key.windowID = SDL_GetWindowID(static_cast<SDL_Window*>(application->window()->handle()));
        event.key.keysym.sym = key;
        SDL_PushEvent(&event);
    }

    void push_focus(bool gained)
    {
        SDL_Event event{};
        event.type = SDL_WINDOWEVENT;
        event.window.windowID = SDL_GetWindowID(static_cast<SDL_Window*>(application->window()->handle()));
        event.window.event = gained ? SDL_WINDOWEVENT_FOCUS_GAINED : SDL_WINDOWEVENT_FOCUS_LOST;
        SDL_PushEvent(&event);
    }
    // The recorded calls whose text starts with `prefix`.
    std::vector<std::string> calls_starting(const std::string& prefix) const
    {
        std::vector<std::string> found;
        for (const std::string& call : graphs.calls)
            if (call.rfind(prefix, 0) == 0) found.push_back(call);
        return found;
    }

    std::size_t restores() const { return screenshot_device->restores; }

    dshow::fake::FakeGraphs graphs;
    std::vector<std::string> lines;
};

TEST_F(MovieTest, AMovieLeavesEachClockPausedOrRunningAsItFoundIt)
{
    for (const bool application_paused : {false, true}) {
        for (const bool interface_paused : {false, true}) {
            SCOPED_TRACE(std::to_string(application_paused) + " " + std::to_string(interface_paused));
            application_paused ? application_clock.pause() : application_clock.resume();
            interface_paused ? interface_clock.pause() : interface_clock.resume();
            graphs.polls = 0;
            graphs.polls_until_complete = 3;
            bool paused_meanwhile = false;
            at_pump(2, [&] { paused_meanwhile = application_clock.paused() && interface_clock.paused(); });
            application->play_movie("intro.avi");
            EXPECT_TRUE(paused_meanwhile);
            EXPECT_EQ(application_clock.paused(), application_paused);
            EXPECT_EQ(interface_clock.paused(), interface_paused);
            EXPECT_EQ(graphs.polls, 3);
        }
    }
}

TEST_F(MovieTest, EscapeTypedDuringTheMovieSkipsItInThatPass)
{
    graphs.polls_until_complete = 1000;
    // The first pump follows the start; loop pass n pumps for the (n+1)-th time.
    at_pump(4, [this] { push_key(SDLK_ESCAPE); });
    application->play_movie("intro.avi");
    EXPECT_EQ(graphs.polls, 3);
    EXPECT_EQ(graphs.calls.back(), "put_Visible(0)");
    EXPECT_EQ(graphs.references, 0);
}

TEST_F(MovieTest, HoldingTheInGameMenuKeyDoesNotSkipButReleasingItDoes)
{
    graphs.polls_until_complete = 1000;
    at_pump(2, [this] { set_key("Keys", DIK_ESCAPE, true); });
    at_pump(6, [this] { set_key("Keys", DIK_ESCAPE, false); });
    application->play_movie("intro.avi");
    EXPECT_EQ(graphs.polls, 5);
}

struct Failure {
    const char* name;
    std::function<void(dshow::fake::FakeGraphs&)> set_up;
};

TEST_F(MovieTest, AMovieThatCannotPlayIsSkippedSilentlyAndTheDeviceIsStillRestored)
{
    for (const Failure& c : {
             Failure{"no graph", [](auto& g) { g.fail_create = true; }},
             Failure{"render", [](auto& g) { g.fail_render = true; }},
             Failure{"no media event", [](auto& g) { g.missing.insert(dshow::IID::IMediaEvent); }},
             Failure{"no video window", [](auto& g) { g.missing.insert(dshow::IID::IVideoWindow); }},
             Failure{"run", [](auto& g) { g.fail_run = true; }},
         }) {
        SCOPED_TRACE(c.name);
        graphs = {};
        application->set_movie_graphs(graphs.factory());
        c.set_up(graphs);
        lines.clear();
        const std::size_t restored = restores();
        application->play_movie("data\\movies\\intro.avi");
        EXPECT_TRUE(boxes.empty());
        EXPECT_EQ(restores(), restored + 1);
        EXPECT_EQ(graphs.polls, 0);
        EXPECT_EQ(graphs.references, 0);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find("Unable to play \"data\\movies\\intro.avi\""), std::string::npos);
        EXPECT_TRUE(application->running());
    }
}

TEST_F(MovieTest, ANameLongerThan259CharactersFailsWithoutAGraph)
{
    application->play_movie(std::string(260, 'm'));
    EXPECT_EQ(graphs.graphs_made, 0);
    application->play_movie(std::string(259, 'm'));
    EXPECT_EQ(graphs.graphs_made, 1);
}

TEST_F(MovieTest, AMovieWithoutSoundPlaysAndOneInAWindowIsPlacedOverTheClientArea)
{
    graphs.missing.insert(dshow::IID::IBasicAudio);
    application->play_movie("intro.avi");
    const std::vector<std::string> expected = {
        "RenderFile(intro.avi)", "QueryInterface(IMediaControl)", "QueryInterface(IMediaEvent)",
        "QueryInterface(IVideoWindow)", "QueryInterface(IBasicAudio)", "put_Visible(0)", "put_WindowStyleEx(0)",
        "put_MessageDrain(window)", "put_Owner(window)", "put_WindowStyle(1073741824)",
        "SetWindowPosition(0, 0, 320, 240)", "put_AutoShow(-1)", "put_Caption(Corvane Video Window)", "Run()",
        "put_FullScreenMode(0)", "put_MessageDrain(null)", "put_Visible(0)"};
    EXPECT_EQ(graphs.calls, expected);
}

TEST_F(MovieTest, AFullScreenMovieTakesTheScreen)
{
    application->window()->set_windowed(false);
    application->play_movie("intro.avi");
    const std::vector<std::string> expected = {
        "put_Owner(null)", "put_WindowStyle(134217728)", "put_AutoShow(0)", "put_Caption(Corvane Video Window)",
        "put_Visible(0)", "put_FullScreenMode(-1)", "put_Visible(-1)", "Run()"};
    const auto first = std::find(graphs.calls.begin(), graphs.calls.end(), "put_Owner(null)");
    ASSERT_NE(first, graphs.calls.end());
    EXPECT_EQ(std::vector<std::string>(first, first + static_cast<std::ptrdiff_t>(expected.size())), expected);
}

TEST_F(MovieTest, AQuitDuringTheMovieStopsItAndEndsTheLoopWithItsCode)
{
    graphs.polls_until_complete = 1000;
    application->request_menu("main");
    const int code = run({[this] {
        at_pump(3, [] { win32::post_quit(3); });
        application->play_movie("intro.avi");
    }});
    EXPECT_EQ(code, 3);
    EXPECT_EQ(graphs.polls, 2);
    EXPECT_NE(std::find(graphs.calls.begin(), graphs.calls.end(), "Stop()"), graphs.calls.end());
    EXPECT_EQ(log, (std::vector<std::string>{"make main paused input", "enter main", "frame main", "leave main"}));
}

struct FocusCase {
    const char* name;
    int lost_at_pump;    // 0: the focus stays
    int gained_at_pump;  // 0: it does not come back
    std::vector<std::string> volumes;
};

TEST_F(MovieTest, InAWindowLosingTheFocusMutesTheMovieAndRegainingItRestoresFullVolume)
{
    for (const FocusCase& c : {
             FocusCase{"focus kept", 0, 0, {}},
             FocusCase{"lost", 3, 0, {"put_Volume(-10000)"}},
             FocusCase{"lost and regained", 3, 6, {"put_Volume(-10000)", "put_Volume(0)"}},
         }) {
        SCOPED_TRACE(c.name);
        graphs.calls.clear();
        graphs.polls = 0;
        graphs.polls_until_complete = 9;
        if (c.lost_at_pump != 0) at_pump(c.lost_at_pump, [this] { push_focus(false); });
        if (c.gained_at_pump != 0) at_pump(c.gained_at_pump, [this] { push_focus(true); });
        application->play_movie("intro.avi");
        EXPECT_EQ(calls_starting("put_Volume"), c.volumes);
        EXPECT_EQ(graphs.polls, 9) << "the movie plays on";
        push_focus(true);
        application->pump_messages();
        for (const int hook : hooks) win32::remove_pump_hook(hook);
        hooks.clear();
    }
}

TEST_F(MovieTest, FullScreenSwitchingAwayEndsTheMovieWhileKeepingTheFocusTakesTheScreenAgain)
{
    application->window()->set_windowed(false);
    for (const bool switched_away : {false, true}) {
        SCOPED_TRACE(switched_away ? "switched away" : "focus kept");
        graphs.calls.clear();
        graphs.polls = 0;
        graphs.polls_until_complete = 9;
        graphs.full_screen_lost_at_poll = 4;
        if (switched_away) at_pump(4, [this] { push_focus(false); });
        application->play_movie("intro.avi");
        if (switched_away) {
            EXPECT_EQ(graphs.polls, 4) << "the movie ends at once";
            EXPECT_EQ(calls_starting("Stop"), std::vector<std::string>{"Stop()"});
            EXPECT_EQ(calls_starting("put_FullScreenMode"),
                      (std::vector<std::string>{"put_FullScreenMode(-1)", "put_FullScreenMode(0)"}));
        } else {
            EXPECT_EQ(graphs.polls, 9);
            EXPECT_EQ(calls_starting("put_FullScreenMode"),
                      (std::vector<std::string>{"put_FullScreenMode(-1)", "put_FullScreenMode(-1)",
                                                "put_FullScreenMode(0)"}));
        }
        EXPECT_EQ(calls_starting("put_Volume"), std::vector<std::string>{}) << "full screen keeps the volume";
        push_focus(true);
        application->pump_messages();
        for (const int hook : hooks) win32::remove_pump_hook(hook);
        hooks.clear();
    }
}

}  // namespace
