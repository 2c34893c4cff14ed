#pragma once

#include <cstdint>
#include <vector>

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
// Every operation holds the one mutex for its own few steps only, so handles may
// be copied and released on any thread. The table never deletes objects: the
// caller whose release returned 0 does that, outside the lock.
class HandleTable {
public:
    constexpr HandleTable() noexcept = default;
    HandleTable(const HandleTable&) = delete;
    HandleTable& operator=(const HandleTable&) = delete;

    // Takes the most recently freed slot, or appends one; its count becomes 1.
    // Throws std::bad_alloc when the table cannot grow, leaving it unchanged.
    std::uint32_t allocate();

    // Adds a reference to a live handle and returns the new count.
    std::uint32_t add_ref(std::uint32_t handle)
    {
        MutexLock lock(mutex_);
        return ++counts_[handle];
    }

    // Drops a reference and returns the remaining count. At 0 the slot goes back
    // on the free list before the lock is released; the caller deletes the object.
    std::uint32_t release(std::uint32_t handle)
    {
        MutexLock lock(mutex_);
        std::uint32_t& count = counts_[handle];
        if (--count != 0) return count;
        count = free_head_;
        free_head_ = handle;
        return 0;
    }

    // The count of a live handle (for diagnostics and tests).
    std::uint32_t count(std::uint32_t handle);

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
    Mutex mutex_;
    std::vector<std::uint32_t> counts_;
    std::uint32_t free_head_ = 0;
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
