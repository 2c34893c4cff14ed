#pragma once
// The two locking classes of the net library. Lock order everywhere: a
// transport's message lock first, then the net system's or a queue's mutex.

#include <mutex>

namespace net {

// One unowned, non-recursive mutex.
class netMutex {
public:
    netMutex() = default;
    virtual ~netMutex() = default;
    netMutex(const netMutex&) = delete;
    netMutex& operator=(const netMutex&) = delete;

    void lock() { mutex_.lock(); }
    void unlock() { mutex_.unlock(); }

private:
    std::mutex mutex_;
};

// Holds a netMutex for its own lifetime; waits without time limit.
class netCriticalSectionHolder {
public:
    explicit netCriticalSectionHolder(netMutex& mutex) : mutex_(mutex) { mutex_.lock(); }
    virtual ~netCriticalSectionHolder() { mutex_.unlock(); }
    netCriticalSectionHolder(const netCriticalSectionHolder&) = delete;
    netCriticalSectionHolder& operator=(const netCriticalSectionHolder&) = delete;

private:
    netMutex& mutex_;
};

}  // namespace net
