// Zml parse throughput. A settings-like file of about 5 MB (blocks of float, integer
// and string values, with a processing instruction, comments and CR LF lines, as the
// settings store writes them) is generated once into a temporary folder, plainly and
// enciphered with the game's key table. Each iteration opens the file through a
// FileArchiveLocator and loads the whole tree (load or load_encrypted); the string case
// parses the same text from memory, leaving out the file reads. Throughput is the
// file's bytes per second of wall time (bytes_per_second in the output).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "engine/io/file_archive_locator.h"
#include "engine/io/key_table.h"
#include "engine/io/zml_node.h"
#include "zml_documents.h"

namespace {

constexpr std::size_t kTargetSize = 5 * 1024 * 1024;

// The generated files, made once and removed at exit.
class SettingsFiles {
public:
    SettingsFiles() : text_(corvane_bench::settings_document(kTargetSize))
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "corvane-zml-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        folder_ = pattern;
        std::ofstream(folder_ / "settings.xml", std::ios::binary) << text_;

        std::string enciphered = text_;
        const qrn::KeyTable& keys = qrn::game_key_table();
        for (std::size_t i = 0; i < enciphered.size(); ++i) enciphered[i] ^= static_cast<char>(keys[i % 32] & 0xFF);
        std::ofstream(folder_ / "settings.xml.enc", std::ios::binary) << enciphered;
    }
    ~SettingsFiles() { std::filesystem::remove_all(folder_); }

    const std::string& text() const { return text_; }
    std::string folder() const { return folder_.string(); }

private:
    std::string text_;
    std::filesystem::path folder_;
};

const SettingsFiles& files()
{
    static const SettingsFiles instance;
    return instance;
}

void BM_ZmlLoadPlainFile(benchmark::State& state)
{
    const qrn::FileArchiveLocator locator(files().folder());
    for (auto _ : state) {
        auto archive = locator.open("settings.xml");
        qrn::ZMLNode root;
        root.load(*archive);
        benchmark::DoNotOptimize(root.child_count());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * files().text().size()));
}
BENCHMARK(BM_ZmlLoadPlainFile)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ZmlLoadEncipheredFile(benchmark::State& state)
{
    const qrn::FileArchiveLocator locator(files().folder());
    for (auto _ : state) {
        auto archive = locator.open("settings.xml.enc");
        qrn::ZMLNode root;
        root.load_encrypted(*archive, qrn::game_key_table());
        benchmark::DoNotOptimize(root.child_count());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * files().text().size()));
}
BENCHMARK(BM_ZmlLoadEncipheredFile)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ZmlLoadFromString(benchmark::State& state)
{
    const std::string& text = files().text();
    for (auto _ : state) {
        qrn::ZMLNode root;
        root.load_from_string(text);
        benchmark::DoNotOptimize(root.child_count());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ZmlLoadFromString)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
