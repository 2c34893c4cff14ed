#pragma once

#include <cstddef>

namespace qrn {

// Blocks for the small objects that the script interpreter makes and drops at the
// highest rate (numbers: one per arithmetic result; vectors and rotations: one per
// position read or vector sum). Blocks come in two sizes: a request of up to
// kBlockSize bytes takes a small block, one of up to kLargeBlockSize a large one.
// Each thread keeps a list of freed blocks of each size and reuses them before
// asking the heap; larger requests, and everything in sanitizer builds, go straight
// to the heap. A block freed on another thread than the one that made it joins that
// thread's list.
//
// Classes use it through their own operator new and delete, which pass the same
// size to allocate and release.
class SmallBlocks {
public:
    static constexpr std::size_t kBlockSize = 16;
    static constexpr std::size_t kLargeBlockSize = 32;

    static void* allocate(std::size_t size);
    static void release(void* block, std::size_t size) noexcept;
};

}  // namespace qrn
