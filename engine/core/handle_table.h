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
// Counts live in pages that never move; the one mutex guards only the free list
// and growth (allocate, and a release that reaches zero), held for a few
// instructions and never while an object is made or deleted. The table never
// deletes objects: the caller whose release reached zero does that, outside the lock.
//
// A slot's count is kept in two words. The owner thread (the process's main
// thread, where the engine does almost all its work) counts its copies in an
// owner word that only it writes, with plain loads and stores; every other
// thread counts in the shared word with one atomic instruction. The shared
// word also carries a bit that says the owner's count is above zero, which the
// owner sets and clears atomically, so a release on either side learns at once
// whether it dropped the last reference. The owner may drop a reference that was
// counted on the other side and the other way round: the sum is what counts.
// When another thread drops a reference counted on the owner's side (the shared
// count would go below zero), it folds the owner's count into the shared word
// for good (see fold_owner_count); from then on that slot is counted only
// atomically, until it is freed.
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
            start_count(slot);
            return slot;
        }
        return allocate_shared();
    }

    // Adds a reference to a live handle and returns the new count.
    std::uint32_t add_ref(std::uint32_t handle) noexcept
    {
        take_reference(handle);
        return count(handle);
    }

    // Drops a reference and returns the remaining count. At 0 the slot goes back
    // on the free list before this returns; the caller then deletes the object.
    std::uint32_t release(std::uint32_t handle) noexcept { return drop_reference(handle) ? 0 : count(handle); }

    // add_ref without reading the count back.
    void take_reference(std::uint32_t handle) noexcept
    {
        const Counts counts = counts_of(handle);
        if (owns_counts() && owner_step_begins()) {
            const std::uint32_t held = counts.owned.load(std::memory_order_relaxed);
            if ((held & kFolded) == 0) {
                if (held == 0) counts.shared.fetch_or(kOwnerHolds, std::memory_order_relaxed);
                counts.owned.store(held + 1, std::memory_order_relaxed);
                owner_step_ends();
                return;
            }
            owner_step_ends();
        }
        counts.shared.fetch_add(kOneShared, std::memory_order_relaxed);
    }

    // Drops a reference; true when it was the last, the slot then being free again
    // (the caller deletes the object). The drop orders every earlier use of the
    // object on any thread before that deletion.
    bool drop_reference(std::uint32_t handle) noexcept
    {
        const Counts counts = counts_of(handle);
        if (owns_counts()) {
            // The caller's is the only reference, so no other thread can take or drop
            // one, or fold the count, meanwhile: the slot is free as it stands (its
            // words are set again when it is handed out), and no owner step is needed.
            // The common case of a temporary.
            if (counts.owned.load(std::memory_order_relaxed) == 1 &&
                counts.shared.load(std::memory_order_acquire) == kOwnerHolds) {
                free_slot(handle);
                return true;
            }
            if (owner_step_begins()) {
                const std::uint32_t held = counts.owned.load(std::memory_order_relaxed);
                if (held >= 1 && (held & kFolded) == 0) {
                    counts.owned.store(held - 1, std::memory_order_relaxed);
                    // The owner's last one clears its bit, learning at once whether the
                    // other side holds any.
                    const bool last = held == 1 && (counts.shared.fetch_and(~kOwnerHolds, std::memory_order_acq_rel) &
                                                     ~kOwnerHolds) == 0;
                    owner_step_ends();
                    if (last) free_slot(handle);
                    return last;
                }
                owner_step_ends();  // counted only atomically now, or on the other side
            }
        }
        return drop_shared(handle, counts.shared);
    }

    // The count of a live handle (for diagnostics and tests; exact while no other
    // thread changes it).
    std::uint32_t count(std::uint32_t handle) const noexcept
    {
        const Counts counts = counts_of(handle);
        return counts.shared.load(std::memory_order_relaxed) / kOneShared +
               (counts.owned.load(std::memory_order_relaxed) & ~kFolded);
    }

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

    // The shared word holds twice the other threads' count plus kOwnerHolds while
    // the owner's count is above zero. A free slot's shared word is its free-list link.
    static constexpr std::uint32_t kOwnerHolds = 1;
    static constexpr std::uint32_t kOneShared = 2;
    // Set in the owner word once the owner's count has been folded into the shared word.
    static constexpr std::uint32_t kFolded = 1u << 31;

    // A slot's owner word lies apart from its shared word, so that the owner's
    // stores stay in cache lines of its own, and half a 4 KB memory page off it:
    // processors match a load against earlier stores by the low 12 address bits
    // first, and a load of one word would wait behind a store to the other.
    struct Page {
        Word shared[kPageSize];
        unsigned char stagger[2048];
        Word owned[kPageSize];
    };

    // A slot's two count words.
    struct Counts {
        Word& shared;
        Word& owned;
    };
    Counts counts_of(std::uint32_t handle) const noexcept
    {
        // The page was published before the handle that indexes it was handed out.
        Page& page = *pages_[handle >> kPageBits].load(std::memory_order_acquire);
        const std::uint32_t index = handle & (kPageSize - 1);
        return {page.shared[index], page.owned[index]};
    }
    Word& shared_word(std::uint32_t handle) const noexcept { return counts_of(handle).shared; }
    Word& owner_word(std::uint32_t handle) const noexcept { return counts_of(handle).owned; }

    friend class ThreadSlotCache;

    enum class ThreadRole : std::uint8_t { Unknown, Owner, Other };

    // The calling thread's cache of slots freed in the global table (see the
    // class comment), in trivially destructible thread storage, so a release late
    // in the thread's teardown still finds it; closed (full for good) once its
    // slots have gone back to the shared list. Also whether the thread is the owner.
    struct ThreadSlots {
        static constexpr std::uint32_t kCapacity = 256;
        std::uint32_t slots[kCapacity];
        std::uint32_t count;
        std::uint32_t room;  // kCapacity while open (0 before the first slot is kept, and once closed)
        bool closed;
        ThreadRole role;  // learnt with the thread's first slot from the shared list, or first kept one
    };
    static constinit thread_local ThreadSlots thread_slots_;

    // Whether this thread counts in the owner words of this table.
    bool owns_counts() const noexcept { return this == &global() && thread_slots_.role == ThreadRole::Owner; }
    // Learns whether the calling thread is the owner: the main thread, when the
    // process barrier that fold_owner_count needs is at hand.
    static void learn_thread_role() noexcept;

    // The owner brackets each plain step on its own words with these, so that
    // fold_owner_count can wait for a step in progress; false (nothing to end)
    // while a fold runs, and the caller counts atomically instead.
    bool owner_step_begins() noexcept
    {
        owner_busy_.store(1, std::memory_order_relaxed);
        std::atomic_signal_fence(std::memory_order_seq_cst);  // the fold's barrier orders the two on the CPU
        if (!folding_.load(std::memory_order_acquire)) return true;
        owner_busy_.store(0, std::memory_order_release);
        return false;
    }
    void owner_step_ends() noexcept { owner_busy_.store(0, std::memory_order_release); }

    // A fresh slot's count of 1, on the calling thread's side.
    void start_count(std::uint32_t slot) noexcept
    {
        const bool owner = owns_counts();
        const Counts counts = counts_of(slot);
        counts.owned.store(owner ? 1 : 0, std::memory_order_relaxed);
        counts.shared.store(owner ? kOwnerHolds : kOneShared, std::memory_order_relaxed);
    }

    // A drop counted in the shared word. The shared count never goes below zero:
    // when it is zero, the reference dropped here was counted on the owner's side,
    // and the owner's count is first folded into the shared word.
    bool drop_shared(std::uint32_t handle, Word& shared) noexcept
    {
        std::uint32_t seen = shared.load(std::memory_order_acquire);
        if (seen == kOneShared) {
            // The caller's is the only reference (see drop_reference).
            free_slot(handle);
            return true;
        }
        do {
            if (seen < kOneShared) {
                fold_owner_count(handle);
                seen = shared.load(std::memory_order_acquire);
                if (seen < kOneShared) return false;  // a drop below zero: the caller's fault; nothing to delete
            }
        } while (!shared.compare_exchange_weak(seen, seen - kOneShared, std::memory_order_acq_rel,
                                               std::memory_order_acquire));
        if (seen != kOneShared) return false;  // references on this side, or the owner's, remain
        free_slot(handle);
        return true;
    }

    // Moves the owner's count of a slot into its shared word for good. It waits
    // until the owner is not inside a step, with a process-wide memory barrier
    // that makes the owner's plain stores visible or the fold visible to the owner.
    void fold_owner_count(std::uint32_t handle) noexcept;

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
    void free_slot(std::uint32_t handle) noexcept
    {
        if (this != &global() || !keep_cached(handle)) free_slot_slowly(handle);
    }
    // free_slot when the thread's cache has no room: it opens, makes room or is closed.
    void free_slot_slowly(std::uint32_t handle) noexcept;
    // Puts slots on the shared list, the last of them on top (one lock).
    void free_shared(const std::uint32_t* slots, std::uint32_t count) noexcept;

    Mutex mutex_;
    std::atomic<Page*> pages_[kMaxPages] = {};
    std::uint32_t length_ = 0;     // slots appended so far; guarded by mutex_
    std::uint32_t free_head_ = 0;  // equals length_ when no slot is free; guarded by mutex_

    // Written by the owner around its steps; read by a fold.
    alignas(64) std::atomic<std::uint32_t> owner_busy_{0};
    // Read by the owner at every step; set while a fold runs. Its own cache line,
    // which stays in the owner's cache between folds.
    alignas(64) std::atomic<bool> folding_{false};
    Mutex fold_mutex_;  // one fold at a time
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
