#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/io/zml_node.h"

namespace qrn {

// The memory of one Zml tree: its nodes, attribute arrays and strings come from
// blocks that the arena hands out front to back and frees all at once with the
// tree. Nothing is given back earlier (a replaced value stays until the tree goes).
class ZMLNode::Arena {
public:
    Arena() = default;
    Arena(const Arena&) = delete;
    Arena& operator=(const Arena&) = delete;

    // Uninitialised memory for `size` bytes aligned to `align` (a power of two).
    void* allocate(std::size_t size, std::size_t align)
    {
        const std::size_t start = (used_ + align - 1) & ~(align - 1);
        if (start + size > capacity_) return allocate_in_new_block(size, align);
        used_ = start + size;
        return current_ + start;
    }

    // Takes back the memory from `from` up to `end` when `end` is where the last
    // allocation ended (an array that turned out larger than needed); otherwise the
    // memory stays unused until the arena goes.
    void give_back(const void* from, const void* end) noexcept
    {
        if (end == current_ + used_) used_ = static_cast<std::size_t>(static_cast<const char*>(from) - current_);
    }

    template <class T>
    T* allocate_array(std::size_t count)
    {
        return static_cast<T*>(allocate(count * sizeof(T), alignof(T)));
    }

    // A copy of `text` that lives as long as the arena.
    std::string_view copy(std::string_view text)
    {
        if (text.empty()) return {};
        char* chars = static_cast<char*>(allocate(text.size(), 1));
        std::memcpy(chars, text.data(), text.size());
        return {chars, text.size()};
    }

private:
    // Small trees take little; large ones reach blocks big enough to make the
    // block count negligible, yet small enough for the heap to reuse them.
    static constexpr std::size_t kFirstBlock = 1024;
    static constexpr std::size_t kLargestBlock = 64 * 1024;

    // Out of line, so that the common case above inlines into the parser's loops.
    [[gnu::noinline]] void* allocate_in_new_block(std::size_t size, std::size_t align)
    {
        const std::size_t padded = size + align;
        if (padded > kLargestBlock / 4) {
            // Large pieces (a document's text) get a block of their own; the current
            // block stays current.
            blocks_.push_back(std::make_unique_for_overwrite<char[]>(padded));
            const auto address = reinterpret_cast<std::uintptr_t>(blocks_.back().get());
            return blocks_.back().get() + (((address + align - 1) & ~(std::uintptr_t{align} - 1)) - address);
        }
        next_block_ = std::max(next_block_, padded);
        blocks_.push_back(std::make_unique_for_overwrite<char[]>(next_block_));
        current_ = blocks_.back().get();
        capacity_ = next_block_;
        used_ = 0;
        next_block_ = std::min(next_block_ * 2, kLargestBlock);
        return allocate(size, align);
    }

    std::vector<std::unique_ptr<char[]>> blocks_;
    char* current_ = nullptr;
    std::size_t used_ = 0;
    std::size_t capacity_ = 0;
    std::size_t next_block_ = kFirstBlock;
};

}  // namespace qrn
