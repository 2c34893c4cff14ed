#pragma once

#include <atomic>
#include <cstdint>

#include "engine/core/mutex.h"

namespace qrn {

template <class T>
class SmartHandle;

// The process-wide table of reference counts behind every SmartHandle. A handle
// is an index into the table. Freed slots form a LIFO list threaded through the
// count words themselves (a free slot's word holds the index of the next free
// slot; the last one holds the table's length), so the slot freed last is
// handed out first and the table never grows while a slot is free.
//
// Counts are atomic words in pages that never move, so add_ref and release are
// one atomic instruction each on any thread; the one mutex guards only the free
// list and growth (allocate, and a release that reaches zero), held for a few
// instructions and never while an object is made or deleted. The table never
// deletes objects: the caller whose release returned 0 does that, outside the lock.
//
// The global table spares that lock on the busiest path (a script's numbers take
// and give back a slot per result): each thread keeps the slots it freed last in
// a short cache of its own, handed out again first, and falls back on the shared
// list when its cache is empty or full. Those cached slots are free, but only to
// their thread: another thread may append a slot while they wait. A thread's
// cache goes back on the shared list when the thread ends.
class HandleTable {
public:
    constexpr HandleTable() noexcept = default;
    ~HandleTable();
    HandleTable(const HandleTable&) = delete;
    HandleTable& operator=(const HandleTable&) = delete;

    // Takes the most recently freed slot (of this thread's cache, then of the shared
    // list), or appends one; its count becomes 1.
    // Throws std::bad_alloc when the table cannot grow, leaving it unchanged.
    std::uint32_t allocate()
    {
        std::uint32_t slot = 0;
        if (this == &global() && take_cached(slot)) {
            word(slot).store(1, std::memory_order_relaxed);
            return slot;
        }
        return allocate_shared();
    }

    // Adds a reference to a live handle and returns the new count.
    std::uint32_t add_ref(std::uint32_t handle) noexcept
    {
        return word(handle).fetch_add(1, std::memory_order_relaxed) + 1;
    }

    // Drops a reference and returns the remaining count. At 0 the slot goes back
    // on the free list before this returns; the caller then deletes the object.
    // The decrement orders every earlier use of the object before that deletion.
    std::uint32_t release(std::uint32_t handle)
    {
        Word& count = word(handle);
        // The one reference left is the caller's, so no other thread can take or drop
        // one meanwhile: the count needs no atomic decrement (the common case of a
        // temporary value). The acquire load orders other threads' earlier drops.
        if (count.load(std::memory_order_acquire) == 1) {
            count.store(0, std::memory_order_relaxed);
            free_slot(handle);
            return 0;
        }
        const std::uint32_t left = count.fetch_sub(1, std::memory_order_acq_rel) - 1;
        if (left == 0) free_slot(handle);
        return left;
    }

    // The count of a live handle (for diagnostics and tests).
    std::uint32_t count(std::uint32_t handle) const noexcept { return word(handle).load(std::memory_order_relaxed); }

    // Number of slots ever appended: the peak number of live handles.
    std::uint32_t size();

    // Constructs a copy of source (one add_ref) in raw storage, as containers of
    // handles need; does nothing when storage is null.
    template <class T>
    static void copy_reference(void* storage, const SmartHandle<T>& source);

    // The table every SmartHandle uses. It is constant-initialised and never
    // destroyed, so it exists before the first handle and outlives the last one,
    // whatever order static objects holding handles are built and torn down in.
    static HandleTable& global() noexcept;

private:
    using Word = std::atomic<std::uint32_t>;
    static constexpr std::uint32_t kPageBits = 16;
    static constexpr std::uint32_t kPageSize = 1u << kPageBits;
    static constexpr std::uint32_t kMaxPages = 1u << 12;  // 2^28 live handles at most

    Word& word(std::uint32_t handle) const noexcept
    {
        // The page was published before the handle that indexes it was handed out.
        return pages_[handle >> kPageBits].load(std::memory_order_acquire)[handle & (kPageSize - 1)];
    }

    friend class ThreadSlotCache;

    // The calling thread's cache of slots freed in the global table (see the
    // class comment), in trivially destructible thread storage, so a release late
    // in the thread's teardown still finds it; closed (full for good) once its
    // slots have gone back to the shared list.
    struct ThreadSlots {
        static constexpr std::uint32_t kCapacity = 256;
        std::uint32_t slots[kCapacity];
        std::uint32_t count;
        std::uint32_t room;  // kCapacity while open (0 before the first slot is kept, and once closed)
        bool closed;
    };
    static constinit thread_local ThreadSlots thread_slots_;

    // The slot this thread freed last, if its cache holds one.
    static bool take_cached(std::uint32_t& slot) noexcept
    {
        ThreadSlots& cache = thread_slots_;
        if (cache.count == 0) return false;
        slot = cache.slots[--cache.count];
        return true;
    }

    // Keeps a freed slot of the global table in this thread's cache, if it has room.
    static bool keep_cached(std::uint32_t slot) noexcept
    {
        ThreadSlots& cache = thread_slots_;
        if (cache.count >= cache.room) return false;
        cache.slots[cache.count++] = slot;
        return true;
    }

    // allocate without a cached slot: the shared list, or a new slot.
    std::uint32_t allocate_shared();

    void free_slot(std::uint32_t handle)
    {
        if (this != &global() || !keep_cached(handle)) free_slot_slowly(handle);
    }
    // free_slot when the thread's cache has no room: it opens, makes room or is closed.
    void free_slot_slowly(std::uint32_t handle);
    // Puts slots on the shared list, the last of them on top (one lock).
    void free_shared(const std::uint32_t* slots, std::uint32_t count) noexcept;

    Mutex mutex_;
    std::atomic<Word*> pages_[kMaxPages] = {};
    std::uint32_t length_ = 0;     // slots appended so far; guarded by mutex_
    std::uint32_t free_head_ = 0;  // equals length_ when no slot is free; guarded by mutex_
};

namespace detail {

// Storage for the global table whose destructor is never run.
union ImmortalHandleTable {
    constexpr ImmortalHandleTable() noexcept : table() {}
    ~ImmortalHandleTable() {}
    HandleTable table;
};

extern ImmortalHandleTable global_handle_table;

}  // namespace detail

inline HandleTable& HandleTable::global() noexcept { return detail::global_handle_table.table; }

}  // namespace qrn
