#include "Source/ai/ObstacleMap.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <vector>

#include "Source/Landscape/TerrainBlock.h"
#include "engine/io/archive.h"

namespace {

constexpr float kBlockedSentinel = 1000000.0f;
constexpr float kFreeSentinel = -1000000.0f;
constexpr float kDiagonal = 1.4142135f;
// Any cell coordinate beyond this lies far outside every grid; clamping keeps
// the fixed-point walk and the float-to-int cut free of overflow.
constexpr float kFarOutside = 1.0e8f;

// trunc(v) as a cell coordinate; NaN and huge values land far outside the grid.
int cell_coordinate(float v)
{
    if (!(v > -kFarOutside)) return -static_cast<int>(kFarOutside);
    if (!(v < kFarOutside)) return static_cast<int>(kFarOutside);
    return static_cast<int>(v);
}

}  // namespace

struct ObstacleMap::State {
    float cells_per_unit_x = 0.0f;
    float cells_per_unit_z = 0.0f;
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> blocked_bits;
    std::vector<float> field;

    int column_of(float x) const { return cell_coordinate(x * cells_per_unit_x); }
    int row_of(float z) const { return cell_coordinate(z * cells_per_unit_z); }
    bool inside(int column, int row) const { return column >= 0 && column < width && row >= 0 && row < height; }
    bool bit(int column, int row) const
    {
        const std::size_t i = static_cast<std::size_t>(row) * static_cast<std::size_t>(width) + column;
        return (blocked_bits[i / 32] >> (i % 32)) & 1u;
    }
    bool walk_clear(float ax, float az, float bx, float bz) const;
};

namespace {

// One chamfer sweep over the field: `forward` runs index order 0 .. n-1 with the
// left and upper neighbours, else n-1 .. 0 with the right and lower ones. `grow`
// takes minima of (neighbour + step) over cells not 0 (the blocked side), else
// maxima of (neighbour - step) over cells <= 0 (the free side). Outside
// neighbours count as the sentinel.
void sweep(std::vector<float>& d, int width, int height, bool forward, bool grow)
{
    const float sentinel = grow ? kBlockedSentinel : kFreeSentinel;
    const float sign = grow ? 1.0f : -1.0f;
    const int dy = forward ? -1 : 1;
    const int n = width * height;
    auto at = [&](int column, int row) {
        if (column < 0 || column >= width || row < 0 || row >= height) return sentinel;
        return d[static_cast<std::size_t>(row) * width + column];
    };
    for (int k = 0; k < n; ++k) {
        const int i = forward ? k : n - 1 - k;
        float& v = d[i];
        if (grow ? v == 0.0f : v > 0.0f) continue;
        const int column = i % width;
        const int row = i / width;
        const float candidates[] = {
            sentinel,
            at(column + dy, row) + sign,                   // left (forward) / right
            at(column + dy, row + dy) + sign * kDiagonal,  // up-left / down-right
            at(column, row + dy) + sign,                   // up / down
            at(column - dy, row + dy) + sign * kDiagonal,  // up-right / down-left
            v,
        };
        v = grow ? *std::min_element(std::begin(candidates), std::end(candidates))
                 : *std::max_element(std::begin(candidates), std::end(candidates));
    }
}

}  // namespace

ObstacleMap::ObstacleMap() : state_(std::make_unique<State>()) {}
ObstacleMap::~ObstacleMap() = default;

void ObstacleMap::load(qrn::Archive& archive, const TerrainBlock* heightmap, std::pair<float, float> world_size)
{
    if (heightmap == nullptr) throw std::runtime_error("bad _obst-file (no heightmap)");
    load(archive, heightmap->width(), heightmap->height(), world_size);
}

void ObstacleMap::load(qrn::Archive& archive, int width, int height, std::pair<float, float> world_size)
{
    State& s = *state_;
    s.width = std::max(width, 0);
    s.height = std::max(height, 0);
    s.cells_per_unit_x = static_cast<float>(s.width) / world_size.first;
    s.cells_per_unit_z = -(static_cast<float>(s.height) / world_size.second);

    unsigned char header[6];
    archive.set_position(12);
    if (archive.checked_read(header, sizeof header) != sizeof header) throw std::runtime_error("bad _obst-file (cut short)");
    const int file_width = static_cast<std::int16_t>(header[0] | header[1] << 8);
    const int file_height = static_cast<std::int16_t>(header[2] | header[3] << 8);
    if (header[5] != 8) throw std::runtime_error("bad _obst-file (wrong-flags)");
    if (header[4] != 8) throw std::runtime_error("bad _obst-file (bitdepth must be 8)");
    if (file_width != s.width || file_height != s.height) throw std::runtime_error("bad _obst-file (wrong size)");

    const std::size_t n = static_cast<std::size_t>(s.width) * static_cast<std::size_t>(s.height);
    if (archive.size() < 18 + n) throw std::runtime_error("bad _obst-file (cut short)");
    std::vector<unsigned char> pixels(n);
    archive.set_position(18);
    if (n > 0 && archive.checked_read(pixels.data(), static_cast<std::uint32_t>(n)) != n)
        throw std::runtime_error("bad _obst-file (cut short)");

    // Built aside, so a failed read above leaves the previous cells.
    std::vector<std::uint32_t> bits((n + 31) / 32, 0u);
    std::vector<float> field(n, 0.0f);
    for (std::size_t i = 0; i < n; ++i) {
        if (pixels[i] <= 127) {
            bits[i / 32] |= 1u << (i % 32);
            field[i] = kBlockedSentinel;
        }
    }
    if (n > 0) {
        sweep(field, s.width, s.height, true, true);
        sweep(field, s.width, s.height, false, true);
        for (float& v : field)
            if (v == 0.0f) v = kFreeSentinel;
        sweep(field, s.width, s.height, true, false);
        sweep(field, s.width, s.height, false, false);
    }
    s.blocked_bits = std::move(bits);
    s.field = std::move(field);
}

bool ObstacleMap::blocked_cell(int column, int row) const
{
    return state_->inside(column, row) && state_->bit(column, row);
}

bool ObstacleMap::blocked(float x, float z) const { return blocked_cell(state_->column_of(x), state_->row_of(z)); }

float ObstacleMap::distance_at(float x, float z) const
{
    const State& s = *state_;
    const int column = s.column_of(x);
    const int row = s.row_of(z);
    if (s.field.empty() || !s.inside(column, row)) return 0.0f;
    return s.field[static_cast<std::size_t>(row) * s.width + column];
}

qrn::Vector3 ObstacleMap::gradient_at(float x, float z) const
{
    const State& s = *state_;
    const int column = s.column_of(x);
    const int row = s.row_of(z);
    return gradient_at_cell(s.inside(column, row) ? row * s.width + column : -1);
}

qrn::Vector3 ObstacleMap::gradient_at_cell(int index) const
{
    const State& s = *state_;
    if (s.field.empty() || index < 0) return {0.0f, 1.0f, 0.0f};
    const auto n = static_cast<std::int64_t>(s.field.size());
    const std::int64_t i = index;
    auto d = [&](std::int64_t k) { return s.field[static_cast<std::size_t>(((k % n) + n) % n)]; };
    const float gx = d(n + i - 1) - d(n + i + 1);
    const float gz = d(n + s.width + i) - d(n - s.width + i);
    const float length = std::sqrt(gx * gx + 1.0f + gz * gz);
    return {gx / length, 1.0f / length, gz / length};
}

// The straight cell walk in 16.16 fixed point along the longer axis. Cells
// outside the grid are free, so the loop runs only over the stretch of the
// major axis that lies inside it (same cells as the full walk).
bool ObstacleMap::State::walk_clear(float ax, float az, float bx, float bz) const
{
    std::int64_t c0 = column_of(ax), r0 = row_of(az), c1 = column_of(bx), r1 = row_of(bz);
    if (c0 == c1 && r0 == r1) return true;
    const bool column_major = std::llabs(c1 - c0) > std::llabs(r1 - r0);
    if (!column_major) {
        std::swap(c0, r0);
        std::swap(c1, r1);
    }
    // Now the major coordinate is c, the minor r.
    if (c0 > c1) {
        std::swap(c0, c1);
        std::swap(r0, r1);
    }
    const std::int64_t major_size = column_major ? width : height;
    const std::int64_t step = ((r1 - r0) * 65536) / (c1 - c0);
    const std::int64_t first = std::max<std::int64_t>(c0, 0);
    const std::int64_t last = std::min<std::int64_t>(c1, major_size - 1);
    std::int64_t p = r0 * 65536 + 32768 + (first - c0) * step;
    for (std::int64_t c = first; c <= last; ++c, p += step) {
        const std::int64_t minor = p >> 16;  // arithmetic shift: floor
        const std::int64_t column = column_major ? c : minor;
        const std::int64_t row = column_major ? minor : c;
        if (column < 0 || column >= width || row < 0 || row >= height) continue;
        if (bit(static_cast<int>(column), static_cast<int>(row))) return false;
    }
    return true;
}

bool ObstacleMap::line_clear(float ax, float az, float bx, float bz) const
{
    return state_->walk_clear(ax, az, bx, bz);
}

bool ObstacleMap::corridor_clear(float ax, float az, float bx, float bz, float half_width) const
{
    const float w = std::max(half_width, 250.0f);
    const float dx = bx - ax;
    const float dz = bz - az;
    const float length = std::sqrt(dx * dx + dz * dz);
    float nx = 0.0f, nz = 0.0f;
    if (length > 0.0f) {
        nx = -dz / length;
        nz = dx / length;
    }
    return state_->walk_clear(ax + w * nx, az + w * nz, bx + w * nx, bz + w * nz) &&
           state_->walk_clear(ax - w * nx, az - w * nz, bx - w * nx, bz - w * nz);
}

int ObstacleMap::width() const { return state_->width; }
int ObstacleMap::height() const { return state_->height; }
