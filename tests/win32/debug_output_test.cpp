#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "platform/win32/debug_output.h"

namespace win32 {
namespace {

// Listeners under test, removed at the end; the sink keeps the output off
// standard error and shows what would be written.
class DebugOutputListeners : public ::testing::Test {
protected:
    void SetUp() override
    {
        testing::set_debug_output_sink([this](std::string_view text) { shown += text; });
    }
    void TearDown() override
    {
        for (const int id : ids) remove_debug_output_listener(id);
        testing::set_debug_output_sink({});
    }

    std::vector<int> ids;
    std::string shown;
    std::vector<std::string> heard;
};

TEST_F(DebugOutputListeners, EveryListenerHearsEveryTextInRegistrationOrderAsWritten)
{
    ids.push_back(add_debug_output_listener([this](std::string_view text) { heard.push_back("a:" + std::string(text)); }));
    ids.push_back(add_debug_output_listener([this](std::string_view text) { heard.push_back("b:" + std::string(text)); }));
    OutputDebugStringA("Menu: main\n");
    OutputDebugStringA("part of a line, ");
    EXPECT_EQ(heard, (std::vector<std::string>{"a:Menu: main\n", "b:Menu: main\n", "a:part of a line, ",
                                               "b:part of a line, "}));
    EXPECT_EQ(shown, "Menu: main\npart of a line, ") << "listening changes nothing of what is shown";
}

// Without the test's sink the environment decides what is shown; a listener
// hears everything either way.
TEST_F(DebugOutputListeners, ListenersHearTheOutputWhetherShownOrNot)
{
    ids.push_back(add_debug_output_listener([this](std::string_view text) { heard.emplace_back(text); }));
    testing::set_debug_output_sink({});
    OutputDebugStringA("Menu: options\n");
    EXPECT_EQ(heard, (std::vector<std::string>{"Menu: options\n"}));
}

TEST_F(DebugOutputListeners, ARemovedListenerHearsNothingMoreAndUnknownIdsAreIgnored)
{
    const int first = add_debug_output_listener([this](std::string_view text) { heard.push_back("a:" + std::string(text)); });
    ids.push_back(add_debug_output_listener([this](std::string_view text) { heard.push_back("b:" + std::string(text)); }));
    OutputDebugStringA("1");
    remove_debug_output_listener(first);
    remove_debug_output_listener(first);
    remove_debug_output_listener(12345);
    OutputDebugStringA("2");
    EXPECT_EQ(heard, (std::vector<std::string>{"a:1", "b:1", "b:2"}));
}

// Writers on several threads reach a listener one at a time (it may keep state
// without a lock of its own) and it misses none of them.
TEST_F(DebugOutputListeners, ListenerHearsTheWritersOfEveryThreadOneAtATime)
{
    int count = 0;  // deliberately unsynchronised: the output's lock must serialise the calls
    ids.push_back(add_debug_output_listener([&count](std::string_view) { ++count; }));
    testing::set_debug_output_sink([](std::string_view) {});  // the fixture's would need a lock
    std::vector<std::thread> writers;
    for (int t = 0; t < 4; ++t) {
        writers.emplace_back([] {
            for (int i = 0; i < 500; ++i) OutputDebugStringA("line\n");
        });
    }
    for (auto& writer : writers) writer.join();
    EXPECT_EQ(count, 2000);
}

// Once removal returns, the listener's owner may go: removal waits for a
// listener that is running on another thread.
TEST_F(DebugOutputListeners, RemovalWaitsForTheListenerRunningOnAnotherThread)
{
    std::promise<void> entered;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    const int id = add_debug_output_listener([&entered, released](std::string_view text) {
        if (text != "block") return;
        entered.set_value();
        released.wait();
    });
    std::thread writer([] { OutputDebugStringA("block"); });
    entered.get_future().wait();
    std::atomic<bool> removed{false};
    std::thread remover([&] {
        remove_debug_output_listener(id);
        removed = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const bool removed_while_running = removed;
    release.set_value();
    writer.join();
    remover.join();
    EXPECT_FALSE(removed_while_running);
    EXPECT_TRUE(removed);
}

}  // namespace
}  // namespace win32
