#include "engine/core/small_blocks.h"

#include <new>

#include "engine/core/sanitizer.h"

namespace qrn {
namespace {

// Off under AddressSanitizer: a block kept in the list would hide a use after free.
constexpr bool kPooled = !QRN_ADDRESS_SANITIZER;

// A thread's freed blocks of one size, linked through their first bytes. The list
// is kept short so a burst of values does not hold memory for good. When the
// thread ends the blocks go back to the heap and the list closes: values released
// later in the thread's (or the program's) teardown go straight to the heap.
class FreeList {
public:
    explicit FreeList(std::size_t block_size) noexcept : block_size_(block_size) {}
    FreeList(const FreeList&) = delete;
    FreeList& operator=(const FreeList&) = delete;
    ~FreeList()
    {
        while (head_ != nullptr) ::operator delete(pop(), block_size_);
        count_ = kMaxCount;
    }

    void* pop() noexcept
    {
        Link* block = head_;
        head_ = block->next;
        --count_;
        return block;
    }

    // False when the list is full or closed.
    bool push(void* block) noexcept
    {
        if (count_ == kMaxCount) return false;
        head_ = ::new (block) Link{head_};
        ++count_;
        return true;
    }

    bool empty() const noexcept { return head_ == nullptr; }
    std::size_t block_size() const noexcept { return block_size_; }

private:
    struct Link {
        Link* next;
    };
    static constexpr int kMaxCount = 4096;

    std::size_t block_size_;
    Link* head_ = nullptr;
    int count_ = 0;
};

// The list for blocks of size bytes, null for sizes that are not pooled.
FreeList* free_list(std::size_t size) noexcept
{
    if (!kPooled || size > SmallBlocks::kLargeBlockSize) return nullptr;
    thread_local FreeList small(SmallBlocks::kBlockSize);
    thread_local FreeList large(SmallBlocks::kLargeBlockSize);
    return size <= SmallBlocks::kBlockSize ? &small : &large;
}

}  // namespace

void* SmallBlocks::allocate(std::size_t size)
{
    FreeList* list = free_list(size);
    if (list == nullptr) return ::operator new(size);
    if (!list->empty()) return list->pop();
    // The whole block, so that it can serve any size of its list later.
    return ::operator new(list->block_size());
}

void SmallBlocks::release(void* block, std::size_t size) noexcept
{
    if (block == nullptr) return;
    FreeList* list = free_list(size);
    if (list == nullptr) {
        ::operator delete(block, size);
        return;
    }
    if (!list->push(block)) ::operator delete(block, list->block_size());
}

}  // namespace qrn
