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

// Each size is served by the smallest block that holds it; a block freed under one
// size comes back for another size of the same block, never for the other block
// size, and is whole (written to its last byte).
TEST(SmallBlocks, SizesShareTheBlockThatHoldsThemAndNoOther)
{
    struct Case {
        std::size_t freed;
        std::size_t asked;
        bool same_block;
    };
    const Case cases[] = {
        {SmallBlocks::kBlockSize, 8, true},
        {8, SmallBlocks::kBlockSize, true},
        {24, SmallBlocks::kLargeBlockSize, true},
        {SmallBlocks::kLargeBlockSize, SmallBlocks::kBlockSize + 1, true},
        {SmallBlocks::kLargeBlockSize, SmallBlocks::kBlockSize, false},
        {SmallBlocks::kBlockSize, 24, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "freed " << c.freed << ", asked " << c.asked);
        void* freed = SmallBlocks::allocate(c.freed);
        std::memset(freed, 0x5A, c.freed);
        SmallBlocks::release(freed, c.freed);
        void* taken = SmallBlocks::allocate(c.asked);
        std::memset(taken, 0xA5, c.asked);
        if (kPooled) {
            EXPECT_EQ(taken == freed, c.same_block);
        }
        SmallBlocks::release(taken, c.asked);
    }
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
    for (const std::size_t size : {SmallBlocks::kBlockSize, SmallBlocks::kLargeBlockSize}) {
        std::vector<void*> blocks;
        for (int i = 0; i < 10000; ++i) {
            blocks.push_back(SmallBlocks::allocate(size));
            std::memset(blocks.back(), i & 0xFF, size);
        }
        // More than a thread's list keeps: the rest goes back to the heap.
        std::thread([&] {
            for (void* block : blocks) SmallBlocks::release(block, size);
            // Reused from this thread's list, then dropped with the thread.
            void* reused = SmallBlocks::allocate(size);
            std::memset(reused, 0, size);
            SmallBlocks::release(reused, size);
        }).join();
    }
}

// A thread's list keeps the first kMaxListed blocks the thread frees (the rest go
// to the heap) and hands them out again newest first.
TEST(SmallBlocks, AThreadListKeepsBlocksUpToItsLimitAndHandsOutTheNewestFirst)
{
    if (!kPooled) GTEST_SKIP() << "every block goes straight to the heap under AddressSanitizer";
    constexpr std::size_t kSize = SmallBlocks::kBlockSize;
    std::vector<void*> freed(SmallBlocks::kMaxListed + 10);
    std::vector<void*> taken(SmallBlocks::kMaxListed);
    std::thread([&] {
        for (void*& block : freed) block = SmallBlocks::allocate(kSize);
        for (void* block : freed) SmallBlocks::release(block, kSize);
        for (void*& block : taken) block = SmallBlocks::allocate(kSize);
        for (void* block : taken) SmallBlocks::release(block, kSize);
    }).join();
    for (std::size_t i = 0; i < taken.size(); ++i) {
        ASSERT_EQ(taken[i], freed[taken.size() - 1 - i]) << "block " << i;
    }
}

}  // namespace
}  // namespace qrn
