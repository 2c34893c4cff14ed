#include "engine/core/handle_table.h"

#include <new>

namespace qrn {

namespace detail {
constinit ImmortalHandleTable global_handle_table;
}

// The calling thread's cache of slots freed in the global table (see the class
// comment). The slots live in trivially destructible thread storage, so a release
// late in the thread's teardown still finds it; the cache is closed (full for
// good) once its slots have gone back to the shared list.
class ThreadSlotCache {
public:
    static constexpr std::uint32_t kCapacity = 256;

    // A cached slot, most recently freed first; false when the cache is empty.
    static bool take(std::uint32_t& slot) noexcept
    {
        State& state = state_;
        if (state.count == 0) return false;
        slot = state.slots[--state.count];
        return true;
    }

    // Caches a freed slot; false when the cache is closed. A full cache first moves
    // its older half to the shared list.
    static bool keep(std::uint32_t slot) noexcept
    {
        State& state = state_;
        if (state.closed) return false;
        if (!state.registered) {
            state.registered = true;
            closer_at_exit();
        }
        if (state.count == kCapacity) {
            constexpr std::uint32_t kHalf = kCapacity / 2;
            HandleTable::global().free_shared(state.slots, kHalf);
            for (std::uint32_t i = kHalf; i < kCapacity; ++i) state.slots[i - kHalf] = state.slots[i];
            state.count -= kHalf;
        }
        state.slots[state.count++] = slot;
        return true;
    }

private:
    struct State {
        std::uint32_t slots[kCapacity];
        std::uint32_t count;
        bool registered;
        bool closed;
    };

    // Hands the thread's slots back to the shared list when the thread ends.
    struct Closer {
        ~Closer()
        {
            State& state = state_;
            HandleTable::global().free_shared(state.slots, state.count);
            state.count = 0;
            state.closed = true;
        }
    };

    static void closer_at_exit()
    {
        thread_local Closer closer;
        (void)closer;
    }

    static thread_local State state_;
};

thread_local ThreadSlotCache::State ThreadSlotCache::state_{};

HandleTable::~HandleTable()
{
    for (auto& page : pages_) delete[] page.load(std::memory_order_relaxed);
}

std::uint32_t HandleTable::allocate()
{
    if (this == &global()) {
        std::uint32_t slot = 0;
        if (ThreadSlotCache::take(slot)) {
            word(slot).store(1, std::memory_order_relaxed);
            return slot;
        }
    }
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

void HandleTable::free_slot(std::uint32_t handle)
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
