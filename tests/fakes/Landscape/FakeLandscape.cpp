#include "tests/fakes/Landscape/FakeLandscape.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>

#include "Source/Shell/data_file_index.h"
#include "engine/image/general_image_parser.h"
#include "engine/io/file_archive_locator.h"
#include "engine/render/texture.h"

namespace fake_landscape {
namespace {

// Keyed by object: the real class has no room for the fake's state.
std::map<const Landscape*, std::unique_ptr<Terrain>>& terrains()
{
    static std::map<const Landscape*, std::unique_ptr<Terrain>> all;
    return all;
}

}  // namespace

Terrain& terrain(const Landscape& landscape) { return *terrains().at(&landscape); }

bool& load_answer()
{
    static bool answer = true;
    return answer;
}

}  // namespace fake_landscape

using fake_landscape::terrain;

// The fake keeps no area window.
struct Landscape::AreaWindow {};

Landscape::Landscape(qrn::FileArchiveLocator& locator, GameWorld* world) : locator_(locator), world_(world)
{
    fake_landscape::terrains()[this] = std::make_unique<fake_landscape::Terrain>();
}

Landscape::~Landscape() { fake_landscape::terrains().erase(this); }

bool Landscape::load(const std::string& map_name)
{
    terrain(*this).log.add("load", map_name);
    std::string folder;
    if (DataFileIndex::find_file("maps", map_name, folder)) locator_.set_folder(folder);
    return fake_landscape::load_answer();
}

void Landscape::load_block(const std::string& map_name, const std::string& block_name)
{
    terrain(*this).log.add("load_block", map_name, block_name);
}

int Landscape::stamp_block(const std::string& name, float x, float z, bool merge, bool blend, bool reserved,
                           bool centre)
{
    terrain(*this).log.add("stamp_block", name, x, z, merge, blend, reserved, centre);
    return -1;
}

void Landscape::update_gravel(float x, float y, float z)
{
    if (!terrain(*this).quiet_gravel) terrain(*this).log.add("update_gravel", x, y, z);
}

bool Landscape::load_gravel(const std::string& map_name)
{
    terrain(*this).log.add("load_gravel", map_name);
    return false;
}

void Landscape::apply_crater(float x, float y, float z, float radius)
{
    terrain(*this).log.add("apply_crater", x, y, z, radius);
}

int Landscape::render(qrn::RenderDevice&) { return 0; }

int Landscape::render_shadow_decal(qrn::RenderDevice&, const qrn::Vector3& box_min, const qrn::Vector3& box_max,
                                   qrn::Texture*, const qrn::Matrix&, float brightness)
{
    terrain(*this).log.add("render_shadow_decal", box_min.x, box_min.z, box_max.x, box_max.z, brightness);
    return 0;
}

void Landscape::update_window(float x, float y, float z) { terrain(*this).log.add("update_window", x, y, z); }
const LscpArea* Landscape::window_area(int, int) const { return nullptr; }
LscpArea* Landscape::area(int) { return nullptr; }
std::uint64_t Landscape::tiles_composed() const noexcept { return 0; }
float Landscape::height_at(float x, float z) const { return terrain(*this).height(x, z); }

qrn::Vector3& Landscape::normal_at(qrn::Vector3& out, float, float) const
{
    out = {0.0f, 1.0f, 0.0f};
    return out;
}

qrn::Vector3 Landscape::normal_at(float, float) const { return {0.0f, 1.0f, 0.0f}; }
float Landscape::surface_at(float, float) const { return terrain(*this).surface; }
float Landscape::gravel_mask_at(float, float) const { return 0.0f; }
std::uint32_t Landscape::light_at(float, float) const { return terrain(*this).light; }
std::uint32_t Landscape::toplight_at(float, float) const { return 0; }

bool Landscape::contains(float x, float z) const
{
    const fake_landscape::Terrain& t = terrain(*this);
    return x >= t.min_x && x <= t.max_x && z >= t.min_z && z <= t.max_z;
}

std::pair<float, float> Landscape::world_size() const { return terrain(*this).world_size; }
const TerrainBlock* Landscape::heightmap_data() const { return &terrain(*this).block; }

float Landscape::ray_cast(const qrn::Vector3& start, const qrn::Vector3& direction, float length,
                          ContactRecord& hit) const
{
    const fake_landscape::Terrain& t = terrain(*this);
    auto above = [&](float along) {
        const qrn::Vector3 p = start + direction * along;
        return p.y - t.height(p.x, p.z);
    };
    auto fill = [&](float along, float depth) {
        hit.point = start + direction * along;
        hit.normal = {0.0f, 1.0f, 0.0f};
        hit.depth = depth;
        hit.friction = t.surface;
    };
    if (above(0.0f) < 0.0f) {
        fill(0.0f, -above(0.0f));
        return 0.0f;
    }
    if (!(length > 0.0f)) return -1.0f;
    // March to the first step below the ground, then halve the bracket.
    constexpr int kSteps = 256;
    float before = 0.0f;
    for (int i = 1; i <= kSteps; ++i) {
        const float along = length * static_cast<float>(i) / kSteps;
        if (above(along) > 0.0f) {
            before = along;
            continue;
        }
        float low = before;
        float high = along;
        for (int k = 0; k < 24; ++k) {
            const float middle = 0.5f * (low + high);
            (above(middle) > 0.0f ? low : high) = middle;
        }
        fill(high, length - high);
        return high / length;
    }
    return -1.0f;
}

int Landscape::collide_sphere(float, float, float, std::span<TerrainCellPlane>) const { return 0; }

void Landscape::collect_triangles(float, float, float, float, float, TerrainTriangleList& list) const
{
    list.count = 0;
}

void Landscape::compose_sample(int, int, std::uint8_t& height, std::uint8_t light[3], std::uint8_t& blend,
                               std::uint8_t& surface, std::uint8_t& gravel_mask) const
{
    height = 0;
    light[0] = light[1] = light[2] = 127;
    blend = 0;
    surface = 255;
    gravel_mask = 0;
}

namespace {

void fill_rectangle(int column0, int row0, int column1, int row1, std::uint8_t* out, std::uint8_t value, int channels)
{
    if (column1 <= column0 || row1 <= row0) return;
    const std::size_t count = static_cast<std::size_t>(column1 - column0) * static_cast<std::size_t>(row1 - row0) *
                              static_cast<std::size_t>(channels);
    std::fill_n(out, count, value);
}

}  // namespace

void Landscape::compose_heights(int c0, int r0, int c1, int r1, std::uint8_t* out) const
{
    fill_rectangle(c0, r0, c1, r1, out, 0, 1);
}
void Landscape::compose_heights_directly(int c0, int r0, int c1, int r1, std::uint8_t* out) const
{
    compose_heights(c0, r0, c1, r1, out);
}
float Landscape::height_at_directly(float x, float z) const { return height_at(x, z); }
float Landscape::ray_cast_directly(const qrn::Vector3& start, const qrn::Vector3& direction, float length,
                                   ContactRecord& hit) const
{
    return ray_cast(start, direction, length, hit);
}
void Landscape::compose_surface(int c0, int r0, int c1, int r1, std::uint8_t* out) const
{
    fill_rectangle(c0, r0, c1, r1, out, 255, 1);
}
void Landscape::compose_gravel_mask(int c0, int r0, int c1, int r1, std::uint8_t* out) const
{
    fill_rectangle(c0, r0, c1, r1, out, 0, 1);
}
void Landscape::compose_toplight(int c0, int r0, int c1, int r1, std::uint8_t* out) const
{
    fill_rectangle(c0, r0, c1, r1, out, 0, 3);
}
const TerrainBlock* Landscape::find_block(const std::string&) const { return nullptr; }
