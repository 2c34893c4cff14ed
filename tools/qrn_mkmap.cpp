// qrn-mkmap <recipe.map> <game folder>/data/maps/<map>: the terrain blocks, the
// obstacle image and the waypoint graph of a map, made from its recipe and the
// placements of its level scene. What was written is loaded back with the game's
// own loaders and compared; any fault leaves none of the outputs behind.

#include <unistd.h>

#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>

#include "tools/lib/map_check.h"
#include "tools/lib/map_files.h"
#include "tools/lib/output_file.h"

namespace {

namespace fs = std::filesystem;

// The game folder above "<root>/data/maps/<name>", or empty when the output
// folder is not laid out so.
fs::path game_folder(const fs::path& folder, const std::string& name)
{
    const fs::path absolute = fs::absolute(folder).lexically_normal();
    fs::path tail = absolute.has_filename() ? absolute : absolute.parent_path();
    if (tail.filename() != name) return {};
    tail = tail.parent_path();
    if (tail.filename() != "maps") return {};
    tail = tail.parent_path();
    if (tail.filename() != "data") return {};
    return tail.parent_path();
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: qrn-mkmap <recipe.map> <game folder>/data/maps/<map>\n");
        return 2;
    }
    std::vector<std::string> written;
    try {
        const qrn::tools::ZmlSource source(argv[1], qrn::tools::read_file(argv[1]));
        const qrn::tools::MapRecipe recipe = qrn::tools::read_map_recipe(source);
        qrn::tools::ScenePlacements placements;
        if (!recipe.scene.empty()) {
            const std::string scene_path = (fs::path(argv[1]).parent_path() / recipe.scene).string();
            const qrn::tools::ZmlSource scene(scene_path, qrn::tools::read_file(scene_path));
            placements = qrn::tools::read_scene_placements(scene, recipe);
        }
        const qrn::tools::MapFiles files = qrn::tools::make_map_files(recipe, placements);

        const fs::path root = game_folder(argv[2], recipe.name);
        if (root.empty())
            throw std::runtime_error(std::string("the output folder ") + argv[2] + " is not <game folder>/data/maps/" +
                                     recipe.name);
        // Listed first, so a write that fails midway still leaves nothing behind.
        for (const auto& [name, bytes] : files.files)
            written.push_back(fs::absolute(fs::path(argv[2]) / name).string());
        qrn::tools::write_map_files(fs::absolute(argv[2]).string(), files);
        fs::current_path(root);
        qrn::tools::check_map(recipe, files);
    } catch (const std::exception& e) {
        for (const std::string& path : written) qrn::tools::remove_file(path);
        std::fprintf(stderr, "qrn-mkmap: %s\n", e.what());
        return 1;
    }
    return 0;
}
