#include "engine/core/small_blocks.h"

#include <new>

#include "engine/core/sanitizer.h"

namespace qrn {
namespace {

// Off under AddressSanitizer: a block kept in the list would hide a use after free.
constexpr bool kPooled = !QRN_ADDRESS_SANITIZER;

// A thread's freed blocks, linked through their first bytes. The list is kept
// short so a burst of numbers does not hold memory for good. When the thread
// ends the blocks go back to the heap and the list closes: values released later
// in the thread's (or the program's) teardown go straight to the heap.
class FreeList {
public:
    FreeList() = default;
    FreeList(const FreeList&) = delete;
    FreeList& operator=(const FreeList&) = delete;
    ~FreeList()
    {
        while (head_ != nullptr) ::operator delete(pop(), SmallBlocks::kBlockSize);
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

private:
    struct Link {
        Link* next;
    };
    static constexpr int kMaxCount = 4096;

    Link* head_ = nullptr;
    int count_ = 0;
};

FreeList& free_list() noexcept
{
    thread_local FreeList list;
    return list;
}

}  // namespace

void* SmallBlocks::allocate(std::size_t size)
{
    if (kPooled && size == kBlockSize) {
        FreeList& list = free_list();
        if (!list.empty()) return list.pop();
    }
    return ::operator new(size);
}

void SmallBlocks::release(void* block, std::size_t size) noexcept
{
    if (block == nullptr) return;
    if (kPooled && size == kBlockSize && free_list().push(block)) return;
    ::operator delete(block, size);
}

}  // namespace qrn
