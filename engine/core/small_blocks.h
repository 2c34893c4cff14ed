#pragma once

#include <cstddef>

namespace qrn {

// Blocks for the small objects that the script interpreter makes and drops at the
// highest rate (numbers: one per arithmetic result). Each thread keeps its own
// list of freed blocks of kBlockSize bytes and reuses them before asking the heap;
// other sizes, and everything in sanitizer builds, go straight to the heap. A
// block freed on another thread than the one that made it joins that thread's list.
//
// Classes use it through their own operator new and delete.
class SmallBlocks {
public:
    static constexpr std::size_t kBlockSize = 16;

    static void* allocate(std::size_t size);
    static void release(void* block, std::size_t size) noexcept;
};

}  // namespace qrn
