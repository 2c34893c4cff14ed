#include "engine/core/handle_table.h"

#include <linux/membarrier.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <new>
#include <thread>

namespace qrn {

namespace detail {
constinit ImmortalHandleTable global_handle_table;
}

constinit thread_local HandleTable::ThreadSlots HandleTable::thread_slots_{};

// The slow side of the calling thread's cache of freed slots (taking and keeping
// slots is inline in HandleTable): opening the cache, with its return to the
// shared list when the thread ends, and making room when it is full.
class ThreadSlotCache {
public:
    // Caches a freed slot; false when the cache is closed. An unopened cache opens;
    // a full one first moves its older half to the shared list.
    static bool keep(std::uint32_t slot) noexcept
    {
        constexpr std::uint32_t kCapacity = HandleTable::ThreadSlots::kCapacity;
        HandleTable::ThreadSlots& cache = HandleTable::thread_slots_;
        if (cache.closed) return false;
        if (cache.room == 0) {  // not opened yet
            HandleTable::learn_thread_role();
            closer_at_exit();
            cache.room = kCapacity;
        }
        if (cache.count == kCapacity) {
            constexpr std::uint32_t kHalf = kCapacity / 2;
            HandleTable::global().free_shared(cache.slots, kHalf);
            for (std::uint32_t i = kHalf; i < kCapacity; ++i) cache.slots[i - kHalf] = cache.slots[i];
            cache.count -= kHalf;
        }
        cache.slots[cache.count++] = slot;
        return true;
    }

private:
    // Hands the thread's slots back to the shared list when the thread ends.
    struct Closer {
        ~Closer()
        {
            HandleTable::ThreadSlots& cache = HandleTable::thread_slots_;
            HandleTable::global().free_shared(cache.slots, cache.count);
            cache.count = 0;
            cache.room = 0;
            cache.closed = true;
        }
    };

    static void closer_at_exit()
    {
        thread_local Closer closer;
        (void)closer;
    }
};

namespace {

// A memory barrier on every running thread of the process, the caller included.
// Registration for the cheap form happens once, when the owner thread is learnt.
bool private_barrier_registered() noexcept
{
    static const bool registered = [] {
        const long supported = syscall(SYS_membarrier, MEMBARRIER_CMD_QUERY, 0, 0);
        return supported > 0 && (supported & MEMBARRIER_CMD_PRIVATE_EXPEDITED) != 0 &&
               syscall(SYS_membarrier, MEMBARRIER_CMD_REGISTER_PRIVATE_EXPEDITED, 0, 0) == 0;
    }();
    return registered;
}

void process_wide_barrier() noexcept
{
    if (syscall(SYS_membarrier, MEMBARRIER_CMD_PRIVATE_EXPEDITED, 0, 0) == 0) return;
    // A forked child is not registered: the slower barrier needs no registration.
    if (syscall(SYS_membarrier, MEMBARRIER_CMD_GLOBAL, 0, 0) == 0) return;
    std::fputs("HandleTable: no process-wide memory barrier\n", stderr);
    std::abort();
}

}  // namespace

HandleTable::~HandleTable()
{
    for (auto& page : pages_) delete page.load(std::memory_order_relaxed);
}

void HandleTable::learn_thread_role() noexcept
{
    ThreadRole& role = thread_slots_.role;
    if (role != ThreadRole::Unknown) return;
    role = gettid() == getpid() && private_barrier_registered() ? ThreadRole::Owner : ThreadRole::Other;
}

std::uint32_t HandleTable::allocate_shared()
{
    if (this == &global()) learn_thread_role();
    MutexLock lock(mutex_);
    if (free_head_ != length_) {
        const std::uint32_t slot = free_head_;
        free_head_ = shared_word(slot).load(std::memory_order_relaxed);
        start_count(slot);
        return slot;
    }
    const std::uint32_t slot = length_;
    const std::uint32_t page = slot >> kPageBits;
    if (page == kMaxPages) throw std::bad_alloc();
    if (pages_[page].load(std::memory_order_relaxed) == nullptr)
        pages_[page].store(new Page, std::memory_order_release);  // may throw; nothing changed yet
    start_count(slot);
    free_head_ = length_ = slot + 1;
    return slot;
}

void HandleTable::fold_owner_count(std::uint32_t handle) noexcept
{
    MutexLock lock(fold_mutex_);
    folding_.store(true, std::memory_order_relaxed);
    // After the barrier the owner either sees folding_ at its next step, or its
    // busy mark (and every store of its finished steps) is visible here.
    process_wide_barrier();
    while (owner_busy_.load(std::memory_order_acquire) != 0) std::this_thread::yield();
    Word& owned = owner_word(handle);
    const std::uint32_t held = owned.load(std::memory_order_relaxed);
    if ((held & kFolded) == 0) {
        owned.store(kFolded, std::memory_order_relaxed);
        if (held != 0) shared_word(handle).fetch_add(held * kOneShared - kOwnerHolds, std::memory_order_acq_rel);
    }
    folding_.store(false, std::memory_order_release);
}

void HandleTable::free_slot_slowly(std::uint32_t handle) noexcept
{
    if (this == &global() && ThreadSlotCache::keep(handle)) return;
    free_shared(&handle, 1);
}

void HandleTable::free_shared(const std::uint32_t* slots, std::uint32_t count) noexcept
{
    MutexLock lock(mutex_);
    for (std::uint32_t i = 0; i < count; ++i) {
        shared_word(slots[i]).store(free_head_, std::memory_order_relaxed);
        free_head_ = slots[i];
    }
}

std::uint32_t HandleTable::size()
{
    MutexLock lock(mutex_);
    return length_;
}

}  // namespace qrn
