#pragma once

#include <cstddef>
#include <new>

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
// size to allocate and release. Taking a listed block and listing a freed one are
// inline; everything else (the heap, a thread's first release, a full or closed
// list) goes through the library.
class SmallBlocks {
public:
    static constexpr std::size_t kBlockSize = 16;
    static constexpr std::size_t kLargeBlockSize = 32;
    // The most blocks a thread's list of one size keeps, so that a burst of values
    // does not hold memory for good; a block freed beyond it goes to the heap.
    static constexpr int kMaxListed = 4096;

    // A block of at least size bytes. Throws std::bad_alloc when the heap does.
    static void* allocate(std::size_t size)
    {
        if (size <= kLargeBlockSize) {
            FreeList& list = list_for(size);
            if (list.head != nullptr) {
                Link* block = list.head;
                list.head = block->next;
                ++list.room;
                return block;
            }
        }
        return allocate_from_heap(size);
    }

    // Gives back a block from allocate with the same size; null does nothing.
    static void release(void* block, std::size_t size) noexcept
    {
        if (size <= kLargeBlockSize && block != nullptr) {
            FreeList& list = list_for(size);
            if (list.room > 0) {
                list.head = ::new (block) Link{list.head};
                --list.room;
                return;
            }
        }
        release_slowly(block, size);
    }

private:
    struct Link {
        Link* next;
    };
    // A thread's freed blocks of one size, linked through their first bytes. room
    // is how many more it may hold: none until the thread's first release has
    // arranged for the lists to go back to the heap when the thread ends, none
    // once they have, and none in sanitizer builds.
    struct FreeList {
        Link* head;
        int room;
    };
    struct ThreadLists {
        FreeList small;
        FreeList large;
        bool closing_arranged;
        bool closed;
    };
    // Trivially destructible, so it is still there for releases late in a thread's teardown.
    static constinit thread_local ThreadLists lists_;

    // The block that serves a request of size bytes (at most kLargeBlockSize).
    static constexpr std::size_t block_size_for(std::size_t size) noexcept
    {
        return size <= kBlockSize ? kBlockSize : kLargeBlockSize;
    }
    static FreeList& list_for(std::size_t size) noexcept
    {
        return block_size_for(size) == kBlockSize ? lists_.small : lists_.large;
    }
    static void* allocate_from_heap(std::size_t size);
    static void release_slowly(void* block, std::size_t size) noexcept;
    friend class SmallBlocksCloser;
};

}  // namespace qrn
