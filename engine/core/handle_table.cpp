#include "engine/core/handle_table.h"

namespace qrn {

namespace detail {
constinit ImmortalHandleTable global_handle_table;
}

std::uint32_t HandleTable::allocate()
{
    MutexLock lock(mutex_);
    const auto length = static_cast<std::uint32_t>(counts_.size());
    if (free_head_ != length) {
        const std::uint32_t slot = free_head_;
        free_head_ = counts_[slot];
        counts_[slot] = 1;
        return slot;
    }
    counts_.push_back(1);  // may throw; nothing has changed yet
    free_head_ = length + 1;
    return length;
}

std::uint32_t HandleTable::count(std::uint32_t handle)
{
    MutexLock lock(mutex_);
    return counts_[handle];
}

std::uint32_t HandleTable::size()
{
    MutexLock lock(mutex_);
    return static_cast<std::uint32_t>(counts_.size());
}

}  // namespace qrn
