#include "engine/core/handle_table.h"

#include <new>

namespace qrn {

namespace detail {
constinit ImmortalHandleTable global_handle_table;
}

HandleTable::~HandleTable()
{
    for (auto& page : pages_) delete[] page.load(std::memory_order_relaxed);
}

std::uint32_t HandleTable::allocate()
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

void HandleTable::free_slot(std::uint32_t handle)
{
    MutexLock lock(mutex_);
    word(handle).store(free_head_, std::memory_order_relaxed);
    free_head_ = handle;
}

std::uint32_t HandleTable::size()
{
    MutexLock lock(mutex_);
    return length_;
}

}  // namespace qrn
