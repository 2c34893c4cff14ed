#include <gtest/gtest.h>

#include <SDL.h>

#include <string>
#include <vector>

#include "platform/win32/event_pump.h"

namespace win32 {
namespace {

class EventPump : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0) << SDL_GetError(); }
    void TearDown() override
    {
        for (int id : ids) {
            remove_event_listener(id);
            remove_pump_hook(id);
        }
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        SDL_QuitSubSystem(SDL_INIT_EVENTS);
    }

    static void push_user(int code)
    {
        SDL_Event event{};
        event.type = SDL_USEREVENT;
        event.user.code = code;
        SDL_PushEvent(&event);
    }

    std::vector<int> ids;
    std::vector<std::string> heard;
};

TEST_F(EventPump, EveryListenerHearsEveryEventInRegistrationOrder)
{
    ids.push_back(add_event_listener([this](const SDL_Event& e) { heard.push_back(std::string{'a', char('0' + e.user.code)}); }));
    ids.push_back(add_event_listener([this](const SDL_Event& e) { heard.push_back(std::string{'b', char('0' + e.user.code)}); }));
    push_user(1);
    push_user(2);
    EXPECT_EQ(pump_events(), 2);
    EXPECT_EQ(heard, (std::vector<std::string>{"a1", "b1", "a2", "b2"}));
    EXPECT_EQ(pump_events(), 0);
}

TEST_F(EventPump, HooksRunFirstAndWhatTheyPushIsHandedOutInTheSamePass)
{
    ids.push_back(add_pump_hook([this] {
        heard.push_back("hook");
        push_user(7);
    }));
    ids.push_back(add_event_listener([this](const SDL_Event& e) { heard.push_back(std::to_string(e.user.code)); }));
    EXPECT_EQ(pump_events(), 1);
    EXPECT_EQ(heard, (std::vector<std::string>{"hook", "7"}));
}

TEST_F(EventPump, ListenerMayRemoveItselfAndOthersWhileAnEventIsHandedOut)
{
    int second = 0;
    const int first = add_event_listener([&](const SDL_Event&) {
        heard.push_back("first");
        remove_event_listener(second);
    });
    second = add_event_listener([this](const SDL_Event&) { heard.push_back("second"); });
    ids = {first, second};
    push_user(1);
    pump_events();
    remove_event_listener(first);
    push_user(2);
    pump_events();
    EXPECT_EQ(heard, (std::vector<std::string>{"first"}));
    remove_event_listener(12345);  // unknown ids are ignored
}

TEST_F(EventPump, InputPumpHandsOutOnlyInputEventsInQueueOrderAndLeavesTheRestQueued)
{
    ids.push_back(add_event_listener([this](const SDL_Event& e) {
        if (e.type == SDL_KEYDOWN) heard.push_back("key " + std::to_string(e.key.keysym.scancode));
        else if (e.type == SDL_MOUSEBUTTONDOWN) heard.push_back("button " + std::to_string(e.button.button));
        else if (e.type == SDL_QUIT) heard.push_back("quit");
        else if (e.type == SDL_TEXTINPUT) heard.push_back(std::string("text ") + e.text.text);
        else if (e.type == SDL_USEREVENT) heard.push_back("user");
    }));
    const auto push = [](SDL_Event event) { ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError(); };
    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    key.key.keysym.scancode = SDL_SCANCODE_A;
    SDL_Event button{};
    button.type = SDL_MOUSEBUTTONDOWN;
    button.button.button = 3;
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    text.text.text[0] = 'a';
    push(quit);
    push(key);
    push(text);
    push(button);
    key.key.keysym.scancode = SDL_SCANCODE_B;
    push(key);
    push_user(1);

    EXPECT_EQ(pump_input_events(), 3);
    EXPECT_EQ(heard, (std::vector<std::string>{"key 4", "button 3", "key 5"}));
    heard.clear();
    EXPECT_EQ(pump_input_events(), 0);
    EXPECT_EQ(pump_events(), 3);
    EXPECT_EQ(heard, (std::vector<std::string>{"quit", "text a", "user"}));
}

TEST(EventPumpWithoutSdl, DoesNothingBeforeTheEventSystemStarts)
{
    if (SDL_WasInit(SDL_INIT_EVENTS) != 0) GTEST_SKIP() << "another test left the event system running";
    EXPECT_EQ(pump_events(), 0);
}

TEST_F(EventPump, PostedQuitKeepsTheLastCodeUntilTakenAndWakesThePump)
{
    bool quit_heard = false;
    ids.push_back(add_event_listener([&](const SDL_Event& e) { quit_heard = quit_heard || e.type == SDL_QUIT; }));
    post_quit(0);
    post_quit(1);
    EXPECT_EQ(posted_quit(), 1);
    EXPECT_GE(pump_events(), 1);
    EXPECT_TRUE(quit_heard);
    EXPECT_EQ(take_quit(), 1);
    EXPECT_EQ(posted_quit(), std::nullopt);
    EXPECT_EQ(take_quit(), std::nullopt);
}

TEST(EventPumpQuit, PostWithoutSdlEventsIsKeptAsARequest)
{
    ASSERT_EQ(SDL_WasInit(SDL_INIT_EVENTS), 0u);
    post_quit(3);
    EXPECT_EQ(take_quit(), 3);
}

}  // namespace
}  // namespace win32
