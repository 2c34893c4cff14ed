// The sound manager's main-thread cost per frame and the sound thread's
// command rate, over the recording fake back end (no device, no mixing).
#include <benchmark/benchmark.h>

#include <chrono>
#include <thread>
#include <vector>

#include "Source/Sound/sound_manager.h"
#include "platform/fsound/fake/fake_backend.h"

namespace {

class FakeSoundScope {
public:
    FakeSoundScope() { fsound::install_backend(&fake); }
    ~FakeSoundScope() { fsound::install_backend(nullptr); }
    fsound::FakeBackend fake;
};

std::vector<SoundInstance*> playing_instances(SoundManager& manager, int count)
{
    std::vector<SoundInstance*> instances;
    for (int i = 0; i < count; ++i) {
        SoundInstance* instance = manager.load_sample(i % 2 ? "engine.wav" : "tyres.wav", true);
        instance->play();
        instances.push_back(instance);
    }
    return instances;
}

// One frame of the main thread: the listener, 64 moved instances and the update,
// while the sound thread drains the queue.
void BM_MainThreadFrame(benchmark::State& state)
{
    FakeSoundScope scope;
    SoundManager manager(44110, 128, 128);
    std::vector<SoundInstance*> instances = playing_instances(manager, 64);
    qrn::Matrix orientation;
    float t = 0.0f;
    std::int64_t frames = 0;
    for (auto _ : state) {
        t += 1.0f / 64.0f;
        manager.set_listener({t, 0, 0}, {1, 0, 0}, orientation);
        for (std::size_t i = 0; i < instances.size(); ++i)
            instances[i]->set_position({t + static_cast<float>(i), 0.0f, 10.0f});
        manager.update();
        if (++frames % 256 == 0) {
            state.PauseTiming();
            // Let the thread catch up and keep the fake's call record small.
            while (manager.queued_commands() != 0) std::this_thread::sleep_for(std::chrono::microseconds(100));
            scope.fake.clear_calls();
            state.ResumeTiming();
        }
    }
    for (SoundInstance* instance : instances) manager.release(instance);
}
BENCHMARK(BM_MainThreadFrame);

// Commands executed per second by the sound thread: a batch of volume changes
// for playing channels, timed from posting until the queue is empty.
void BM_SoundThreadCommands(benchmark::State& state)
{
    FakeSoundScope scope;
    SoundManager manager(44110, 128, 128);
    std::vector<SoundInstance*> instances = playing_instances(manager, 16);
    const int batch = static_cast<int>(state.range(0));
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < batch; ++i) instances[i % instances.size()]->set_volume(0.5f);
        while (manager.queued_commands() != 0) std::this_thread::yield();
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        scope.fake.clear_calls();
    }
    state.SetItemsProcessed(state.iterations() * batch);
    for (SoundInstance* instance : instances) manager.release(instance);
}
BENCHMARK(BM_SoundThreadCommands)->Arg(20000)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
