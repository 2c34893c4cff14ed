#include "tests/application/application_support.h"

namespace {

using namespace application_test;
using namespace dinput8;

TEST_F(ApplicationTest, RequestedWorldsAreBuiltAtTheNextPassWithTheClockPausedAndInputEnabled)
{
    application->request_menu("main");
    context->input_enabled = false;
    const int code = run({[this] {
                              application->request_game("desert");
                              context->input_enabled = false;
                          },
                          [] {}});
    EXPECT_EQ(code, 0);
    EXPECT_EQ(log, (std::vector<std::string>{"make main paused input", "enter main", "frame main", "delete main",
                                             "make desert paused input", "enter desert", "frame desert",
                                             "frame desert", "leave desert"}));
    EXPECT_FALSE(Clock::application()->paused());
    EXPECT_EQ(flush_count(*application), 3u);
}

TEST_F(ApplicationTest, MenuAndGameBothPendingBuildTheMenuThenTheGameWhichStaysCurrent)
{
    application->request_menu("main");
    application->request_game("desert");
    run({});
    EXPECT_EQ(log, (std::vector<std::string>{"make main paused input", "enter main", "delete main",
                                             "make desert paused input", "enter desert", "frame desert",
                                             "leave desert"}));
}

struct FailedSwitch {
    const char* menu;
    std::vector<std::string> log;
    std::size_t boxes;
};

TEST_F(ApplicationTest, AFailedSwitchEndsTheLoopAfterFlushingAndKeepsTheRequest)
{
    for (const FailedSwitch& c : {
             FailedSwitch{"broken!", {"make broken! paused input", "enter broken!", "leave broken!"}, 1},
             FailedSwitch{"?hidden", {"delete broken!", "make ?hidden paused input"}, 0},
         }) {
        SCOPED_TRACE(c.menu);
        log.clear();
        boxes.clear();
        const std::size_t flushes = flush_count(*application);
        application->request_menu(c.menu);
        EXPECT_EQ(application->run(), 0);
        EXPECT_EQ(log, c.log);
        EXPECT_EQ(flush_count(*application), flushes + 1);
        ASSERT_EQ(boxes.size(), c.boxes);
        if (c.boxes == 1) {
            EXPECT_EQ(boxes[0].caption, "Corvane");
            EXPECT_EQ(boxes[0].text, "An unexpected error occurred: \nno map broken!");
        } else {
            EXPECT_EQ(application->current_world(), nullptr);
        }
    }
}

TEST_F(ApplicationTest, AMapThatCannotStartInASessionLeavesItForTheMultiplayerMenu)
{
    struct Case {
        std::string map;
        std::vector<std::string> log;
    };
    const Case cases[] = {
        {"dunes!", {"make lobby paused input", "enter lobby", "frame lobby", "delete lobby",
                    "make dunes! paused input", "enter dunes!", "delete dunes!", "make multiplayer paused input",
                    "enter multiplayer", "frame multiplayer", "frame multiplayer", "leave multiplayer"}},
        {"#dunes", {"make lobby paused input", "enter lobby", "frame lobby", "delete lobby",
                    "make multiplayer paused input", "enter multiplayer", "frame multiplayer", "frame multiplayer", "leave multiplayer"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.map);
        make_application();
        log.clear();
        auto owned = std::make_unique<ConnectionManager>();
        ConnectionManager& connection = *owned;
        ::fake(connection).state = ConnectionManager::kConnected;
        application->set_connection_manager(std::move(owned));
        std::vector<std::string> debug;
        win32::testing::set_debug_output_sink([&](std::string_view text) { debug.emplace_back(text); });
        application->request_menu("lobby");
        const int code = run({[&] { application->request_game(c.map); }, [] {}});
        win32::testing::set_debug_output_sink({});
        EXPECT_EQ(code, 0);
        EXPECT_EQ(log, c.log);
        EXPECT_TRUE(boxes.empty());
        EXPECT_EQ(::fake(connection).log.named("abandonSession"),
                  (std::vector<Call>{{"abandonSession", {"LEFT THE SESSION: THE MAP " +
                                                         std::string(c.map == "#dunes" ? "#DUNES" : "DUNES!") +
                                                         " COULD NOT BE STARTED"}}}));
        EXPECT_FALSE(connection.multiplayerActive());
        ASSERT_EQ(debug.size(), 1u);
        EXPECT_EQ(debug[0].rfind("Could not start map " + c.map + ": ", 0), 0u) << debug[0];
    }
}

TEST_F(ApplicationTest, OfflineAMapThatCannotBeEnteredStillEndsTheLoopWithItsBox)
{
    application->request_game("dunes!");
    EXPECT_EQ(application->run(), 0);
    EXPECT_EQ(log, (std::vector<std::string>{"make dunes! paused input", "enter dunes!", "leave dunes!"}));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "An unexpected error occurred: \nno map dunes!");
}

TEST_F(ApplicationTest, AnExceptionInAPassReleasesTheInputShowsABoxAndEndsWithOne)
{
    application->request_menu("main");
    hub_pointer->acquire_all();
    const int code = run({[] { throw std::runtime_error("script gone"); }});
    EXPECT_EQ(code, 1);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "An unexpected error occurred: \nscript gone");
    std::size_t unacquires = 0;
    for (const auto& call : back_end.calls) unacquires += call.name == "Unacquire" ? 1 : 0;
    EXPECT_GT(unacquires, 0u);
}

TEST_F(ApplicationTest, ExitCodesComeFromTheQuitMessage)
{
    for (int code : {0, 1, -1}) {
        SCOPED_TRACE(code);
        make_application();
        application->request_menu("main");
        EXPECT_EQ(run({[code] { win32::post_quit(code); }}), code);
    }
}

TEST_F(ApplicationTest, ScreenshotIsTakenWhenTheKeyIsReleasedUnderTheFirstFreeName)
{
    std::filesystem::create_directory("dump");
    std::ofstream("dump/shot0000.tga") << "old";
    std::ofstream("dump/shot0001.tga") << "old";
    application->request_menu("main");
    run({[this] { set_key("Keys", DIK_SYSRQ, true); }, [this] { EXPECT_TRUE(shots.empty()); },
         [this] {
             EXPECT_TRUE(shots.empty());
             set_key("Keys", DIK_SYSRQ, false);
         },
         [this] { set_key("Keys", DIK_SYSRQ, true); }, [this] { set_key("Keys", DIK_SYSRQ, false); }, [] {}});
    EXPECT_EQ(shots, (std::vector<std::string>{"dump\\shot0002.tga", "dump\\shot0003.tga"}));
}

TEST_F(ApplicationTest, ScreenshotMakesTheDumpFolderAndARefusedOneIsLoggedAndTheGameGoesOn)
{
    std::vector<std::string> lines;
    win32::testing::set_debug_output_sink([&](std::string_view text) { lines.emplace_back(text); });
    screenshot_device->refuse = true;
    application->request_menu("main");
    const int code = run({[this] { set_key("Keys", DIK_SYSRQ, true); }, [this] { set_key("Keys", DIK_SYSRQ, false); },
                          [] {},
                          [this] {
                              screenshot_device->refuse = false;
                              set_key("Keys", DIK_SYSRQ, true);
                          },
                          [this] { set_key("Keys", DIK_SYSRQ, false); }, [] {}});
    win32::testing::set_debug_output_sink({});
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(boxes.empty());
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("try fullscreen"), std::string::npos);
    EXPECT_TRUE(std::filesystem::is_directory("dump"));
    EXPECT_EQ(shots, (std::vector<std::string>{"dump\\shot0000.tga"}));
}

struct Chord {
    const char* name;
    bool alt;
    bool f4;
    bool quits;
};

TEST_F(ApplicationTest, TheQuitChordNeedsAltAndF4DownInTheSamePass)
{
    for (const Chord& c : {Chord{"both", true, true, true}, Chord{"F4 alone", false, true, false},
                           Chord{"Alt alone", true, false, false}}) {
        SCOPED_TRACE(c.name);
        make_application();
        application->request_menu("main");
        scripts = {[&] {
                       set_key("Keys", DIK_LMENU, c.alt);
                       set_key("Keys", DIK_F4, c.f4);
                   },
                   [] {}, [] {}, [] { win32::post_quit(7); }};
        pass = 0;
        const int code = application->run();
        set_key("Keys", DIK_LMENU, false);
        set_key("Keys", DIK_F4, false);
        EXPECT_EQ(code, c.quits ? 0 : 7);
    }
}

TEST_F(ApplicationTest, ATypedCharacterIsSeenDuringExactlyTheNextPass)
{
    std::vector<bool> seen;
    application->request_menu("main");
    run({[this] { application->set_typed(27, true); }, [&] { seen.push_back(application->was_typed(27)); },
         [&] {
             seen.push_back(application->was_typed(27));
             application->set_typed(27, true);
             seen.push_back(application->was_typed(27));
             seen.push_back(application->was_typed(-1));
             seen.push_back(application->was_typed(256));
         }});
    EXPECT_EQ(seen, (std::vector<bool>{false, false, true, false, false}));
}

TEST_F(ApplicationTest, RegisteringATakenIdKeepsTheFirstWorld)
{
    TestWorld first(log, "first", 7, false);
    TestWorld second(log, "second", 7, false);
    application->register_world(&first);
    application->register_world(&second);
    EXPECT_TRUE(application->activate_world(7));
    EXPECT_EQ(application->current_world(), &first);
    EXPECT_FALSE(application->activate_world(8));
    application->unregister_world(&second);
    EXPECT_FALSE(application->activate_world(7));
}

TEST_F(ApplicationTest, TheDecipherTableIsTheGameKeyTable)
{
    EXPECT_EQ(&application->decipher_table(), &qrn::game_key_table());
}

}  // namespace
