#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Source/Shell/data_file_index.h"
#include "Source/Shell/script_database.h"
#include "tests/support/temp_folder.h"

namespace {

// A data tree of 5,000 folders: 50 regions of 10 groups of 9 objects, plus the groups.
const corvane_test::TempFolder& data_tree()
{
    static const corvane_test::TempFolder folder;
    static const bool made = [] {
        for (int region = 0; region < 50; ++region)
            for (int group = 0; group < 10; ++group)
                for (int object = 0; object < 9; ++object)
                    std::filesystem::create_directories(
                        folder.path() / "data" / ("region" + std::to_string(region)) /
                        ("group" + std::to_string(group)) /
                        ("object" + std::to_string(region * 100 + group * 10 + object)));
        return true;
    }();
    (void)made;
    return folder;
}

void BM_DataIndexScan(benchmark::State& state)
{
    const std::string path = data_tree() / "data";
    for (auto _ : state) {
        DataFileIndex index(path);
        benchmark::DoNotOptimize(index.root().subtree.size());
    }
}
BENCHMARK(BM_DataIndexScan)->Unit(benchmark::kMillisecond);

void BM_DataIndexLookup(benchmark::State& state)
{
    DataFileIndex index(data_tree() / "data");
    std::vector<std::pair<std::string, std::string>> queries;
    for (int i = 0; i < 64; ++i) {
        const int region = (i * 7) % 50, group = i % 10, object = i % 9;
        queries.emplace_back("Region" + std::to_string(region),
                             "OBJECT" + std::to_string(region * 100 + group * 10 + object));
    }
    std::size_t at = 0;
    std::string out;
    for (auto _ : state) {
        const auto& [region, name] = queries[at++ % queries.size()];
        benchmark::DoNotOptimize(DataFileIndex::find_file(region, name, out));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DataIndexLookup);

// Load plus save of a profile of 2,000 values (20 blocks of 100, the three kinds mixed).
void BM_ProfileLoadSave(benchmark::State& state)
{
    corvane_test::TempFolder folder;
    const std::string profiles = folder / "";
    {
        ScriptDatabase store(profiles);
        store.set_profile("Big");
        for (int i = 0; i < 2000; ++i) {
            const std::string block = "block" + std::to_string(i % 20), name = "value" + std::to_string(i);
            if (i % 3 == 0)
                store.setValue(block, name, static_cast<float>(i) * 0.25f);
            else if (i % 3 == 1)
                store.setValue(block, name, i);
            else
                store.setValue(block, name, "text " + std::to_string(i));
        }
        store.save();
    }
    for (auto _ : state) {
        ScriptDatabase store(profiles);
        store.set_profile("Big");
        benchmark::DoNotOptimize(store.load(false));
        store.save();
    }
}
BENCHMARK(BM_ProfileLoadSave)->Unit(benchmark::kMillisecond);

}  // namespace
