// SmartHandle copy plus release beside std::shared_ptr doing the same: each
// iteration copies a reference to an object that stays held elsewhere and
// destroys the copy. Reported as items (copy+release pairs) per second, for one
// thread and for three threads working on the one object.
//
// The object is made on the main thread, which benchmark's thread 0 is. There a
// SmartHandle copy and release are plain stores to the main thread's own count
// of the slot, bracketed by two plain stores and a load that let another thread
// fold that count away. On the other threads they are one atomic increment and
// one compare-and-swap of the slot's shared count word, whose cache line moves
// between those cores. A shared_ptr copy and release are an atomic increment and
// an atomic decrement of its control block on every thread. The floor rows do
// just those two locked instructions on one word: what any count shared by all
// threads costs when the release that reaches zero must know it at once. On a
// loaded machine the three-thread rows vary with where the threads run, so
// compare them within one run.
//
// libstdc++ makes shared_ptr's counts plain (non-atomic) integers while the
// process has never started a thread, which no game process is in. So that the
// one-thread rows compare the counts a game process uses whatever rows run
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
