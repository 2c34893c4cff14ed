// Sample composition and the point queries of the terrain.
#include <algorithm>
#include <bit>
#include <cmath>

#include "Source/Landscape/Landscape.h"
#include "Source/Landscape/TerrainFixedPoint.h"

namespace {

enum : unsigned {
    kHeight = 1,
    kBlend = 2,
    kSurface = 4,
    kGravel = 8,
    kLight = 16,
    kTop = 32,
};

// Sample coordinates of float queries; far beyond any map they count as off the map.
bool sample_coordinate(float v) { return std::isfinite(v) && std::fabs(v) < 1.0e9f; }

constexpr std::uint32_t kDefaultLight = 0x007F7F7F;

float world_height(int sample) { return static_cast<float>(sample) * 25.0f - 3200.0f; }

// Smoothstep-weighted bilinear mix of four values.
float smooth_mix(float s00, float s10, float s01, float s11, float sx, float sz)
{
    const float a = s00 + (s10 - s00) * sx;
    const float b = s01 + (s11 - s01) * sx;
    return a + (b - a) * sz;
}

}  // namespace

struct Landscape::Composed {
    int height = 0;
    int blend = 0;
    int surface = 255;
    int gravel = 0;
    int light[3] = {127, 127, 127};
    int top[3] = {0, 0, 0};
};

template <unsigned Channels>
void Landscape::compose(int column, int row, Composed& sample) const
{
    for (std::size_t i = 0; i < stamps_.size(); ++i) {
        const Stamp& stamp = stamps_[i];
        const int x0i = stamp.x0 >> 16, x1i = stamp.x1 >> 16, z0i = stamp.z0 >> 16, z1i = stamp.z1 >> 16;
        if (column < x0i || column + 1 >= x1i || row < z0i || row + 1 >= z1i) continue;
        const TerrainBlock& block = *stamp.block;
        const int w = block.width();
        const bool additive = (stamp.flags & kAdditive) != 0;
        if (i == 0) {
            // The map block is read directly, one image column and row in.
            const int k = (row - z0i + 1) * w + (column - x0i + 1);
            const int a = block.weight()[k];
            const auto mix = [a, k](const std::uint8_t* channel, int current) {
                return (channel[k] * a + current * (256 - a)) >> 8;
            };
            if constexpr ((Channels & kHeight) != 0)
                sample.height = additive ? std::clamp(block.heights()[k] + sample.height - 128, 0, 255)
                                         : mix(block.heights(), sample.height);
            if constexpr ((Channels & kBlend) != 0) sample.blend = mix(block.blend(), sample.blend);
            if constexpr ((Channels & kSurface) != 0) sample.surface = mix(block.surface(), sample.surface);
            if constexpr ((Channels & kGravel) != 0) sample.gravel = mix(block.gravel_mask(), sample.gravel);
            if constexpr ((Channels & kLight) != 0)
                for (int c = 0; c < 3; ++c)
                    sample.light[c] = (block.light()[3 * k + c] * a + sample.light[c] * (256 - a)) >> 8;
            if constexpr ((Channels & kTop) != 0)
                for (int c = 0; c < 3; ++c) sample.top[c] = block.top_light()[3 * k + c];
            continue;
        }
        // Later stamps are resampled at their fractional position (8.8 fixed point).
        const int wx = 65535 - (stamp.x0 & 0xFFFF);
        const int wz = (65535 - (stamp.z0 & 0xFFFF)) >> 8;
        const int k = (row - z0i) * w + (column - x0i);
        const auto resample = [=](const std::uint8_t* channel, int stride, int offset) {
            return resample_channel(channel, k, w, stride, offset, wx, wz);
        };
        const int a = resample(block.weight(), 1, 0);
        const auto mix = [a](int value, int current) { return ((value >> 8) * a + current * (65536 - a)) >> 16; };
        if constexpr ((Channels & kHeight) != 0) {
            const int h = resample(block.heights(), 1, 0);
            sample.height = additive ? std::clamp((h >> 8) + sample.height - 128, 0, 255)
                                     : (sample.height * (65536 - a) + a * (h >> 8)) >> 16;
        }
        if constexpr ((Channels & kBlend) != 0) sample.blend = mix(resample(block.blend(), 1, 0), sample.blend);
        if constexpr ((Channels & kSurface) != 0) sample.surface = mix(resample(block.surface(), 1, 0), sample.surface);
        if constexpr ((Channels & kGravel) != 0)
            sample.gravel = mix(resample(block.gravel_mask(), 1, 0), sample.gravel);
        if constexpr ((Channels & kLight) != 0)
            for (int c = 0; c < 3; ++c) sample.light[c] = mix(resample(block.light(), 3, c), sample.light[c]);
        if constexpr ((Channels & kTop) != 0)
            for (int c = 0; c < 3; ++c) sample.top[c] = mix(resample(block.top_light(), 3, c), sample.top[c]);
    }
}

void Landscape::compose_sample(int column, int row, std::uint8_t& height, std::uint8_t light[3], std::uint8_t& blend,
                               std::uint8_t& surface, std::uint8_t& gravel_mask) const
{
    Composed sample;
    compose<kHeight | kBlend | kSurface | kGravel | kLight>(column, row, sample);
    height = static_cast<std::uint8_t>(sample.height);
    for (int c = 0; c < 3; ++c) light[c] = static_cast<std::uint8_t>(sample.light[c]);
    blend = static_cast<std::uint8_t>(sample.blend);
    surface = static_cast<std::uint8_t>(sample.surface);
    gravel_mask = static_cast<std::uint8_t>(sample.gravel);
}

template <unsigned Channel>
void Landscape::compose_rectangle(int column0, int row0, int column1, int row1, std::uint8_t* out) const
{
    for (int row = row0; row < row1; ++row)
        for (int column = column0; column < column1; ++column) {
            Composed sample;
            compose<Channel>(column, row, sample);
            if constexpr (Channel == kHeight) *out++ = static_cast<std::uint8_t>(sample.height);
            if constexpr (Channel == kSurface) *out++ = static_cast<std::uint8_t>(sample.surface);
            if constexpr (Channel == kGravel) *out++ = static_cast<std::uint8_t>(sample.gravel);
            if constexpr (Channel == kTop)
                for (int c = 0; c < 3; ++c) *out++ = static_cast<std::uint8_t>(sample.top[c]);
        }
}

void Landscape::compose_heights(int column0, int row0, int column1, int row1, std::uint8_t* out) const
{
    for (int row = row0; row < row1; ++row)
        for (int column = column0; column < column1; ++column)
            *out++ = static_cast<std::uint8_t>(composed_height(column, row));
}

void Landscape::compose_heights_directly(int column0, int row0, int column1, int row1, std::uint8_t* out) const
{
    compose_rectangle<kHeight>(column0, row0, column1, row1, out);
}

int Landscape::composed_height(int column, int row) const
{
    const HeightGrid& grid = height_grid_;
    // Unsigned differences put the samples before the grid's first column or row out of range too.
    const auto c = static_cast<unsigned>(column - grid.column0), r = static_cast<unsigned>(row - grid.row0);
    if (c < static_cast<unsigned>(grid.columns) && r < static_cast<unsigned>(grid.rows))
        return grid.heights[static_cast<std::size_t>(r) * static_cast<std::size_t>(grid.columns) + c];
    Composed sample;
    compose<kHeight>(column, row, sample);
    return sample.height;
}

void Landscape::recompose_height_grid(int column0, int row0, int column1, int row1)
{
    HeightGrid& grid = height_grid_;
    // From here on in grid coordinates.
    column0 = std::max(column0 - grid.column0, 0);
    row0 = std::max(row0 - grid.row0, 0);
    column1 = std::min(column1 - grid.column0, grid.columns);
    row1 = std::min(row1 - grid.row0, grid.rows);
    if (column0 >= column1 || row0 >= row1) return;
    const auto at = [&grid](int column, int row) {
        return static_cast<std::size_t>(row) * static_cast<std::size_t>(grid.columns) + static_cast<std::size_t>(column);
    };
    for (int row = row0; row < row1; ++row)
        for (int column = column0; column < column1; ++column) {
            Composed sample;
            compose<kHeight>(column + grid.column0, row + grid.row0, sample);
            // Composed heights never leave 0..255: every mix weighs two bytes.
            grid.heights[at(column, row)] = static_cast<std::uint8_t>(sample.height);
        }
    constexpr int kTile = HeightGrid::kTile;
    for (int tile_row = row0 / kTile; tile_row <= (row1 - 1) / kTile; ++tile_row)
        for (int tile_column = column0 / kTile; tile_column <= (column1 - 1) / kTile; ++tile_column) {
            std::uint8_t highest = 0;
            for (int row = tile_row * kTile; row < std::min((tile_row + 1) * kTile, grid.rows); ++row)
                for (int column = tile_column * kTile; column < std::min((tile_column + 1) * kTile, grid.columns);
                     ++column)
                    highest = std::max(highest, grid.heights[at(column, row)]);
            grid.tile_highest[static_cast<std::size_t>(tile_row) * static_cast<std::size_t>(grid.tile_columns) +
                              static_cast<std::size_t>(tile_column)] = highest;
        }
    rebuild_block_highest();
}

void Landscape::rebuild_block_highest()
{
    HeightGrid& grid = height_grid_;
    const int columns = grid.tile_columns, rows = grid.tile_rows;
    const std::size_t tiles = static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows);
    grid.block_levels_x = std::bit_width(static_cast<unsigned>(columns));
    grid.block_levels_y = std::bit_width(static_cast<unsigned>(rows));
    grid.block_highest.assign(tiles * static_cast<std::size_t>(grid.block_levels_x) *
                                  static_cast<std::size_t>(grid.block_levels_y),
                              0);
    if (tiles == 0) return;
    const auto table = [&grid, tiles](int a, int b) {
        return grid.block_highest.data() + static_cast<std::size_t>(b * grid.block_levels_x + a) * tiles;
    };
    const auto at = [columns](int column, int row) {
        return static_cast<std::size_t>(row) * static_cast<std::size_t>(columns) + static_cast<std::size_t>(column);
    };
    std::copy(grid.tile_highest.begin(), grid.tile_highest.end(), table(0, 0));
    for (int b = 0; b < grid.block_levels_y; ++b)
        for (int a = 0; a < grid.block_levels_x; ++a) {
            if (a == 0 && b == 0) continue;
            // Two blocks of the level below, side by side (across when a > 0, else down).
            const bool across = a > 0;
            const std::uint8_t* half = across ? table(a - 1, b) : table(a, b - 1);
            const int shift = across ? 1 << (a - 1) : 1 << (b - 1);
            std::uint8_t* out = table(a, b);
            for (int row = 0; row + (1 << b) <= rows; ++row)
                for (int column = 0; column + (1 << a) <= columns; ++column)
                    out[at(column, row)] = std::max(half[at(column, row)], across ? half[at(column + shift, row)]
                                                                                   : half[at(column, row + shift)]);
        }
}

bool Landscape::highest_height(int column0, int row0, int column1, int row1, int& highest) const
{
    const HeightGrid& grid = height_grid_;
    column0 -= grid.column0;
    column1 -= grid.column0;
    row0 -= grid.row0;
    row1 -= grid.row0;
    if (column0 < 0 || row0 < 0 || column1 >= grid.columns || row1 >= grid.rows || column0 > column1 || row0 > row1)
        return false;
    constexpr int kTile = HeightGrid::kTile;
    // The tiles [tile_column0, tile_column1] x [tile_row0, tile_row1], covered by the
    // four largest blocks that fit at its corners (they may overlap).
    const int tile_column0 = column0 / kTile, tile_column1 = column1 / kTile;
    const int tile_row0 = row0 / kTile, tile_row1 = row1 / kTile;
    const int a = std::bit_width(static_cast<unsigned>(tile_column1 - tile_column0 + 1)) - 1;
    const int b = std::bit_width(static_cast<unsigned>(tile_row1 - tile_row0 + 1)) - 1;
    const std::size_t tiles = grid.tile_highest.size();
    const std::uint8_t* table =
        grid.block_highest.data() + static_cast<std::size_t>(b * grid.block_levels_x + a) * tiles;
    const auto at = [&grid](int column, int row) {
        return static_cast<std::size_t>(row) * static_cast<std::size_t>(grid.tile_columns) +
               static_cast<std::size_t>(column);
    };
    const int far_column = tile_column1 + 1 - (1 << a), far_row = tile_row1 + 1 - (1 << b);
    highest = std::max(std::max(table[at(tile_column0, tile_row0)], table[at(far_column, tile_row0)]),
                       std::max(table[at(tile_column0, far_row)], table[at(far_column, far_row)]));
    return true;
}

void Landscape::height_grid_add_stamp()
{
    // A stamp covers the samples [x0, x1 - 1) x [z0, z1 - 1) (see compose).
    const Stamp& stamp = stamps_.back();
    const int x0 = stamp.x0 >> 16, x1 = (stamp.x1 >> 16) - 1, z0 = stamp.z0 >> 16, z1 = (stamp.z1 >> 16) - 1;
    if (stamps_.size() == 1) {
        HeightGrid& grid = height_grid_;
        grid.column0 = x0;
        grid.row0 = z0;
        grid.columns = std::max(x1 - x0, 0);
        grid.rows = std::max(z1 - z0, 0);
        grid.heights.assign(static_cast<std::size_t>(grid.columns) * static_cast<std::size_t>(grid.rows), 0);
        grid.tile_columns = (grid.columns + HeightGrid::kTile - 1) / HeightGrid::kTile;
        grid.tile_rows = (grid.rows + HeightGrid::kTile - 1) / HeightGrid::kTile;
        grid.tile_highest.assign(static_cast<std::size_t>(grid.tile_columns) * static_cast<std::size_t>(grid.tile_rows),
                                 0);
        rebuild_block_highest();
    }
    recompose_height_grid(x0, z0, x1, z1);
}

void Landscape::height_grid_map_changed(int column0, int row0, int column1, int row1)
{
    const TerrainBlock* map = blocks_.empty() ? nullptr : blocks_.front().get();
    for (std::size_t i = 0; i < stamps_.size(); ++i) {
        const Stamp& stamp = stamps_[i];
        if (stamp.block != map) continue;
        // The first stamp reads image column c at sample c - 1 + x0; later stamps
        // resample it at samples c - 1 + x0 and c + x0 (rows alike).
        const int x0 = stamp.x0 >> 16, z0 = stamp.z0 >> 16;
        recompose_height_grid(column0 + x0 - 1, row0 + z0 - 1, column1 + x0 + 1, row1 + z0 + 1);
    }
}

void Landscape::compose_surface(int column0, int row0, int column1, int row1, std::uint8_t* out) const
{
    compose_rectangle<kSurface>(column0, row0, column1, row1, out);
}

void Landscape::compose_gravel_mask(int column0, int row0, int column1, int row1, std::uint8_t* out) const
{
    compose_rectangle<kGravel>(column0, row0, column1, row1, out);
}

void Landscape::compose_toplight(int column0, int row0, int column1, int row1, std::uint8_t* out) const
{
    compose_rectangle<kTop>(column0, row0, column1, row1, out);
}

namespace {

// The height at world (x, z) between the four samples around it, each the answer of
// sample(column, row): bilinear in fixed point (16 bits of fraction across, 15 down).
template <class SampleHeight>
float interpolated_height(float x, float z, SampleHeight sample)
{
    std::int32_t fixed_x, fixed_z;
    if (!floor_prime(static_cast<double>(x) * 0.004 * 65536.0, fixed_x) ||
        !floor_prime(static_cast<double>(z) * -0.004 * 32768.0, fixed_z))
        return world_height(0);
    const int cx = fixed_x >> 16, fx = fixed_x & 0xFFFF;
    const int cz = fixed_z >> 15, fz = fixed_z & 0x7FFF;
    const int h00 = sample(cx, cz), h10 = sample(cx + 1, cz);
    const int h01 = sample(cx, cz + 1), h11 = sample(cx + 1, cz + 1);
    const std::int64_t a = std::int64_t{h10 - h00} * fx + std::int64_t{h00} * 65536;
    const std::int64_t b = std::int64_t{h11 - h01} * fx + std::int64_t{h01} * 65536;
    const std::int64_t h = ((b - a) >> 8) * fz + a * 128;
    return static_cast<float>((static_cast<double>(h) / 33554432.0 - 32.0) * 100.0);
}

}  // namespace

float Landscape::height_at(float x, float z) const
{
    return interpolated_height(x, z, [this](int column, int row) { return composed_height(column, row); });
}

float Landscape::height_at_directly(float x, float z) const
{
    return interpolated_height(x, z, [this](int column, int row) {
        Composed sample;
        compose<kHeight>(column, row, sample);
        return sample.height;
    });
}

qrn::Vector3& Landscape::normal_at(qrn::Vector3& out, float x, float z) const
{
    const float ha = height_at(x + 50.0f, z - 50.0f);
    const float hb = height_at(x - 50.0f, z - 50.0f);
    const float hc = height_at(x, z + 50.0f);
    out = qrn::Vector3(100.0f * (hb - ha), 10000.0f, 50.0f * (hb - ha) - 100.0f * (hc - ha));
    const float length = out.length();
    if (length != 0.0f) out *= 1.0f / length;
    return out;
}

qrn::Vector3 Landscape::normal_at(float x, float z) const
{
    qrn::Vector3 normal;
    return normal_at(normal, x, z);
}

namespace {

// The cell and fractions of the smoothly weighted queries; false off any grid.
bool smooth_cell(float x, float z, bool floor_adjusted, int& cx, int& cz, float& fx, float& fz)
{
    float u = x * 0.004f;
    float w = z * 0.004f;
    if (w > 0.0f) w -= 1.0f;
    if (u < 0.0f) u -= 1.0f;
    const float v = -w;
    if (!sample_coordinate(u) || !sample_coordinate(v)) return false;
    std::int32_t column = 0, row = 0;
    if (floor_adjusted) {
        floor_prime(u, column);
        floor_prime(v, row);
    } else {
        column = static_cast<std::int32_t>(std::trunc(u));
        row = static_cast<std::int32_t>(std::trunc(v));
    }
    cx = column;
    cz = row;
    fx = u - static_cast<float>(column);
    fz = v - static_cast<float>(row);
    return true;
}

float smoothstep(float f) { return (3.0f - 2.0f * f) * f * f; }

}  // namespace

float Landscape::surface_at(float x, float z) const
{
    return smooth_channel(x, z, &Landscape::compose_surface, 1.0f) * 1.5f;
}

float Landscape::gravel_mask_at(float x, float z) const
{
    return smooth_channel(x, z, &Landscape::compose_gravel_mask, 0.0f);
}

float Landscape::smooth_channel(float x, float z, RectangleComposer composer, float off_map) const
{
    int cx, cz;
    float fx, fz;
    if (!smooth_cell(x, z, true, cx, cz, fx, fz)) return off_map;
    std::uint8_t s[4];
    (this->*composer)(cx, cz, cx + 2, cz + 2, s);
    return smooth_mix(s[0] / 255.0f, s[1] / 255.0f, s[2] / 255.0f, s[3] / 255.0f, smoothstep(fx), smoothstep(fz));
}

namespace {

// Packs three mixed colour bytes (first byte lowest) as 0x00RRGGBB.
std::uint32_t pack_colour(const float c[3])
{
    std::uint32_t colour = 0;
    for (int i = 0; i < 3; ++i)
        colour += static_cast<std::uint32_t>(static_cast<std::int32_t>(std::trunc(255.0f * c[i]))) << (8 * i);
    return colour;
}

}  // namespace

std::uint32_t Landscape::light_at(float x, float z) const
{
    int cx, cz;
    float fx, fz;
    if (!smooth_cell(x, z, false, cx, cz, fx, fz)) return kDefaultLight;
    Composed s[4];
    compose<kLight>(cx, cz, s[0]);
    compose<kLight>(cx + 1, cz, s[1]);
    compose<kLight>(cx, cz + 1, s[2]);
    compose<kLight>(cx + 1, cz + 1, s[3]);
    const float sx = smoothstep(fx), sz = smoothstep(fz);
    float c[3];
    for (int i = 0; i < 3; ++i)
        c[i] = smooth_mix(s[0].light[i] / 255.0f, s[1].light[i] / 255.0f, s[2].light[i] / 255.0f,
                          s[3].light[i] / 255.0f, sx, sz);
    return pack_colour(c);
}

std::uint32_t Landscape::toplight_at(float x, float z) const
{
    int cx, cz;
    float fx, fz;
    if (!smooth_cell(x, z, false, cx, cz, fx, fz)) return 0;
    std::uint8_t s[12];
    compose_toplight(cx, cz, cx + 2, cz + 2, s);
    float c[3];
    for (int i = 0; i < 3; ++i)
        c[i] = smooth_mix(s[i] / 255.0f, s[3 + i] / 255.0f, s[6 + i] / 255.0f, s[9 + i] / 255.0f, fx, fz);
    return pack_colour(c);
}

bool Landscape::contains(float x, float z) const
{
    if (stamps_.empty()) return false;
    std::int32_t fixed_x, fixed_z;
    if (!floor_prime(static_cast<double>(x) * 0.004 * 65536.0, fixed_x) ||
        !floor_prime(static_cast<double>(z) * -0.004 * 32768.0, fixed_z))
        return false;
    const int cx = fixed_x >> 16, cz = fixed_z >> 15;
    const Stamp& map = stamps_.front();
    const int x0i = map.x0 >> 16, x1i = map.x1 >> 16, z0i = map.z0 >> 16, z1i = map.z1 >> 16;
    if (cx < x0i || cx >= x1i - 1 || cz < z0i || cz >= z1i - 1) return false;
    return map.block->out_of_bounds()[(cz - z0i + 1) * map.block->width() + (cx - x0i + 1)] == 0;
}

std::pair<float, float> Landscape::world_size() const
{
    if (stamps_.empty()) return {0.0f, 0.0f};
    const auto samples = [](std::int32_t fixed) { return (fixed >> 16) + (fixed & 0xFFFF) / 65535.0; };
    return {static_cast<float>(samples(stamps_.front().x1) * 250.0),
            static_cast<float>(samples(stamps_.front().z1) * 250.0)};
}

const TerrainBlock* Landscape::heightmap_data() const { return stamps_.empty() ? nullptr : stamps_.front().block; }

template <bool Directly>
float Landscape::cast_over_ground(const qrn::Vector3& start, const qrn::Vector3& direction, float length,
                                  ContactRecord& hit) const
{
    const auto ground_at = [this](float x, float z) { return Directly ? height_at_directly(x, z) : height_at(x, z); };
    const qrn::Vector3 end = start + direction * length;
    std::int32_t ignored;
    for (const float v : {start.x, end.x})
        if (!floor_prime(static_cast<double>(v) * 0.004 * 65536.0, ignored)) return -1.0f;
    for (const float v : {start.z, end.z})
        if (!floor_prime(static_cast<double>(v) * -0.004 * 32768.0, ignored)) return -1.0f;
    if (!std::isfinite(start.y) || !std::isfinite(end.y)) return -1.0f;

    const int steps = std::max(1, static_cast<int>(std::trunc(length * 0.002f)));
    const qrn::Vector3 step = direction * (length / static_cast<float>(steps));
    const qrn::Vector3 widen = step * 0.01f;
    // Nothing to find where the whole ray (its start too), or a step of it, passes well
    // above the highest ground around it.
    if (!Directly && ray_clear_of_ground(start, end, widen)) return -1.0f;
    const float ground = ground_at(start.x, start.z);
    if (ground > start.y) {
        hit.point = start;
        normal_at(hit.normal, start.x, start.z);
        hit.friction = surface_at(start.x, start.z);
        hit.depth = ground - start.y;
        return 0.0f;
    }
    for (int i = 0; i < steps; ++i) {
        const qrn::Vector3 from = start + step * static_cast<float>(i);
        const qrn::Vector3 a = from - widen;
        const qrn::Vector3 b = from + step + widen;
        if (!Directly && step_clear_of_ground(a, b)) continue;
        const float ha = ground_at(a.x, a.z);
        const float hb = ground_at(b.x, b.z);
        const float den = (hb - ha) - (b.y - a.y);
        if (den == 0.0f) continue;
        const float t = (a.y - ha) / den;
        if (t < -1.1920929e-7f || t > 1.0000001f) continue;
        const qrn::Vector3 p = a + step * t;
        hit.point = p;
        normal_at(hit.normal, p.x, p.z);
        hit.friction = surface_at(p.x, p.z);
        const float f = (start - p).length() / length;
        hit.depth = (1.0f - f) * length;
        return f;
    }
    return -1.0f;
}

float Landscape::ray_cast(const qrn::Vector3& start, const qrn::Vector3& direction, float length,
                          ContactRecord& hit) const
{
    return cast_over_ground<false>(start, direction, length, hit);
}

float Landscape::ray_cast_directly(const qrn::Vector3& start, const qrn::Vector3& direction, float length,
                                   ContactRecord& hit) const
{
    return cast_over_ground<true>(start, direction, length, hit);
}

bool Landscape::ground_below(float x0, float z0, float x1, float z1, int slack, float y, float clearance) const
{
    const float u0 = x0 * 0.004f, u1 = x1 * 0.004f, v0 = z1 * -0.004f, v1 = z0 * -0.004f;
    constexpr float kFar = 1.0e6f;
    if (!(std::fabs(u0) < kFar && std::fabs(u1) < kFar && std::fabs(v0) < kFar && std::fabs(v1) < kFar &&
          std::isfinite(y) && std::isfinite(clearance)))
        return false;
    // Truncation lies at most one sample above the floor: one more sample down covers it.
    int highest = 0;
    if (!highest_height(static_cast<int>(u0) - 1 - slack, static_cast<int>(v0) - 1 - slack,
                        static_cast<int>(u1) + slack, static_cast<int>(v1) + slack, highest))
        return false;
    return y >= world_height(highest) + clearance;
}

namespace {

// How far above every height it could read a ray step's ends must lie for the step to
// certainly find no crossing: its fraction t = (a.y - ha) / ((hb - ha) - (b.y - a.y))
// then lies below 0 or above 1 by far more than the cast's tolerance plus the float
// rounding of t's terms, each within a few 1e-7 of `scale`, the largest magnitude
// among the ends' heights and the ground's.
float step_clearance(float scale) { return 1.0f + 1.0e-4f * scale; }

}  // namespace

bool Landscape::step_clear_of_ground(const qrn::Vector3& a, const qrn::Vector3& b) const
{
    // height_at reads the samples at floor(u) and floor(u) + 1 of its double-precision
    // coordinate u, one further down at exact negative values: two more samples each
    // way cover that and the float coordinates' rounding here.
    const float scale = std::max({std::fabs(a.y), std::fabs(b.y), 3200.0f});
    return ground_below(std::min(a.x, b.x), std::min(a.z, b.z), std::max(a.x, b.x), std::max(a.z, b.z), 2,
                        std::min(a.y, b.y), step_clearance(scale));
}

bool Landscape::ray_clear_of_ground(const qrn::Vector3& start, const qrn::Vector3& end,
                                    const qrn::Vector3& widen) const
{
    // Every step's ends lie within `widen` of the segment start..end, up to the rounding
    // of start + step * i: far less than the extra sample of slack across and the
    // doubled clearance upward.
    const float wx = std::fabs(widen.x), wy = std::fabs(widen.y), wz = std::fabs(widen.z);
    const float scale = std::max({std::fabs(start.y), std::fabs(end.y), 3200.0f}) + wy;
    return ground_below(std::min(start.x, end.x) - wx, std::min(start.z, end.z) - wz, std::max(start.x, end.x) + wx,
                        std::max(start.z, end.z) + wz, 3, std::min(start.y, end.y) - wy, 2.0f * step_clearance(scale));
}

int Landscape::collide_sphere(float x, float z, float radius, std::span<TerrainCellPlane> out) const
{
    std::int32_t cx, cz, r;
    if (!floor_prime(static_cast<double>(x) * 0.004, cx) || !floor_prime(static_cast<double>(z) * -0.004, cz) ||
        !floor_prime(static_cast<double>(radius) * 0.004, r))
        return 0;
    ++r;
    if (r <= 0 || out.empty() || r > 1000000 || std::abs(cx) > 1000000000 - r || std::abs(cz) > 1000000000 - r)
        return 0;
    // Only the cells that fit in `out` are composed.
    const std::size_t side = 2 * static_cast<std::size_t>(r);
    const std::size_t columns = std::min(side, out.size());
    const std::size_t rows = std::min(side, (out.size() + side - 1) / side);
    const std::size_t stride = columns + 1;
    std::uint8_t local[16 * 16];
    std::vector<std::uint8_t> large;
    std::uint8_t* heights = local;
    if (stride * (rows + 1) > sizeof local) {
        large.resize(stride * (rows + 1));
        heights = large.data();
    }
    const int column0 = cx - r, row0 = cz - r;
    compose_heights(column0, row0, column0 + static_cast<int>(stride), row0 + static_cast<int>(rows) + 1, heights);

    int count = 0;
    for (std::size_t row = 0; row < rows; ++row)
        for (std::size_t column = 0; column < columns && static_cast<std::size_t>(count) < out.size(); ++column) {
            const std::uint8_t* near_row = heights + row * stride + column;
            const float h00 = world_height(near_row[0]), h10 = world_height(near_row[1]);
            const float h11 = world_height(near_row[stride + 1]), h01 = world_height(near_row[stride]);
            TerrainCellPlane& plane = out[static_cast<std::size_t>(count++)];
            const int c = column0 + static_cast<int>(column), rr = row0 + static_cast<int>(row);
            plane.heights[0] = h00;
            plane.heights[1] = h10;
            plane.heights[2] = h11;
            plane.heights[3] = h01;
            plane.x_min = 250.0f * static_cast<float>(c);
            plane.z_far = -250.0f * static_cast<float>(rr + 1);
            plane.x_max = 250.0f * static_cast<float>(c + 1);
            plane.z_near = -250.0f * static_cast<float>(rr);
            qrn::Vector3 n(-250.0f * (h10 - h00), 62500.0f, 250.0f * (h11 - h10));
            const float length = n.length();
            n = length < 0.0001f ? qrn::Vector3() : n * (1.0f / length);
            plane.normal = n;
            plane.d = n.x * plane.x_max + n.y * h11 + n.z * plane.z_far;
        }
    return count;
}

void Landscape::collect_triangles(float x, float, float z, float size_x, float size_z, TerrainTriangleList& list) const
{
    list.count = 0;
    if (!sample_coordinate(x) || !sample_coordinate(z) || !std::isfinite(size_x) || !std::isfinite(size_z)) return;
    // No rectangle reaches beyond the area window, which spans 17 areas of 4000 units.
    constexpr float kWindowExtent = kWindowSize * 4000.0f;
    size_x = std::min(size_x, kWindowExtent);
    size_z = std::min(size_z, kWindowExtent);
    // One point per cell of the rectangle; a pair of triangles is added once even when
    // several points fall in its cell.
    CellPair previous;
    for (float px = x - size_x * 0.5f; px < x + size_x * 0.5f; px += 250.0f)
        for (float pz = z - size_z * 0.5f; pz < z + size_z * 0.5f; pz += 250.0f) {
            if (list.count >= list.capacity - 1) return;
            if (const LscpArea* area = area_at(px, pz)) append_cell_triangles(*area, px, pz, previous, list);
        }
}
