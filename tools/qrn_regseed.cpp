// qrn-regseed: registry fixtures for runs of the game, written into the store of
// $CORVANE_REGISTRY_DIR (the folder the game itself reads).
//   qrn-regseed game [aspect_width] [fullscreen]
//       HKCU\Software\Pelk\Corvane: "d3d_options" from the device's real settings
//       block on the current back end (windowed unless "fullscreen" is given, 640 x 480
//       where offered), "display_d3d_options" "no", "aspect_id" and "aspect_width"
//       (1.000000 unless given). Checks that take screenshots seed full screen: the
//       device reads no front buffer of a window.
//   qrn-regseed set <HKCU|HKLM> <key path> <name> <text>
//       any one string value
// Every value is read back after writing; a difference fails the program.

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "engine/D3DDriver/d3d_parameter_block.h"
#include "platform/d3d8/d3d8.h"
#include "platform/win32/registry_store.h"

namespace {

constexpr char kGameKey[] = "Software\\Pelk\\Corvane";
constexpr std::uint32_t kWindowed = 1;
constexpr std::uint32_t kScreenArea = 2;
// More screen areas than any adapter offers: select() ignores an index past the end.
constexpr std::uint32_t kMostScreenAreas = 512;

using Values = std::vector<std::pair<std::string, std::string>>;

void write_values(win32::RegistryRoot root, const std::string& key, const Values& values)
{
    win32::RegistryStore& store = win32::registry();
    store.create_key(root, key);
    for (const auto& [name, text] : values) store.set_value(root, key, name, win32::RegistryValue::string(text));
    for (const auto& [name, text] : values) {
        const auto stored = store.value(root, key, name);
        if (!stored || *stored != win32::RegistryValue::string(text))
            throw std::runtime_error("the value " + name + " does not read back as written");
    }
}

// The settings text of a windowed or full-screen mode, as the settings dialog
// stores it: 640 x 480 where the back end offers it, else its smallest screen area
// (the headless video driver offers only its one desktop size).
std::string settings_text(bool windowed)
{
    struct Release {
        void operator()(d3d8::IDirect3D8* d) const { d->Release(); }
    };
    const std::unique_ptr<d3d8::IDirect3D8, Release> direct3d(d3d8::Direct3DCreate8(d3d8::D3D_SDK_VERSION));
    if (!direct3d) throw std::runtime_error("the video system does not start (is SDL_VIDEODRIVER set?)");
    qrn::D3DParameterBlock block(direct3d.get());
    block.set_boolean(kWindowed, windowed);
    if (block.get_boolean(kWindowed) != windowed)
        throw std::runtime_error(windowed ? "the back end offers no windowed mode" : "the back end offers no full screen");
    std::uint64_t best = ~std::uint64_t{0};
    std::uint32_t best_index = 0;
    for (std::uint32_t i = 0; i < kMostScreenAreas; ++i) {
        block.select(kScreenArea, i);
        const std::uint64_t area = std::uint64_t(block.screen_width()) * block.screen_height();
        const bool wanted = block.screen_width() == 640 && block.screen_height() == 480;
        if (wanted || area < best) {
            best = wanted ? 0 : area;
            best_index = i;
        }
    }
    block.select(kScreenArea, best_index);
    std::string text = block.to_text();
    if (!block.from_text(text) || block.get_boolean(kWindowed) != windowed)
        throw std::runtime_error("the settings block does not take back its own text");
    std::printf("qrn-regseed: %s %u x %u\n", windowed ? "windowed" : "full screen", block.screen_width(),
                block.screen_height());
    return text;
}

void seed_game(const std::string& aspect, bool windowed)
{
    char* end = nullptr;
    const double width = std::strtod(aspect.c_str(), &end);
    if (aspect.empty() || *end != '\0' || !(width >= 1.0 && width <= 4.0))
        throw std::runtime_error("aspect width '" + aspect + "' is not a number from 1 to 4");
    // The aspects of the shipped config.xml: 4:3 (1.0), 16:9 (1.333333), 16:10 (1.2).
    const char* id = width > 1.3 ? "1" : width > 1.1 ? "2" : "0";
    char text[32];
    std::snprintf(text, sizeof text, "%f", width);
    write_values(win32::HKEY_CURRENT_USER, kGameKey,
                 {{"d3d_options", settings_text(windowed)}, {"display_d3d_options", "no"}, {"aspect_id", id},
                  {"aspect_width", text}});
}

win32::RegistryRoot root_named(const std::string& name)
{
    if (name == "HKCU") return win32::HKEY_CURRENT_USER;
    if (name == "HKLM") return win32::HKEY_LOCAL_MACHINE;
    throw std::runtime_error("unknown root '" + name + "' (HKCU or HKLM)");
}

int usage()
{
    std::fprintf(stderr, "usage: qrn-regseed game [aspect_width] [fullscreen]\n"
                         "       qrn-regseed set <HKCU|HKLM> <key path> <name> <text>\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string> args(argv + 1, argv + argc);
    try {
        const bool fullscreen = args.size() >= 2 && args.back() == "fullscreen";
        const std::size_t game_args = args.size() - (fullscreen ? 1 : 0);
        if (!args.empty() && args[0] == "game" && game_args <= 2)
            seed_game(game_args == 2 ? args[1] : "1.0", !fullscreen);
        else if (!args.empty() && args[0] == "set" && args.size() == 5)
            write_values(root_named(args[1]), args[2], {{args[3], args[4]}});
        else
            return usage();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "qrn-regseed: %s\n", e.what());
        return 1;
    }
    return 0;
}
