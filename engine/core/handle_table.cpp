#include "engine/core/handle_table.h"

#include <new>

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

HandleTable::~HandleTable()
{
    for (auto& page : pages_) delete[] page.load(std::memory_order_relaxed);
}

std::uint32_t HandleTable::allocate_shared()
{
    MutexLock lock(mutex_);
    if (free_head_ != length_) {
        const std::uint32_t slot = free_head_;
        Word& count = word(slot);
        free_head_ = count.load(std::memory_order_relaxed);
        count.store(1, std::memory_order_relaxed);
        return slot;
    }
    const std::uint32_t slot = length_;
    const std::uint32_t page = slot >> kPageBits;
    if (page == kMaxPages) throw std::bad_alloc();
    if (pages_[page].load(std::memory_order_relaxed) == nullptr)
        pages_[page].store(new Word[kPageSize], std::memory_order_release);  // may throw; nothing changed yet
    word(slot).store(1, std::memory_order_relaxed);
    free_head_ = length_ = slot + 1;
    return slot;
}

void HandleTable::free_slot_slowly(std::uint32_t handle)
{
    if (this == &global() && ThreadSlotCache::keep(handle)) return;
    free_shared(&handle, 1);
}

void HandleTable::free_shared(const std::uint32_t* slots, std::uint32_t count) noexcept
{
    MutexLock lock(mutex_);
    for (std::uint32_t i = 0; i < count; ++i) {
        word(slots[i]).store(free_head_, std::memory_order_relaxed);
        free_head_ = slots[i];
    }
}

std::uint32_t HandleTable::size()
{
    MutexLock lock(mutex_);
    return length_;
}

}  // namespace qrn
