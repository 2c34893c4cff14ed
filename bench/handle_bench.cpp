// SmartHandle copy plus release beside std::shared_ptr doing the same: each
// iteration copies a reference to an object that stays held elsewhere and
// destroys the copy. A SmartHandle copy is one atomic increment of the slot's
// count word; its release reads the count (a sole owner would clear it with a
// plain store; here the count is always 2) and then makes one atomic decrement.
// The table's lock is not involved. A shared_ptr copy and release are the same
// increment, read and decrement on its control block. So both loops cost two
// locked read-modify-write instructions per item and little else. The floor rows
// do just those two on one word: the least a count shared by all threads can
// cost when the release that reaches zero must know it at once. Reported as items
// (copy+release pairs) per second, for one thread and for three threads
// contending on the one object (its count's cache line moves between cores on
// every instruction; on a loaded machine those rows vary with where the
// threads run, so compare them within one run).
//
// libstdc++ makes shared_ptr's counts plain (non-atomic) integers while the
// process has never started a thread, which no game process is in. So that the
// one-thread rows compare atomic counts with atomic counts whatever rows run
// before them, the program starts (and joins) one thread before any row runs.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>

#include "engine/core/smart_handle.h"

namespace {

struct Payload {
    int value = 0;
};

// Leaves the process multi-threaded for good (see the file comment).
const bool handle_bench_threads_started = [] {
    std::thread([] {}).join();
    return true;
}();

qrn::SmartHandle<Payload>& shared_handle()
{
    static qrn::SmartHandle<Payload> handle(new Payload);
    return handle;
}

const std::shared_ptr<Payload>& shared_pointer()
{
    static const std::shared_ptr<Payload> pointer = std::make_shared<Payload>();
    return pointer;
}

void BM_SmartHandleCopyRelease(benchmark::State& state)
{
    benchmark::DoNotOptimize(handle_bench_threads_started);
    const qrn::SmartHandle<Payload>& shared = shared_handle();
    for (auto _ : state) {
        qrn::SmartHandle<Payload> copy(shared);
        benchmark::DoNotOptimize(copy.get());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SmartHandleCopyRelease)->Threads(1)->Threads(3)->UseRealTime();

// The anchor: the same copy and release of a std::shared_ptr.
void BM_SharedPtrCopyRelease(benchmark::State& state)
{
    benchmark::DoNotOptimize(handle_bench_threads_started);
    const std::shared_ptr<Payload>& shared = shared_pointer();
    for (auto _ : state) {
        std::shared_ptr<Payload> copy(shared);
        benchmark::DoNotOptimize(copy.get());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SharedPtrCopyRelease)->Threads(1)->Threads(3)->UseRealTime();

// The floor of both rows above: one atomic increment and one atomic decrement
// of a single count word, nothing else.
alignas(64) std::atomic<std::uint32_t> floor_count_word{1};

void BM_AtomicCountFloor(benchmark::State& state)
{
    benchmark::DoNotOptimize(handle_bench_threads_started);
    for (auto _ : state) {
        floor_count_word.fetch_add(1, std::memory_order_relaxed);
        benchmark::DoNotOptimize(floor_count_word.fetch_sub(1, std::memory_order_acq_rel));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_AtomicCountFloor)->Threads(1)->Threads(3)->UseRealTime();

// A new object under a new handle and its deletion: allocate, release, delete.
void BM_SmartHandleMakeAndDrop(benchmark::State& state)
{
    for (auto _ : state) {
        auto handle = qrn::make_handle<Payload>();
        benchmark::DoNotOptimize(handle.get());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SmartHandleMakeAndDrop);

}  // namespace
