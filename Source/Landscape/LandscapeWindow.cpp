// The area window of the visible terrain (17 x 17 areas that follow the camera,
// scrolled like a torus), its tile cache of composed samples, and the per-frame
// drawing of the areas.
#include <algorithm>
#include <array>
#include <cstdlib>
#include <memory>
#include <vector>

#include "Source/Landscape/Landscape.h"
#include "Source/Landscape/LscpArea.h"
#include "Source/Landscape/TerrainFixedPoint.h"
#include "Source/Shell/context.h"
#include "engine/image/general_image_parser.h"
#include "engine/render/texture.h"
#include "engine/scene/camera.h"
#include "engine/scene/rendering_environment.h"

namespace {

constexpr int kSize = Landscape::kWindowSize;
constexpr int kAreaCount = kSize * kSize;
constexpr int kTileCount = 4 * kAreaCount;
constexpr std::int32_t kFreeKey = INT32_MIN;
// Area coordinates beyond this are refused, so sample and world coordinates of the
// window (16 and 4000 times as large) stay exact in 32-bit integers and floats.
constexpr std::int32_t kMaxAreaCoordinate = 100000000;

// The area coordinates holding world (x, z); false when they cannot be held.
bool area_coordinates(float x, float z, std::int32_t& ax, std::int32_t& az)
{
    return floor_prime(x * 0.00025f, ax) && floor_prime(z * -0.004f * 0.0625f, az) &&
           std::abs(ax) <= kMaxAreaCoordinate && std::abs(az) <= kMaxAreaCoordinate;
}

// Rotates a sequence of 17 by d places: d < 0 moves entries toward the front (the
// first |d| wrap to the end), d > 0 toward the back.
template <typename Get>
void rotate_by(int d, Get get)
{
    std::array<int, kSize> copy{};
    for (int k = 0; k < kSize; ++k) copy[static_cast<std::size_t>(k)] = get(k);
    for (int k = 0; k < kSize; ++k) get(((k + d) % kSize + kSize) % kSize) = copy[static_cast<std::size_t>(k)];
}

}  // namespace

struct Landscape::AreaWindow {
    // The composed samples of one area: 17 x 17 heights and blend values, [j][i], and
    // light colours, [j][i][0..2]. Free while its key is kFreeKey.
    struct TerrainTile {
        std::int32_t key_x = kFreeKey;
        std::int32_t key_z = kFreeKey;
        std::uint8_t heights[kAreaCount];
        std::uint8_t blend[kAreaCount];
        std::uint8_t light[3 * kAreaCount];
    };

    std::vector<std::unique_ptr<LscpArea>> areas;
    int grid[kSize][kSize] = {};
    std::vector<TerrainTile> tiles = std::vector<TerrainTile>(kTileCount);
    std::uint64_t composed = 0;

    LscpArea& at(int i, int j) { return *areas[static_cast<std::size_t>(grid[j][i])]; }
};

Landscape::Landscape(qrn::FileArchiveLocator& locator, GameWorld* world) : locator_(locator), world_(world)
{
    for (int i = 0; i < 2; ++i) {
        texture_images_[i] = std::make_unique<qrn::GeneralImageParser>();
        textures_[i] = std::make_unique<qrn::SimpleTexture>();
    }
}

Landscape::~Landscape() = default;

void Landscape::create_window()
{
    if (!window_) window_ = std::make_unique<AreaWindow>();
    AreaWindow& w = *window_;
    if (w.areas.empty()) {
        w.areas.reserve(kAreaCount);
        for (int k = 0; k < kAreaCount; ++k) {
            w.areas.push_back(std::make_unique<LscpArea>());
            w.areas.back()->set_textures(textures_[0].get(), textures_[1].get());
        }
    }
    for (int i = 0; i < kSize; ++i)
        for (int j = 0; j < kSize; ++j) link_area(j * kSize + i, i, j);
    for (int i = 0; i < kSize; ++i)
        for (int j = 0; j < kSize; ++j) place_area(w.grid[j][i], i - 8, j - 8);
}

void Landscape::link_area(int index, int i, int j)
{
    AreaWindow& w = *window_;
    w.grid[j][i] = index;
    LscpArea& area = *w.areas[static_cast<std::size_t>(index)];
    const auto link = [&](bool edge, int side, int ni, int nj) {
        if (edge) {
            area.set_neighbour(side, nullptr);
            return;
        }
        LscpArea& other = w.at(ni, nj);
        area.set_neighbour(side, &other);
        other.set_neighbour((side + 2) % 4, &area);
    };
    link(j == 0, 0, i, j - 1);
    link(i == kSize - 1, 1, i + 1, j);
    link(j == kSize - 1, 2, i, j + 1);
    link(i == 0, 3, i - 1, j);
}

void Landscape::place_area(int index, int ax, int az)
{
    const int t = tile(ax, az, true, true);
    if (t < 0) return;
    const AreaWindow::TerrainTile& data = window_->tiles[static_cast<std::size_t>(t)];
    window_->areas[static_cast<std::size_t>(index)]->set_tile(
        qrn::Vector3(4000.0f * static_cast<float>(ax), 0.0f, -4000.0f * static_cast<float>(az)), data.heights,
        data.blend, data.light);
}

void Landscape::refresh_area(int index)
{
    LscpArea& area = *window_->areas[static_cast<std::size_t>(index)];
    std::int32_t ax, az;
    if (!floor_prime(area.origin().x * 0.00025f, ax) || !floor_prime(area.origin().z * -0.00025f, az)) return;
    const int t = tile(ax, az, true, false);
    if (t < 0) return;
    const AreaWindow::TerrainTile& data = window_->tiles[static_cast<std::size_t>(t)];
    area.set_tile(area.origin(), data.heights, data.blend, data.light);
}

int Landscape::tile(int ax, int az, bool create, bool look_up)
{
    AreaWindow& w = *window_;
    for (std::size_t k = 0; k < w.tiles.size(); ++k) {
        AreaWindow::TerrainTile& t = w.tiles[k];
        if (t.key_x != ax || t.key_z != az) continue;
        if (look_up) return static_cast<int>(k);
        t.key_x = t.key_z = kFreeKey;  // the cached samples are stale
    }
    if (!create) return -1;

    std::int32_t cx, cz;
    if (area_coordinates(window_position_.x, window_position_.z, cx, cz)) {
        for (AreaWindow::TerrainTile& t : w.tiles)
            if (t.key_x != kFreeKey && (t.key_x < cx - 8 || t.key_x > cx + 8 || t.key_z < cz - 8 || t.key_z > cz + 8))
                t.key_x = t.key_z = kFreeKey;
    }
    const auto free = std::find_if(w.tiles.begin(), w.tiles.end(), [](const AreaWindow::TerrainTile& t) {
        return t.key_x == kFreeKey;
    });
    if (free == w.tiles.end()) return -1;
    AreaWindow::TerrainTile& t = *free;
    t.key_x = ax;
    t.key_z = az;
    for (int i = 0; i < kSize; ++i)
        for (int j = 0; j < kSize; ++j) {
            std::uint8_t surface, gravel;
            const int k = j * kSize + i;
            compose_sample(16 * ax + i, 16 * az + j, t.heights[k], &t.light[3 * k], t.blend[k], surface, gravel);
        }
    ++w.composed;
    return static_cast<int>(free - w.tiles.begin());
}

void Landscape::update_window(float x, float y, float z)
{
    if (!window_ || window_->areas.empty()) return;
    std::int32_t nx, nz;
    if (!area_coordinates(x, z, nx, nz)) return;  // the window stays where it is
    nx -= 8;
    nz -= 8;
    std::int32_t ox, oz;
    const bool old_valid = area_coordinates(window_position_.x, window_position_.z, ox, oz);
    ox -= 8;
    oz -= 8;
    window_position_ = qrn::Vector3(x, y, z);
    if (old_valid && ox == nx && oz == nz) return;

    AreaWindow& w = *window_;
    const std::int64_t dx64 = std::int64_t{ox} - nx, dz64 = std::int64_t{oz} - nz;
    if (!old_valid || std::abs(dx64) > kSize || std::abs(dz64) > kSize) {
        for (int j = 0; j < kSize; ++j)
            for (int i = 0; i < kSize; ++i) {
                link_area(kSize * j + i, i, j);
                place_area(w.grid[j][i], nx + i, nz + j);
            }
        return;
    }
    const int dx = static_cast<int>(dx64), dz = static_cast<int>(dz64);
    if (dx != 0)
        for (int j = 0; j < kSize; ++j) rotate_by(dx, [&](int i) -> int& { return w.grid[j][i]; });
    if (dz != 0)
        for (int i = 0; i < kSize; ++i) rotate_by(dz, [&](int j) -> int& { return w.grid[j][i]; });
    // The areas that wrapped round still name their old neighbours across the window's
    // edge: cut those links first.
    for (int k = 0; k < kSize; ++k) {
        w.at(k, 0).set_neighbour(0, nullptr);
        w.at(kSize - 1, k).set_neighbour(1, nullptr);
        w.at(k, kSize - 1).set_neighbour(2, nullptr);
        w.at(0, k).set_neighbour(3, nullptr);
    }
    const auto show = [&](int i, int j) {
        link_area(w.grid[j][i], i, j);
        place_area(w.grid[j][i], nx + i, nz + j);
    };
    if (dx != 0) {
        const int first = dx < 0 ? kSize + dx : 0, last = dx < 0 ? kSize - 1 : dx - 1;
        for (int j = 0; j < kSize; ++j)
            for (int i = first; i <= last; ++i) show(i, j);
    }
    if (dz != 0) {
        const int first = dz < 0 ? kSize + dz : 0, last = dz < 0 ? kSize - 1 : dz - 1;
        for (int j = first; j <= last; ++j)
            for (int i = 0; i < kSize; ++i) show(i, j);
    }
}

void Landscape::refresh_areas(int ix, int iz, int ix_end, int iz_end)
{
    if (!window_ || window_->areas.empty()) return;
    AreaWindow& w = *window_;
    for (int j = 0; j < kSize; ++j)
        for (int i = 0; i < kSize; ++i) {
            const LscpArea& area = w.at(i, j);
            std::int32_t ax, az;
            if (!floor_prime(area.origin().x * 0.004f, ax) || !floor_prime(area.origin().z * -0.004f, az)) continue;
            if (ix_end >= ax && ix <= ax + 17 && iz_end >= az && iz <= az + 17) refresh_area(w.grid[j][i]);
        }
}

const LscpArea* Landscape::area_at(float x, float z) const
{
    if (!window_ || window_->areas.empty()) return nullptr;
    std::int32_t ax, az, ox, oz;
    if (!area_coordinates(x, z, ax, az) || !area_coordinates(window_position_.x, window_position_.z, ox, oz))
        return nullptr;
    const std::int64_t i = std::int64_t{ax} - (ox - 8), j = std::int64_t{az} - (oz - 8);
    if (i < 0 || i >= kSize || j < 0 || j >= kSize) return nullptr;
    const LscpArea& area = window_->at(static_cast<int>(i), static_cast<int>(j));
    const bool placed = area.origin().x == 4000.0f * static_cast<float>(ax) &&
                        area.origin().z == -4000.0f * static_cast<float>(az);
    return placed ? &area : nullptr;
}

bool Landscape::append_cell_triangles(const LscpArea& area, float x, float z, CellPair& previous,
                                      TerrainTriangleList& list) const
{
    int ids[2];
    if (!area.cell_triangles(x, z, ids)) return false;
    if (previous.area == &area && previous.first == ids[0]) return false;
    previous = {&area, ids[0]};
    for (const int id : ids) {
        const LscpArea::Triangle t = area.triangle(id);
        for (int k = 0; k < 3; ++k) {
            list.vertices[3 * list.count + k] = t.corners[k];
            list.vertex_normals[3 * list.count + k] = t.normal;
        }
        list.face_normals[list.count] = t.normal;
        ++list.count;
    }
    return true;
}

const LscpArea* Landscape::window_area(int i, int j) const
{
    if (!window_ || window_->areas.empty() || i < 0 || i >= kSize || j < 0 || j >= kSize) return nullptr;
    return &window_->at(i, j);
}

LscpArea* Landscape::area(int index)
{
    if (!window_ || index < 0 || static_cast<std::size_t>(index) >= window_->areas.size()) return nullptr;
    return window_->areas[static_cast<std::size_t>(index)].get();
}

std::uint64_t Landscape::tiles_composed() const noexcept { return window_ ? window_->composed : 0; }

int Landscape::render(qrn::RenderDevice& device)
{
    if (!window_ || window_->areas.empty()) return 0;
    const qrn::RenderingEnvironment& environment = *qrn::RenderingEnvironment::instance();
    const qrn::Camera* camera = environment.camera;
    if (camera == nullptr) return 0;
    const Context* context = Context::instance();
    const float detail = (context ? context->landscape : 1.0f) / 100.0f;
    auto& areas = window_->areas;
    for (auto& area : areas) area->update_lod(*camera, detail);
    for (auto& area : areas) area->conform_sectors();
    int triangles = 0;
    for (auto& area : areas) triangles += area->render(device, environment);
    return triangles;
}

int Landscape::render_shadow_decal(qrn::RenderDevice& device, const qrn::Vector3& box_min,
                                   const qrn::Vector3& box_max, qrn::Texture* texture, const qrn::Matrix& projection,
                                   float brightness)
{
    const Context* context = Context::instance();
    if (!window_ || (context != nullptr && !context->shadow)) return 0;
    for (auto& area : window_->areas) area->render_decal(device, box_min, box_max, texture, projection, brightness);
    return 0;
}
