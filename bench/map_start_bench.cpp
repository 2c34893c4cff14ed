// The start of the built map "sandpit" with large definition files: its
// effect file holds 200 more effects over 300 more halo textures and its
// projectile file 100 more projectile types. The real game world, map start
// and loader with the real terrain, objects, navigation, gravel, effects,
// textures, projectiles, forts and radar, on the recording device, in a
// scratch copy of the built data (the car, the HUD and the computer drivers
// are the test fakes, as in the composed map start check). One iteration is
// one start; the teardown is not timed. Reported: milliseconds per start and
// the files the start opened (counted by inotify on the scratch data folder).

#include <benchmark/benchmark.h>

#include <sys/inotify.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "Source/GameWorld/GameWorld.h"
#include "Source/InGame/Core/MessageRouter.h"
#include "Source/Multiplayer/ConnectionManager.h"
#include "Source/Shell/clock.h"
#include "Source/Shell/context.h"
#include "Source/Shell/data_file_index.h"
#include "engine/scene/engine_context.h"
#include "engine/scene/rendering_environment.h"
#include "platform/ui/message_box.h"
#include "platform/win32/debug_output.h"
#include "platform/win32/performance_counter.h"
#include "platform/win32/registry_store.h"
#include "tests/render/recording_device.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

constexpr int kEffects = 200;
constexpr int kTextures = 300;
constexpr int kProjectiles = 100;

std::string read_file(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void write_file(const fs::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

// Inserts text before the last occurrence of `closing` in the file.
void insert_before(const fs::path& path, const std::string& closing, const std::string& text)
{
    std::string bytes = read_file(path);
    const std::size_t at = bytes.rfind(closing);
    if (at == std::string::npos) throw std::runtime_error(path.string() + " has no " + closing);
    bytes.insert(at, text);
    write_file(path, bytes);
}

// Effects 0..199 each show texture i; the first 100 also show texture 200 + i.
void add_definitions(const fs::path& data)
{
    const std::string texture = read_file(data / "effects/textures/spark.tga");
    for (int i = 0; i < kTextures; ++i)
        write_file(data / "effects/textures" / ("bench_tex_" + std::to_string(i) + ".tga"), texture);
    std::string effects;
    for (int i = 0; i < kEffects; ++i) {
        const std::string halo = "<halo image=\"bench_tex_" + std::to_string(i) +
                                 "\" blend=\"add\" size=\"40\" time=\"0.25\"/>";
        effects += "\t<effect name=\"bench_effect_" + std::to_string(i) + "\">\n\t\t";
        if (i < kTextures - kEffects) {
            effects += "<effect_group>" + halo + "<halo image=\"bench_tex_" + std::to_string(kEffects + i) +
                       "\" blend=\"normal\" size=\"60\" time=\"0.5\"/></effect_group>";
        } else {
            effects += halo;
        }
        effects += "\n\t</effect>\n";
    }
    insert_before(data / "effects/game_effects.xml", "</effects>", effects);
    std::string projectiles;
    for (int i = 0; i < kProjectiles; ++i)
        projectiles += "\t<projectile name=\"bench_projectile_" + std::to_string(i) +
                       "\">\n\t\t<on_fire>\n\t\t\t<effect name=\"bench_effect_" + std::to_string(i) +
                       "\"/>\n\t\t\t<vorka_bullet speed=\"30000\" damage=\"4\" tracer_rate=\"4\"/>\n"
                       "\t\t</on_fire>\n\t</projectile>\n";
    insert_before(data / "weapons/game_projectiles.xml", "</projectiles>", projectiles);
}

// Counts the files opened below a folder from the moment of its construction.
class OpenCounter {
public:
    explicit OpenCounter(const fs::path& root) : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        if (fd_ < 0) throw std::runtime_error("inotify_init1 failed");
        watch(root);
        for (const auto& entry : fs::recursive_directory_iterator(root))
            if (entry.is_directory()) watch(entry.path());
    }
    ~OpenCounter() { ::close(fd_); }
    OpenCounter(const OpenCounter&) = delete;
    OpenCounter& operator=(const OpenCounter&) = delete;

    // The files opened since the last call.
    int drain()
    {
        int files = 0;
        alignas(inotify_event) std::array<char, 64 * 1024> buffer;
        for (;;) {
            const ssize_t n = ::read(fd_, buffer.data(), buffer.size());
            if (n <= 0) return files;
            for (ssize_t at = 0; at < n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer.data() + at);
                if ((event->mask & IN_OPEN) != 0 && (event->mask & IN_ISDIR) == 0) ++files;
                if ((event->mask & IN_Q_OVERFLOW) != 0) throw std::runtime_error("inotify queue overflow");
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
    }

private:
    void watch(const fs::path& folder)
    {
        if (inotify_add_watch(fd_, folder.c_str(), IN_OPEN) < 0)
            throw std::runtime_error("cannot watch " + folder.string());
    }
    int fd_;
};

void BM_MapStartWithLargeDefinitions(benchmark::State& state)
{
    corvane_test::TempFolder folder;
    fs::copy(std::string(CORVANE_GAMEDATA_DIR) + "/data", folder.path() / "data", fs::copy_options::recursive);
    add_definitions(folder.path() / "data");
    // The mission script needs the real HUD; the start runs an empty one.
    folder.write("data/maps/sandpit/map.qsf", "init() { }\n");
    const fs::path previous = fs::current_path();
    fs::current_path(folder.path());

    std::vector<std::string> boxes;
    ui::testing::set_message_box_handler([&](const std::string& caption, const std::string& text, unsigned) {
        boxes.push_back(caption + ": " + text);
        return ui::IDOK;
    });
    win32::testing::set_debug_output_sink([](std::string_view) {});
    {
        win32::RegistryStore registry{folder / "registry"};
        qrn::EngineContext engine{""};
        qrn::RenderingEnvironment environment;
        qrn::testing::RecordingDevice device;
        win32::testing::HeldPerformanceCounter counter{1000};
        Clock application_clock{Clock::Role::application};
        Clock interface_clock{Clock::Role::interface};
        ConnectionManager connection;
        MessageRouter router;
        DataFileIndex index("data");
        Context context(registry);
        context.render_device = &device;
        OpenCounter opens(folder.path() / "data");

        int files = 0;
        double milliseconds = 0.0;
        for (auto _ : state) {
            auto world = std::make_unique<GameWorld>();
            world->map_name() = "sandpit";
            opens.drain();
            const auto start = std::chrono::steady_clock::now();
            world->enter();
            const auto end = std::chrono::steady_clock::now();
            files = opens.drain();
            milliseconds += std::chrono::duration<double, std::milli>(end - start).count();
            state.SetIterationTime(std::chrono::duration<double>(end - start).count());
            world.reset();
            benchmark::DoNotOptimize(files);
        }
        state.counters["ms_per_start"] = milliseconds / static_cast<double>(state.iterations());
        state.counters["files_opened"] = files;
        if (!boxes.empty()) state.SkipWithError(("message box: " + boxes.front()).c_str());
    }
    win32::testing::set_debug_output_sink({});
    ui::testing::set_message_box_handler({});
    fs::current_path(previous);
}
BENCHMARK(BM_MapStartWithLargeDefinitions)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
