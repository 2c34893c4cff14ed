#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

#include "engine/core/small_blocks.h"

namespace qrn {
namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kPooled = false;
#else
constexpr bool kPooled = true;
#endif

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
