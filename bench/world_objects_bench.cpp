// The object manager's creation and removal of objects of a shared model, its
// handle look-up, and the render sort's full sort of a nearly ordered frame.

#include <benchmark/benchmark.h>

#include <cstddef>
#include <memory>
#include <random>
#include <vector>

#include "Source/InGame/Core/ClassIds.h"
#include "Source/Landscape/ObjectManager.h"
#include "Source/Landscape/RenderSort.h"
#include "Source/Landscape/WorldObjects.h"
#include "tests/render/recording_device.h"
#include "tests/world_objects/world_support.h"

namespace {

// A crate with a drawn body, a box and a wheel box, loaded once by the manager.
class Crates {
public:
    Crates()
    {
        tree_.write_model("crate", "crate-a.QUORIN",
                          "<scene>\n  <material name=\"m\"/>\n"
                          "  <model name=\"body\" primitive=\"box\" size=\"2 2 2\" materials=\"m\"/>\n"
                          "  <model name=\"hit\" primitive=\"box\" size=\"2 2 2\" materials=\"m\"><text>box</text></model>\n"
                          "  <model name=\"deck\" primitive=\"box\" size=\"4 1 4\" materials=\"m\"><text>wheelbox</text></model>\n"
                          "</scene>\n");
        tree_.index();
        manager = std::make_unique<ObjectManager>(nullptr, device_);
        manager->create_lod_object("objects", "crate");
    }

    std::unique_ptr<ObjectManager> manager;

private:
    world_test::DataTree tree_;
    qrn::testing::RecordingDevice device_;
};

// One create_object and one unregister_object of a collision object of a
// cached model, with 50 other objects alive.
void BM_CreateAndUnregisterSharedObject(benchmark::State& state)
{
    Crates crates;
    ObjectManager& manager = *crates.manager;
    for (int i = 0; i < 50; ++i) manager.create_object("objects", "crate", class_id::CollisionObject3D, true, false);
    for (auto _ : state) {
        qrn::Object3D* object = manager.create_object("objects", "crate", class_id::CollisionObject3D, true, false);
        manager.unregister_object(object);
        benchmark::DoNotOptimize(object);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CreateAndUnregisterSharedObject);

// One look-up of a live handle among 1,000.
void BM_ObjectFromHandle(benchmark::State& state)
{
    Crates crates;
    ObjectManager& manager = *crates.manager;
    alignas(std::max_align_t) static char stand_in[8];  // the table only keeps the pointer
    std::vector<ObjectHandle> handles;
    for (int i = 0; i < 1000; ++i) handles.push_back(manager.allocate_handle(reinterpret_cast<Target*>(stand_in)));
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(manager.object_from_handle(handles[i]));
        i = (i + 1) % handles.size();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ObjectFromHandle);

struct Keyed final : SortValue {
    bool greater(const SortValue& other) const override { return key > static_cast<const Keyed&>(other).key; }
    bool less(const SortValue& other) const override { return key < static_cast<const Keyed&>(other).key; }
    float key = 0.0f;
};

// One frame's sort of 2,000 objects whose distances moved a little since the last frame.
void BM_SortNearlySorted2000(benchmark::State& state)
{
    std::vector<Keyed> values(2000);
    BSort sort;
    for (std::size_t i = 0; i < values.size(); ++i) {
        values[i].key = static_cast<float>(i);
        sort.append(&values[i]);
    }
    std::mt19937 random(7);
    std::uniform_real_distribution<float> step(-1.5f, 1.5f);
    for (auto _ : state) {
        state.PauseTiming();
        for (Keyed& v : values) v.key += step(random);
        state.ResumeTiming();
        sort.sort();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SortNearlySorted2000);

}  // namespace
