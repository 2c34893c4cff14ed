#pragma once

#include <cstdint>
#include <vector>

#include "Source/InGame/Core/ObjectHandle.h"

class Target;

// The table under which every Target of a map is registered. Entries are
// reused through a free list (the most recently released entry first); each
// allocation and each release advances the entry's 8-bit serial, so a handle
// of a released entry looks up nothing. The object manager embeds one; it is
// usable alone. Main thread only. Registered targets are not owned.
class ObjectHandleTable {
public:
    // The number of entries by which the table grows.
    static constexpr std::int32_t kGrowth = 10;
    // The most entries a handle can index (bits 8 to 30; the value stays non-negative).
    static constexpr std::int32_t kMaxEntries = 0x800000;

    // max_entries limits the table (at most kMaxEntries); allocation beyond it answers -1.
    explicit ObjectHandleTable(std::int32_t max_entries = kMaxEntries);

    // Registers target under a fresh handle (serial one above the entry's
    // previous one). Answers -1, with the table unchanged, when it cannot grow.
    ObjectHandle allocate_handle(Target* target);

    // Frees the entry of handle. -1, an index outside the table, a serial that
    // differs from the entry's and a free entry are ignored, so a stale handle
    // never frees a newer registration.
    void release_handle(ObjectHandle handle);

    // The registered target, or null for -1, an index outside the table, a
    // stale serial or a free entry.
    Target* object_from_handle(ObjectHandle handle) const;

    // Entries made so far (free or in use) and the storage reserved for them.
    std::int32_t entry_count() const { return count_; }
    std::int32_t capacity() const { return capacity_; }
    // The target of entry index (0 <= index < entry_count()), null for a free
    // entry; queries walk the table in entry order with it.
    Target* entry_object(std::int32_t index) const
    {
        const Entry& entry = entries_[static_cast<std::size_t>(index)];
        return entry.in_use ? entry.object : nullptr;
    }
    ObjectHandle entry_handle(std::int32_t index) const { return entries_[static_cast<std::size_t>(index)].handle; }

private:
    struct Entry {
        ObjectHandle handle;
        Target* object;
        bool in_use;
        std::int32_t next_free;
    };

    std::vector<Entry> entries_;
    std::int32_t count_ = 0;
    std::int32_t capacity_ = 0;
    std::int32_t free_head_ = 0;
    std::int32_t max_entries_;
};
