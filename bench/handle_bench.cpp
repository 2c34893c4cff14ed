// SmartHandle copy plus release beside std::shared_ptr doing the same: each
// iteration copies a shared reference and destroys the copy. A SmartHandle copy
// is one atomic increment of the slot's count word and its release one atomic
// decrement (the table's lock is not taken unless a count reaches zero); a
// shared_ptr copy is the same pair on its control block. Reported as items
// (copy+release pairs) per second, for one thread and for three threads
// contending on the one object.
//
// libstdc++ makes shared_ptr's counts plain (non-atomic) integers while the
// process has never started a thread, which no game process is in. So that the
// one-thread rows compare atomic counts with atomic counts whatever rows run
// before them, the program starts (and joins) one thread before any row runs.
#include <benchmark/benchmark.h>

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
