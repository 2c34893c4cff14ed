#include "Source/InGame/Core/ObjectHandleTable.h"

#include <algorithm>
#include <new>
#include <stdexcept>

namespace {

// Advances the serial in the low byte, modulo 256, leaving the index bits alone.
ObjectHandle next_serial(ObjectHandle handle) { return make_handle(handle_index(handle), handle_serial(handle) + 1); }

}  // namespace

ObjectHandleTable::ObjectHandleTable(std::int32_t max_entries)
    : max_entries_(std::clamp(max_entries, std::int32_t{0}, kMaxEntries))
{
}

ObjectHandle ObjectHandleTable::allocate_handle(Target* target)
{
    if (free_head_ >= count_) {
        if (count_ >= max_entries_) return kNoObject;
        if (count_ + 1 >= capacity_) {
            // The count reaching the capacity grows it by a fixed step; a failed
            // growth leaves the table as it was.
            const std::int32_t wanted = std::min(capacity_ + kGrowth, max_entries_);
            try {
                entries_.reserve(static_cast<std::size_t>(wanted));
            } catch (const std::bad_alloc&) {
                return kNoObject;
            } catch (const std::length_error&) {
                return kNoObject;
            }
            capacity_ = wanted;
        }
        const std::int32_t index = count_;
        entries_.push_back(Entry{make_handle(index, 0), nullptr, true, index + 1});
        ++count_;
    }
    Entry& entry = entries_[static_cast<std::size_t>(free_head_)];
    const std::int32_t index = free_head_;
    free_head_ = entry.next_free;
    entry.in_use = true;
    entry.object = target;
    entry.handle = next_serial(make_handle(index, handle_serial(entry.handle)));
    return entry.handle;
}

void ObjectHandleTable::release_handle(ObjectHandle handle)
{
    if (handle == kNoObject) return;
    const std::int32_t index = handle_index(handle);
    if (index < 0 || index >= count_) return;
    Entry& entry = entries_[static_cast<std::size_t>(index)];
    if (handle_serial(entry.handle) != handle_serial(handle) || !entry.in_use) return;
    entry.handle = next_serial(entry.handle);
    entry.in_use = false;
    entry.next_free = free_head_;
    entry.object = nullptr;
    free_head_ = index;
}

Target* ObjectHandleTable::object_from_handle(ObjectHandle handle) const
{
    if (handle == kNoObject) return nullptr;
    const std::int32_t index = handle_index(handle);
    if (index < 0 || index >= count_) return nullptr;
    const Entry& entry = entries_[static_cast<std::size_t>(index)];
    if (entry.handle != handle || !entry.in_use) return nullptr;
    return entry.object;
}
