// The Zml reader side by side with pugixml 1.13 (load_buffer, default flags)
// and TinyXML-2 in one process, on two documents of about 20 MB generated at
// run time: the attribute-only settings shape and mixed elements with text,
// comments and CR LF lines. Every iteration parses the whole document from
// memory and frees the tree; throughput is the document's bytes per second.
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <pugixml.hpp>
#include <tinyxml2.h>

#include <stdexcept>
#include <string>

#include "engine/io/zml_node.h"
#include "zml_documents.h"

namespace {

constexpr std::size_t kSize = 20 * 1024 * 1024;

// One heap policy for every parser, whatever ran before it: glibc otherwise
// adjusts its mmap and trim thresholds to the blocks freed earlier in the
// process, and a parser then pays for fresh pages on every iteration or not,
// by the order the benchmarks run in (a factor of 20 seen for the same parser).
const bool kFixedHeapPolicy = [] {
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);   // the documents' buffers come from the heap
    mallopt(M_TRIM_THRESHOLD, 1024 * 1024 * 1024);  // freed trees stay with the process
    return true;
}();

const std::string& document(int kind)
{
    static const std::string settings = corvane_bench::settings_document(kSize);
    static const std::string mixed = corvane_bench::mixed_document(kSize);
    return kind == 0 ? settings : mixed;
}

// Parses the benchmark's document once per iteration with `parse` (which builds
// and frees a whole tree) and reports the bytes parsed.
template <class Parse>
void parse_document(benchmark::State& state, Parse parse)
{
    const std::string& text = document(static_cast<int>(state.range(0)));
    for (auto _ : state) parse(text);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void BM_Zml(benchmark::State& state)
{
    parse_document(state, [](const std::string& text) {
        qrn::ZMLNode root;
        root.load_from_string(text);
        benchmark::DoNotOptimize(root.child_count());
    });
}

void BM_Pugixml(benchmark::State& state)
{
    parse_document(state, [](const std::string& text) {
        pugi::xml_document parsed;
        if (!parsed.load_buffer(text.data(), text.size())) throw std::runtime_error("pugixml refused the document");
        benchmark::DoNotOptimize(parsed.first_child());
    });
}

void BM_TinyXml2(benchmark::State& state)
{
    parse_document(state, [](const std::string& text) {
        tinyxml2::XMLDocument parsed;
        if (parsed.Parse(text.data(), text.size()) != tinyxml2::XML_SUCCESS)
            throw std::runtime_error("TinyXML-2 refused the document");
        benchmark::DoNotOptimize(parsed.RootElement());
    });
}

// Argument 0: the settings document; 1: the mixed document.
BENCHMARK(BM_Zml)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Pugixml)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TinyXml2)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
