#pragma once

// Counts every heap allocation of the benchmark program that includes it (once,
// in one source file): benchmarks of paths that must not allocate report the
// count per iteration.
#include <atomic>
#include <cstdlib>
#include <new>

namespace corvane_bench {

inline std::atomic<long> allocations{0};
// The allocations of the calling thread alone, for benchmarks whose other
// threads (transports, in-process peers) allocate at the same time.
inline thread_local long thread_allocations = 0;
// Called on every allocation while set (a benchmark that reports where its
// allocations come from); it must not allocate.
inline void (*allocation_observer)() = nullptr;

}  // namespace corvane_bench

// GCC takes the malloc inside operator new for a mismatch with operator delete;
// it is the intended pairing.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t size)
{
    corvane_bench::allocations.fetch_add(1, std::memory_order_relaxed);
    ++corvane_bench::thread_allocations;
    if (corvane_bench::allocation_observer != nullptr) corvane_bench::allocation_observer();
    if (void* block = std::malloc(size == 0 ? 1 : size)) return block;
    throw std::bad_alloc();
}
void operator delete(void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
// The standard library's no-throw form (taken by std::stable_sort's buffer,
// for one) must come from the same heap as the operator delete above.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    try {
        return ::operator new(size);
    } catch (...) {
        return nullptr;
    }
}
void operator delete(void* block, const std::nothrow_t&) noexcept { std::free(block); }
