#include "tools/lib/map_files.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <stdexcept>

#include "Source/ai/ObstacleMap.h"
#include "platform/win32/crt.h"
#include "tools/lib/image_files.h"
#include "tools/lib/memory_store.h"
#include "tools/lib/output_file.h"

namespace qrn::tools {
namespace {

constexpr float kStep = 25.0f;  // world units per height step
constexpr int kFlatStep = 128;  // world height 0
constexpr std::size_t kMaxNodes = 32767;

// The byte that composes to `step` under the full weight of 255 the map block
// carries: (byte * 255) >> 8 == step.
std::uint8_t stored_byte(int step) { return static_cast<std::uint8_t>((step * 256 + 254) / 255); }

int step_of(float height) { return std::clamp(static_cast<int>(std::lround(kFlatStep + height / kStep)), 0, 254); }

std::uint32_t argb(int a, int r, int g, int b)
{
    return std::uint32_t(a) << 24 | std::uint32_t(r) << 16 | std::uint32_t(g) << 8 | std::uint32_t(b);
}

void append_u32(std::string& out, std::uint32_t v) { out.append(reinterpret_cast<const char*>(&v), 4); }
void append_f32(std::string& out, float v) { out.append(reinterpret_cast<const char*>(&v), 4); }
void append_i16(std::string& out, std::int16_t v) { out.append(reinterpret_cast<const char*>(&v), 2); }

float smooth_bump(float d, float radius)
{
    if (d >= radius) return 0;
    const float q = 1 - (d / radius) * (d / radius);
    return q * q;
}

float segment_distance(float px, float pz, float x0, float z0, float x1, float z1, float& along)
{
    const float dx = x1 - x0, dz = z1 - z0;
    const float q = dx * dx + dz * dz;
    along = q > 0 ? std::clamp(((px - x0) * dx + (pz - z0) * dz) / q, 0.0f, 1.0f) : 0.0f;
    return std::hypot(px - (x0 + along * dx), pz - (z0 + along * dz));
}

// The map's own channels over recipe samples (c, r) = image (c + 1, r + 1).
struct Field {
    int size;
    std::vector<float> height;
    std::vector<std::uint8_t> step, blend, surface, gravel, oob, floor, shade;

    explicit Field(int n)
        : size(n),
          height(std::size_t(n) * n),
          step(height.size()),
          blend(height.size()),
          surface(height.size()),
          gravel(height.size()),
          oob(height.size()),
          floor(height.size()),
          shade(height.size())
    {
    }
    std::size_t at(int i, int j) const { return std::size_t(j) * size + i; }
};

class MapMaker {
public:
    MapMaker(const MapRecipe& recipe, const ScenePlacements& placements) : r_(recipe), p_(placements), f_(recipe.size)
    {
    }

    MapFiles make()
    {
        out_.size = r_.size;
        heights();
        channels();
        obstacles();
        graph();
        write_terrain();
        for (const auto& block : r_.blocks) write_block(block);
        write_obstacles();
        write_graph();
        return std::move(out_);
    }

private:
    // Distance of recipe sample (c, r) from the play area's border, in samples:
    // negative off the covered samples 0 .. size - 2.
    int border_distance(int c, int r) const
    {
        const int last = r_.size - 2;
        return std::min(std::min(c, last - c), std::min(r, last - r));
    }

    void heights()
    {
        const int n = r_.size;
        const int cell = r_.noise_cell;
        const int columns = n / cell + 3;
        std::vector<float> lattice(std::size_t(columns) * columns);
        win32::srand(r_.seed);
        for (float& v : lattice) v = (float(win32::rand()) / win32::kRandMax * 2 - 1) * r_.noise_amplitude;
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i) {
                const float x = float(i - 1), z = float(j - 1);
                const int cx = i / cell, cz = j / cell;
                const float fx = float(i % cell) / cell, fz = float(j % cell) / cell;
                const auto l = [&](int a, int b) { return lattice[std::size_t(b) * columns + a]; };
                const float top = l(cx, cz) * (1 - fx) + l(cx + 1, cz) * fx;
                const float bottom = l(cx, cz + 1) * (1 - fx) + l(cx + 1, cz + 1) * fx;
                float h = r_.ground_height + top * (1 - fz) + bottom * fz;
                for (const auto& hill : r_.hills)
                    h += hill.height * smooth_bump(std::hypot(x - hill.x, z - hill.z), hill.radius);
                for (const auto& ramp : r_.ramps) {
                    float along = 0;
                    const float d = segment_distance(x, z, ramp.x0, ramp.z0, ramp.x1, ramp.z1, along);
                    if (d <= ramp.width / 2) h = std::max(h, ramp.height0 + (ramp.height1 - ramp.height0) * along);
                }
                for (const auto& pad : r_.pads)
                    if (std::hypot(x - pad.x, z - pad.z) <= pad.radius) h = pad.height;
                const int distance = border_distance(i - 1, j - 1);
                if (r_.rim_width > 0 && distance < r_.rim_width) {
                    f_.oob[f_.at(i, j)] = 1;
                    const float rise = float(r_.rim_width - std::max(distance, 0)) / float(r_.rim_width);
                    h = std::max(h, r_.rim_height * rise);
                } else if (distance < 0) {
                    f_.oob[f_.at(i, j)] = 1;
                }
                f_.height[f_.at(i, j)] = h;
                f_.step[f_.at(i, j)] = static_cast<std::uint8_t>(step_of(h));
            }
    }

    float world_height(int i, int j) const
    {
        i = std::clamp(i, 0, r_.size - 1);
        j = std::clamp(j, 0, r_.size - 1);
        return f_.step[f_.at(i, j)] * kStep - 3200.0f;
    }

    void channels()
    {
        const int n = r_.size;
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i) {
                const std::size_t k = f_.at(i, j);
                const float x = float(i - 1), z = float(j - 1);
                const float t = (f_.height[k] - r_.blend_from) / (r_.blend_to - r_.blend_from);
                f_.blend[k] = static_cast<std::uint8_t>(std::lround(std::clamp(t, 0.0f, 1.0f) * 255));
                f_.surface[k] = static_cast<std::uint8_t>(r_.ground_surface);
                f_.gravel[k] = static_cast<std::uint8_t>(r_.ground_gravel);
                for (const auto& zone : r_.zones)
                    if (x >= zone.x0 && x <= zone.x1 && z >= zone.z0 && z <= zone.z1) {
                        f_.surface[k] = static_cast<std::uint8_t>(zone.surface);
                        f_.gravel[k] = static_cast<std::uint8_t>(zone.gravel);
                    }
                for (const auto& pad : r_.pads)
                    if (pad.floor && std::hypot(x - pad.x, z - pad.z) <= pad.radius)
                        f_.floor[k] = stored_byte(f_.step[k]);
                // World normal: +x east, +y up, world z = -250 row.
                const float gx = (world_height(i + 1, j) - world_height(i - 1, j)) / (2 * kSample);
                const float gz = (world_height(i, j + 1) - world_height(i, j - 1)) / (-2 * kSample);
                const float length = std::sqrt(gx * gx + 1 + gz * gz);
                const float lit = std::max(0.0f, (-gx * r_.sun[0] + r_.sun[1] - gz * r_.sun[2]) / length);
                f_.shade[k] = static_cast<std::uint8_t>(std::lround(r_.dark + (r_.bright - r_.dark) * lit));
            }
        out_.level = f_.step;
        out_.out_of_bounds = f_.oob;
    }

    // Cell (c, r) spans recipe samples c .. c + 1 and r .. r + 1.
    bool blocked_by_terrain(int c, int r) const
    {
        const int n = r_.size;
        if (c + 2 >= n || r + 2 >= n) return true;
        float h[2][2];
        for (int a = 0; a < 2; ++a)
            for (int b = 0; b < 2; ++b) {
                if (f_.oob[f_.at(c + 1 + a, r + 1 + b)]) return true;
                h[a][b] = world_height(c + 1 + a, r + 1 + b);
            }
        const float limit = r_.slope_limit * kSample;
        const float diagonal = limit * std::sqrt(2.0f);
        return std::fabs(h[0][0] - h[1][0]) > limit || std::fabs(h[0][1] - h[1][1]) > limit ||
               std::fabs(h[0][0] - h[0][1]) > limit || std::fabs(h[1][0] - h[1][1]) > limit ||
               std::fabs(h[0][0] - h[1][1]) > diagonal || std::fabs(h[1][0] - h[0][1]) > diagonal;
    }

    bool blocked_by_placement(int c, int r) const
    {
        const float x = c + 0.5f, z = r + 0.5f;
        for (const auto& disc : r_.blocked)
            if (std::hypot(x - disc.x, z - disc.z) <= disc.radius) return true;
        for (const auto& area : p_.areas) {
            if (area.half_z < 0 ? std::hypot(x - area.x, z - area.z) <= area.half_x
                                : std::fabs(x - area.x) <= area.half_x && std::fabs(z - area.z) <= area.half_z)
                return true;
        }
        return false;
    }

    void obstacles()
    {
        const int n = r_.size;
        out_.obstacle.assign(std::size_t(n) * n, 255);
        for (int r = 0; r < n; ++r)
            for (int c = 0; c < n; ++c)
                if (blocked_by_terrain(c, r) || blocked_by_placement(c, r)) out_.obstacle[std::size_t(r) * n + c] = 0;
        for (const auto& spawn : p_.spawns) {
            const int c = int(std::floor(spawn.x)), r = int(std::floor(spawn.z));
            if (c < 0 || r < 0 || c >= n || r >= n || out_.obstacle[std::size_t(r) * n + c] == 0)
                r_.fail(spawn.line, "<spawn>",
                        "spawn node '" + spawn.node + "' stands on a blocked cell (" + std::to_string(c) + ", " +
                            std::to_string(r) + "): the slope limit, the rim or a footprint covers it");
        }
    }

    void graph()
    {
        const int n = r_.size, g = r_.grid;
        const int per_side = (n - g / 2 + g - 1) / g;
        std::size_t free_count = 0;
        for (int m = 0; m < per_side; ++m)
            for (int k = 0; k < per_side; ++k)
                free_count += out_.obstacle[std::size_t(g / 2 + m * g) * n + std::size_t(g / 2 + k * g)] != 0;
        if (free_count > kMaxNodes)
            r_.fail(r_.line, "<map>",
                    "the waypoint grid of " + std::to_string(g) + " gives " + std::to_string(free_count) +
                        " nodes, more than 32767");
        std::vector<int> index(std::size_t(per_side) * per_side, -1);
        for (int m = 0; m < per_side; ++m)
            for (int k = 0; k < per_side; ++k) {
                const int c = g / 2 + k * g, r = g / 2 + m * g;
                if (out_.obstacle[std::size_t(r) * n + c] == 0) continue;
                index[std::size_t(m) * per_side + k] = int(out_.nodes.size());
                out_.nodes.push_back({c, r});
            }
        if (out_.nodes.size() < 2) r_.fail(r_.line, "<map>", "the waypoint grid leaves fewer than two free nodes");

        // The edges are walked with the game's own obstacle map, so the graph agrees
        // with what the drivers' sight checks will see.
        ObstacleMap map;
        Archive image = reading_archive("obstacles", obstacle_file());
        map.load(image, n, n, {n * kSample, n * kSample});
        for (int m = 0; m < per_side; ++m)
            for (int k = 0; k < per_side; ++k) {
                const int from = index[std::size_t(m) * per_side + k];
                if (from < 0) continue;
                const MapFiles::Node& a = out_.nodes[std::size_t(from)];
                for (int dm = -1; dm <= 1; ++dm)
                    for (int dk = -1; dk <= 1; ++dk) {
                        const int km = m + dm, kk = k + dk;
                        if ((dm == 0 && dk == 0) || km < 0 || kk < 0 || km >= per_side || kk >= per_side) continue;
                        const int to = index[std::size_t(km) * per_side + kk];
                        if (to < 0) continue;
                        const MapFiles::Node& b = out_.nodes[std::size_t(to)];
                        if (!map.line_clear(node_world_x(a), node_world_z(a), node_world_x(b), node_world_z(b)))
                            continue;
                        const float cost = std::hypot(float(a.column - b.column), float(a.row - b.row));
                        out_.edges.push_back({std::uint32_t(from), std::uint32_t(to), cost});
                    }
            }

        // The first and last node must reach each other.
        std::vector<std::vector<std::uint32_t>> next(out_.nodes.size());
        for (const auto& e : out_.edges) next[e.from].push_back(e.to);
        std::vector<bool> seen(out_.nodes.size(), false);
        std::deque<std::uint32_t> queue{0};
        seen[0] = true;
        while (!queue.empty()) {
            const std::uint32_t v = queue.front();
            queue.pop_front();
            for (std::uint32_t w : next[v])
                if (!seen[w]) {
                    seen[w] = true;
                    queue.push_back(w);
                }
        }
        if (!seen.back()) {
            const auto& first = out_.nodes.front();
            const auto& last = out_.nodes.back();
            r_.fail(r_.line, "<map>",
                    "the waypoint grid of " + std::to_string(g) + " leaves the first node (" +
                        std::to_string(first.column) + ", " + std::to_string(first.row) + ") and the last (" +
                        std::to_string(last.column) + ", " + std::to_string(last.row) + ") unconnected");
        }
    }

    std::string obstacle_file() const
    {
        const int n = r_.size;
        Canvas canvas{static_cast<std::uint32_t>(n), static_cast<std::uint32_t>(n)};
        for (std::size_t k = 0; k < canvas.pixels.size(); ++k) canvas.pixels[k] = std::uint32_t(out_.obstacle[k]) << 8;
        std::string bytes = tga_file(canvas, TgaPixels::grey8, RowOrder::terrain);
        bytes[17] = 8;  // the descriptor the game's reader insists on
        return bytes;
    }

    void write_terrain()
    {
        const auto n = std::uint32_t(r_.size);
        Canvas map(n, n), light(n, n), displacement(n, n), top(n, n);
        const int tr = (r_.toplight >> 16) & 0xFF, tg = (r_.toplight >> 8) & 0xFF, tb = r_.toplight & 0xFF;
        for (std::uint32_t j = 0; j < n; ++j)
            for (std::uint32_t i = 0; i < n; ++i) {
                const std::size_t k = f_.at(int(i), int(j));
                map.at(i, j) = argb(f_.surface[k], 255, f_.blend[k], stored_byte(f_.step[k]));
                light.at(i, j) = argb(f_.gravel[k], f_.shade[k], f_.shade[k], f_.shade[k]);
                displacement.at(i, j) = argb(255, 0, f_.floor[k], f_.oob[k] ? 255 : 0);
                top.at(i, j) = argb(255, tr, tg, tb);
            }
        const std::string& name = r_.name;
        out_.files.emplace_back(name + "_map.tga", tga_file(map, TgaPixels::rgba32, RowOrder::terrain));
        out_.files.emplace_back(name + "_light.tga", tga_file(light, TgaPixels::rgba32, RowOrder::terrain));
        out_.files.emplace_back(name + "_displacement.tga",
                                tga_file(displacement, TgaPixels::rgb24, RowOrder::terrain));
        out_.files.emplace_back(name + "_toplight.tga", tga_file(top, TgaPixels::rgb24, RowOrder::terrain));
    }

    // A fixed block: flat, or a crater or mound whose centre moves by `depth` and
    // whose weight falls off toward the edge.
    void write_block(const MapRecipe::Block& block)
    {
        const auto n = std::uint32_t(block.size);
        Canvas map(n, n), light(n, n), displacement(n, n);
        const float centre = (float(n) - 1) / 2, radius = std::max(centre, 1.0f);
        for (std::uint32_t j = 0; j < n; ++j)
            for (std::uint32_t i = 0; i < n; ++i) {
                const float d = std::hypot(float(i) - centre, float(j) - centre);
                int height = kFlatStep, weight = 255, shade = 128;
                if (block.kind != "flat") {
                    const float bump = smooth_bump(d, radius);
                    const float move = block.kind == "crater" ? -block.depth : block.depth;
                    height = std::clamp(int(std::lround(kFlatStep + move / kStep * bump)), 0, 255);
                    weight = std::clamp(int(std::lround(255 * (1 - d / radius))), 0, 255);
                    shade = block.kind == "crater" ? std::clamp(int(std::lround(128 - 64 * bump)), 0, 255) : 150;
                }
                map.at(i, j) = argb(200, weight, 0, height);
                light.at(i, j) = argb(0, shade, shade, shade);
                displacement.at(i, j) = argb(255, 0, 0, block.out_of_bounds ? 255 : 0);
            }
        out_.files.emplace_back(block.name + "_map.tga", tga_file(map, TgaPixels::rgba32, RowOrder::terrain));
        out_.files.emplace_back(block.name + "_light.tga", tga_file(light, TgaPixels::rgba32, RowOrder::terrain));
        out_.files.emplace_back(block.name + "_displacement.tga",
                                tga_file(displacement, TgaPixels::rgb24, RowOrder::terrain));
    }

    void write_obstacles() { out_.files.emplace_back(r_.name + "_obst.tga", obstacle_file()); }

    // u32 node count; per node x, z (samples, z counted from the last row), i16 edge count,
    // u32 first edge; u32 edge count; per edge u32 target and f32 cost (samples).
    void write_graph()
    {
        std::string bytes;
        append_u32(bytes, std::uint32_t(out_.nodes.size()));
        std::size_t e = 0;
        for (std::size_t i = 0; i < out_.nodes.size(); ++i) {
            const std::size_t first = e;
            while (e < out_.edges.size() && out_.edges[e].from == i) ++e;
            append_f32(bytes, float(out_.nodes[i].column) + 0.5f);
            append_f32(bytes, float(r_.size - 1 - out_.nodes[i].row) - 0.5f);
            append_i16(bytes, std::int16_t(e - first));
            append_u32(bytes, std::uint32_t(first));
        }
        append_u32(bytes, std::uint32_t(out_.edges.size()));
        for (const auto& edge : out_.edges) {
            append_u32(bytes, edge.to);
            append_f32(bytes, edge.cost);
        }
        out_.files.emplace_back(r_.name + ".wp", std::move(bytes));
    }

    const MapRecipe& r_;
    const ScenePlacements& p_;
    Field f_;
    MapFiles out_;
};

}  // namespace

int MapFiles::level_at(int column, int row) const
{
    const int i = column + 1, j = row + 1;
    if (i < 0 || j < 0 || i >= size || j >= size) return 0;
    return level[std::size_t(j) * size + i];
}

const std::string& MapFiles::file(const std::string& name) const
{
    for (const auto& [file_name, bytes] : files)
        if (file_name == name) return bytes;
    throw std::out_of_range("no map file " + name);
}

std::vector<std::string> write_map_files(const std::string& folder, const MapFiles& files)
{
    std::vector<std::string> paths;
    for (const auto& [name, bytes] : files.files) {
        paths.push_back(folder + "/" + name);
        write_file(paths.back(), bytes);
    }
    return paths;
}

MapFiles make_map_files(const MapRecipe& recipe, const ScenePlacements& placements)
{
    return MapMaker(recipe, placements).make();
}

}  // namespace qrn::tools
