#pragma once

#include <atomic>
#include <thread>

namespace qrn {

// The engine's lock for critical sections of a few instructions (the handle
// table's free list): one atomic exchange to take it and one store to drop it
// when uncontended. A waiter spins briefly on a plain load, then yields its time
// slice, so a preempted holder is not starved. Not recursive; no time-out.
class Mutex {
public:
    constexpr Mutex() noexcept = default;
    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;

    void lock() noexcept
    {
        for (int spins = 0; locked_.exchange(true, std::memory_order_acquire); ++spins) {
            while (locked_.load(std::memory_order_relaxed)) {
                if (++spins > kSpinsBeforeYield) std::this_thread::yield();
            }
        }
    }

    void unlock() noexcept { locked_.store(false, std::memory_order_release); }

private:
    static constexpr int kSpinsBeforeYield = 64;
    std::atomic<bool> locked_{false};
};

// Holds a Mutex locked for the lifetime of the scope.
class MutexLock {
public:
    explicit MutexLock(Mutex& mutex) noexcept : mutex_(&mutex) { mutex_->lock(); }
    ~MutexLock() { mutex_->unlock(); }
    MutexLock(const MutexLock&) = delete;
    MutexLock& operator=(const MutexLock&) = delete;

private:
    Mutex* mutex_;
};

}  // namespace qrn
