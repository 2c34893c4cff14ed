#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/fsound/fake/fake_backend.h"
#include "platform/win32/debug_output.h"

namespace corvane_test {

// Waits up to five seconds for condition; answers whether it came true.
inline bool eventually(const std::function<bool()>& condition)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Installs a fake sound back end and captures the debugger output for a test's scope.
class FakeSound {
public:
    FakeSound()
    {
        fsound::install_backend(&fake);
        win32::testing::set_debug_output_sink([this](std::string_view text) {
            std::lock_guard lock(mutex_);
            output_.emplace_back(text);
        });
    }
    ~FakeSound()
    {
        win32::testing::set_debug_output_sink({});
        fsound::install_backend(nullptr);
    }
    FakeSound(const FakeSound&) = delete;
    FakeSound& operator=(const FakeSound&) = delete;

    std::vector<std::string> output() const
    {
        std::lock_guard lock(mutex_);
        return output_;
    }

    fsound::FakeBackend fake;

private:
    mutable std::mutex mutex_;
    std::vector<std::string> output_;
};

// Holds the thread that makes a chosen call inside it until let_go.
class CallGate {
public:
    CallGate(fsound::FakeBackend& fake, std::string call) : fake_(fake)
    {
        fake.set_call_hook([this, call](const std::string& made) {
            if (made != call) return;
            std::unique_lock lock(mutex_);
            held_ = true;
            changed_.notify_all();
            changed_.wait(lock, [this] { return open_; });
        });
    }
    ~CallGate()
    {
        let_go();
        fake_.set_call_hook({});
    }
    bool wait_until_held()
    {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(5), [this] { return held_; });
    }
    void let_go()
    {
        std::lock_guard lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }

private:
    fsound::FakeBackend& fake_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool held_ = false;
    bool open_ = false;
};

}  // namespace corvane_test
