#include "tools/lib/map_recipe.h"

#include <cmath>
#include <sstream>

#include "tools/lib/scene_description.h"
#include "tools/lib/source_error.h"

namespace qrn::tools {
namespace {

constexpr float kFar = 1.0e6f;  // bound of any position or height in a recipe

std::string stem_of(const std::string& path)
{
    const std::size_t slash = path.find_last_of("/\\");
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

class RecipeReader {
public:
    explicit RecipeReader(const ZmlSource& source) : source_(source) {}

    MapRecipe read()
    {
        const ZMLNode& root = source_.root();
        if (root.name() != "map") source_.fail(root, "a map recipe starts with <map>");
        source_.check_attributes(root, {"size", "seed", "scene", "slope_limit", "grid"});
        r_.file = source_.file();
        r_.name = stem_of(source_.file());
        r_.line = source_.line_of(root);
        r_.size = int(source_.integer(root, "size", 9, 4096));
        r_.seed = std::uint32_t(source_.integer(root, "seed", 0, 0x7FFFFFFF));
        r_.scene = source_.text(root, "scene", "");
        r_.slope_limit = positive(root, "slope_limit", 1.0f);
        r_.grid = int(source_.integer(root, "grid", 1, 4096, 8));
        for (auto child = root.children_begin(); child != root.children_end(); ++child) element(**child);
        for (const char* required : {"outofbound", "boom0", "gopher"}) {
            bool found = false;
            for (const auto& block : r_.blocks) found = found || block.name == required;
            if (!found) r_.fail(r_.line, "<map>", std::string("needs the block '") + required + "'");
        }
        return r_;
    }

private:
    float value(const ZMLNode& e, const char* key)
    {
        source_.text(e, key);  // required
        const float v = source_.number(e, key, 0);
        if (std::fabs(v) > kFar) source_.fail(e, std::string("'") + key + "' is out of range");
        return v;
    }
    float value(const ZMLNode& e, const char* key, float fallback)
    {
        return e.has_attribute(key) ? value(e, key) : fallback;
    }
    float positive(const ZMLNode& e, const char* key, float fallback)
    {
        const float v = value(e, key, fallback);
        if (!(v > 0)) source_.fail(e, std::string("'") + key + "' must be above 0");
        return v;
    }
    int byte(const ZMLNode& e, const char* key, int fallback) { return int(source_.integer(e, key, 0, 255, fallback)); }
    bool yes(const ZMLNode& e, const char* key)
    {
        const std::string v = source_.text(e, key, "no");
        if (v != "yes" && v != "no") source_.fail(e, std::string("'") + key + "' must be yes or no");
        return v == "yes";
    }
    void words(const ZMLNode& e, const char* key, float* out, int n)
    {
        std::istringstream in(source_.text(e, key));
        std::string rest;
        for (int i = 0; i < n; ++i)
            if (!(in >> out[i]) || !std::isfinite(out[i]))
                source_.fail(e, std::string("'") + key + "' needs " + std::to_string(n) + " numbers");
        if (in >> rest) source_.fail(e, std::string("'") + key + "' needs " + std::to_string(n) + " numbers");
    }

    void element(const ZMLNode& e)
    {
        const std::string kind = e.name();
        const int line = source_.line_of(e);
        if (kind == "ground") {
            source_.check_attributes(e, {"height", "surface", "gravel", "blend"});
            r_.ground_height = value(e, "height", 0);
            r_.ground_surface = byte(e, "surface", r_.ground_surface);
            r_.ground_gravel = byte(e, "gravel", r_.ground_gravel);
            r_.ground_blend = byte(e, "blend", r_.ground_blend);
        } else if (kind == "noise") {
            source_.check_attributes(e, {"amplitude", "cell"});
            r_.noise_amplitude = value(e, "amplitude");
            r_.noise_cell = int(source_.integer(e, "cell", 1, 4096));
        } else if (kind == "hill") {
            source_.check_attributes(e, {"x", "z", "radius", "height"});
            r_.hills.push_back({value(e, "x"), value(e, "z"), positive(e, "radius", 0), value(e, "height"), line});
        } else if (kind == "ramp") {
            source_.check_attributes(e, {"x0", "z0", "x1", "z1", "width", "height0", "height1"});
            r_.ramps.push_back({value(e, "x0"), value(e, "z0"), value(e, "x1"), value(e, "z1"), positive(e, "width", 0),
                                value(e, "height0"), value(e, "height1"), line});
        } else if (kind == "pad") {
            source_.check_attributes(e, {"x", "z", "radius", "height", "floor"});
            r_.pads.push_back(
                {value(e, "x"), value(e, "z"), positive(e, "radius", 0), value(e, "height", 0), yes(e, "floor"), line});
        } else if (kind == "rim") {
            source_.check_attributes(e, {"width", "height"});
            r_.rim_width = int(source_.integer(e, "width", 1, 2048));
            r_.rim_height = value(e, "height");
        } else if (kind == "zone") {
            source_.check_attributes(e, {"x0", "z0", "x1", "z1", "surface", "gravel"});
            const auto at = [&](const char* key) { return int(source_.integer(e, key, -4096, 8192)); };
            r_.zones.push_back({at("x0"), at("z0"), at("x1"), at("z1"), byte(e, "surface", r_.ground_surface),
                                byte(e, "gravel", r_.ground_gravel), line});
        } else if (kind == "blend") {
            source_.check_attributes(e, {"from", "to"});
            r_.blend_from = value(e, "from");
            r_.blend_to = value(e, "to");
            if (!(r_.blend_to > r_.blend_from)) source_.fail(e, "'to' must lie above 'from'");
        } else if (kind == "sun") {
            source_.check_attributes(e, {"direction", "dark", "bright", "toplight"});
            words(e, "direction", r_.sun, 3);
            const float length = std::sqrt(r_.sun[0] * r_.sun[0] + r_.sun[1] * r_.sun[1] + r_.sun[2] * r_.sun[2]);
            if (!(length > 0) || !(r_.sun[1] > 0)) source_.fail(e, "'direction' must point up into the sky");
            for (float& v : r_.sun) v /= length;
            r_.dark = byte(e, "dark", r_.dark);
            r_.bright = byte(e, "bright", r_.bright);
            if (r_.bright < r_.dark) source_.fail(e, "'bright' must not lie below 'dark'");
            if (e.has_attribute("toplight")) r_.toplight = source_.colour(e, "toplight");
        } else if (kind == "blocked") {
            source_.check_attributes(e, {"x", "z", "radius"});
            r_.blocked.push_back({value(e, "x"), value(e, "z"), positive(e, "radius", 0), line});
        } else if (kind == "footprint") {
            source_.check_attributes(e, {"text", "radius"});
            r_.footprints.push_back({source_.text(e, "text"), positive(e, "radius", 0), line});
        } else if (kind == "spawn") {
            source_.check_attributes(e, {"node"});
            r_.spawns.push_back({source_.text(e, "node"), line});
        } else if (kind == "block") {
            source_.check_attributes(e, {"name", "size", "kind", "depth", "out_of_bounds"});
            MapRecipe::Block b{source_.text(e, "name"),         int(source_.integer(e, "size", 3, 4096)),
                               source_.text(e, "kind", "flat"), value(e, "depth", 0),
                               yes(e, "out_of_bounds"),         line};
            if (b.kind != "flat" && b.kind != "crater" && b.kind != "mound")
                source_.fail(e, "'kind' must be flat, crater or mound");
            if (b.name.empty() || b.name.size() > 127 || b.name == r_.name ||
                b.name.find_first_of("/\\. ") != std::string::npos)
                source_.fail(e, "'name' must be a plain block name other than the map's");
            for (const auto& other : r_.blocks)
                if (other.name == b.name) source_.fail(e, "block '" + b.name + "' is made twice");
            r_.blocks.push_back(b);
        } else {
            source_.fail(e, "is no map recipe element");
        }
    }

    const ZmlSource& source_;
    MapRecipe r_;
};

void position(const ZmlSource& scene, const ZMLNode& e, float& x, float& z)
{
    std::istringstream in(scene.text(e, "position", "0 0 0"));
    float p[3];
    if (!(in >> p[0] >> p[1] >> p[2]) || !std::isfinite(p[0]) || !std::isfinite(p[1]))
        scene.fail(e, "'position' needs three numbers");
    if (e.has_attribute("parent")) scene.fail(e, "a map placement must not hang below a parent");
    // z up: the level's y is world -z, so the row is y / 250.
    x = p[0] / kSample;
    z = p[1] / kSample;
}

}  // namespace

void MapRecipe::fail(int at_line, const std::string& element, const std::string& what) const
{
    throw SourceError(file, at_line, element, what);
}

MapRecipe read_map_recipe(const ZmlSource& source) { return RecipeReader(source).read(); }

ScenePlacements read_scene_placements(const ZmlSource& scene, const MapRecipe& recipe)
{
    ScenePlacements out;
    const ZMLNode& root = scene.root();
    for (auto child = root.children_begin(); child != root.children_end(); ++child) {
        const ZMLNode& e = **child;
        const std::string name = e.attribute("name");
        if (e.name() == "model") {
            std::string text;
            for (auto t = e.children_begin(); t != e.children_end(); ++t)
                if ((*t)->name() == "text") text = model_text(scene, **t);
            // A fort place names its file on the first line and its clan on the second.
            const std::string first_line = text.substr(0, text.find('\n'));
            for (const auto& footprint : recipe.footprints) {
                if (footprint.text != first_line) continue;
                ScenePlacements::Area area{0, 0, footprint.radius / kSample, -1, name};
                position(scene, e, area.x, area.z);
                out.areas.push_back(area);
            }
            const bool box = name.rfind("avoid_box", 0) == 0, cylinder = name.rfind("avoid_cylinder", 0) == 0;
            if (box || cylinder) {
                std::istringstream in(scene.text(e, "size"));
                float a = 0, b = 0;
                if (!(in >> a >> b) || !(a > 0) || !(b > 0)) scene.fail(e, "an avoid volume needs a size");
                if (scene.text(e, "rotation", "0 0 0") != "0 0 0")
                    scene.fail(e, "an avoid volume of a map stands unrotated");
                ScenePlacements::Area area{0, 0, 0, 0, name};
                position(scene, e, area.x, area.z);
                if (box) {
                    area.half_x = a / 2 / kSample;
                    area.half_z = b / 2 / kSample;
                } else {
                    area.half_x = a / kSample;
                    area.half_z = -1;
                }
                out.areas.push_back(area);
            }
        }
        for (const auto& spawn : recipe.spawns) {
            if (spawn.node != name) continue;
            ScenePlacements::Point point{0, 0, name, spawn.line};
            position(scene, e, point.x, point.z);
            out.spawns.push_back(point);
        }
    }
    for (const auto& spawn : recipe.spawns) {
        bool found = false;
        for (const auto& point : out.spawns) found = found || point.node == spawn.node;
        if (!found)
            recipe.fail(spawn.line, "<spawn>", "the scene " + scene.file() + " has no node '" + spawn.node + "'");
    }
    return out;
}

}  // namespace qrn::tools
