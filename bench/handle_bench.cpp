// SmartHandle copy plus release: each iteration copies a shared handle (one
// add_ref under the table's mutex) and destroys the copy (one release).
// Reported as items (copy+release pairs) per second, for one thread and for
// three threads contending on the one table.
#include <benchmark/benchmark.h>

#include "engine/core/smart_handle.h"

namespace {

struct Payload {
    int value = 0;
};

qrn::SmartHandle<Payload>& shared_handle()
{
    static qrn::SmartHandle<Payload> handle(new Payload);
    return handle;
}

void BM_SmartHandleCopyRelease(benchmark::State& state)
{
    const qrn::SmartHandle<Payload>& shared = shared_handle();
    for (auto _ : state) {
        qrn::SmartHandle<Payload> copy(shared);
        benchmark::DoNotOptimize(copy.get());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SmartHandleCopyRelease)->Threads(1)->Threads(3)->UseRealTime();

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
