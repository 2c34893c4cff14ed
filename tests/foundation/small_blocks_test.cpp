#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

#include "engine/core/sanitizer.h"
#include "engine/core/small_blocks.h"

#if QRN_ADDRESS_SANITIZER
#include <sanitizer/asan_interface.h>
#endif

namespace qrn {
namespace {

constexpr bool kPooled = !QRN_ADDRESS_SANITIZER;

TEST(SmallBlocks, AFreedBlockIsReusedByItsThreadAndOtherSizesPassThrough)
{
    void* first = SmallBlocks::allocate(SmallBlocks::kBlockSize);
    std::memset(first, 0xAB, SmallBlocks::kBlockSize);
    SmallBlocks::release(first, SmallBlocks::kBlockSize);
    void* again = SmallBlocks::allocate(SmallBlocks::kBlockSize);
    if (kPooled) {
        EXPECT_EQ(again, first);
    }
    SmallBlocks::release(again, SmallBlocks::kBlockSize);

    void* large = SmallBlocks::allocate(100);
    std::memset(large, 0, 100);
    SmallBlocks::release(large, 100);
    SmallBlocks::release(nullptr, SmallBlocks::kBlockSize);
}

#if QRN_ADDRESS_SANITIZER
// Under AddressSanitizer (GCC or clang) a released block goes back to the heap at
// once, so touching it afterwards is reported instead of hidden in the list.
TEST(SmallBlocks, AReleasedBlockIsPoisonedUnderAddressSanitizer)
{
    void* block = SmallBlocks::allocate(SmallBlocks::kBlockSize);
    EXPECT_EQ(__asan_address_is_poisoned(block), 0);
    SmallBlocks::release(block, SmallBlocks::kBlockSize);
    EXPECT_NE(__asan_address_is_poisoned(block), 0);
}
#endif

TEST(SmallBlocks, BlocksMayBeFreedOnAnotherThreadAndInBulk)
{
    std::vector<void*> blocks;
    for (int i = 0; i < 10000; ++i) {
        blocks.push_back(SmallBlocks::allocate(SmallBlocks::kBlockSize));
        std::memset(blocks.back(), i & 0xFF, SmallBlocks::kBlockSize);
    }
    // More than a thread's list keeps: the rest goes back to the heap.
    std::thread([&] {
        for (void* block : blocks) SmallBlocks::release(block, SmallBlocks::kBlockSize);
        // Reused from this thread's list, then dropped with the thread.
        void* reused = SmallBlocks::allocate(SmallBlocks::kBlockSize);
        std::memset(reused, 0, SmallBlocks::kBlockSize);
        SmallBlocks::release(reused, SmallBlocks::kBlockSize);
    }).join();
}

}  // namespace
}  // namespace qrn
