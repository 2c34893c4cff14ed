#include "engine/core/small_blocks.h"

#include <new>

#include "engine/core/sanitizer.h"

namespace qrn {

namespace {

// Off under AddressSanitizer: a block kept in a list would hide a use after free.
constexpr bool kPooled = !QRN_ADDRESS_SANITIZER;

}  // namespace

constinit thread_local SmallBlocks::ThreadLists SmallBlocks::lists_{};

// Gives the thread's listed blocks back to the heap when the thread ends, and
// closes the lists: blocks released later in the thread's (or the program's)
// teardown go straight to the heap.
class SmallBlocksCloser {
public:
    ~SmallBlocksCloser()
    {
        SmallBlocks::ThreadLists& lists = SmallBlocks::lists_;
        lists.closed = true;
        empty(lists.small, SmallBlocks::kBlockSize);
        empty(lists.large, SmallBlocks::kLargeBlockSize);
    }

private:
    static void empty(SmallBlocks::FreeList& list, std::size_t block_size) noexcept
    {
        list.room = 0;
        while (list.head != nullptr) {
            SmallBlocks::Link* block = list.head;
            list.head = block->next;
            ::operator delete(block, block_size);
        }
    }
};

void* SmallBlocks::allocate_from_heap(std::size_t size)
{
    if (!kPooled || size > kLargeBlockSize) return ::operator new(size);
    // The whole block, so that it can serve any size of its list later.
    return ::operator new(block_size_for(size));
}

void SmallBlocks::release_slowly(void* block, std::size_t size) noexcept
{
    if (block == nullptr) return;
    if (!kPooled || size > kLargeBlockSize) {
        ::operator delete(block, size);
        return;
    }
    ThreadLists& lists = lists_;
    if (!lists.closed && !lists.closing_arranged) {
        lists.closing_arranged = true;
        thread_local SmallBlocksCloser closer;
        (void)closer;
        lists.small.room = kMaxListed;
        lists.large.room = kMaxListed;
        release(block, size);
        return;
    }
    ::operator delete(block, block_size_for(size));  // the list is full or closed
}

}  // namespace qrn
