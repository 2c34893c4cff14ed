#include "engine/mesh/ffm_box_gp.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

#include "engine/core/exceptions.h"
#include "engine/math/fast_sqrt.h"
#include "engine/mesh/mesh_producer.h"
#include "engine/mesh/topology.h"
#include "engine/scene/object3d.h"

namespace qrn {

namespace {

constexpr std::uint64_t kMaxLatticePoints = std::uint64_t{1} << 24;

const VertexFormat kNormalFormat = {{CT_FLOAT3, VC_NORMAL}};

// Cell index and fraction along one axis of n lattice points: the cell whose
// lower point is nearest below q (a half going to the even cell), limited to
// the lattice so that the cell and the next point both exist.
struct Cell {
    std::uint32_t low, high;
    float fraction;
};

Cell cell_on_axis(float q, std::uint32_t n)
{
    const float last = static_cast<float>(n - 1);
    if (!(q > 0.0f)) q = 0.0f;  // below the box, or not a number
    q = std::min(q, last);
    const float rounded = std::nearbyint(q - 0.5f);
    const auto low = static_cast<std::uint32_t>(std::clamp(rounded, 0.0f, std::max(last - 1.0f, 0.0f)));
    return {low, std::min(low + 1, n - 1), std::clamp(q - static_cast<float>(low), 0.0f, 1.0f)};
}

float scale_to(std::uint32_t n, float low, float high)
{
    const float extent = high - low;
    return extent != 0.0f ? static_cast<float>(n - 1) / extent : 0.0f;
}

}  // namespace

FFMBoxGP::FFMBoxGP() : lattice_values_(1, 0.0f), lattice_transform_(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0) {}

void FFMBoxGP::set_source(const Topology& topology)
{
    if (!primary_) throw AssertionException("_primary", __FILE__, __LINE__);
    if (!secondary_) throw AssertionException("_secondary", __FILE__, __LINE__);
    if (secondary_->size() != primary_->size()) {
        throw AssertionException("_secondary->size()==_primary->size()", __FILE__, __LINE__);
    }
    if (primary_->first_channel(VC_NORMAL) >= 0) throw AssertionException("!have_normal", __FILE__, __LINE__);
    primary_normals_.set_format(primary_->size(), kNormalFormat);
    primary_normals_.generate_normals(*primary_, topology);
    secondary_normals_.set_format(secondary_->size(), kNormalFormat);
    secondary_normals_.generate_normals(*secondary_, topology);
}

void FFMBoxGP::set_lattice_size(int nx, int ny, int nz)
{
    if (nx < 1 || ny < 1 || nz < 1) throw std::runtime_error("FFMBox must have positive sides");
    std::uint64_t points = static_cast<std::uint64_t>(nx) * static_cast<std::uint64_t>(ny);
    if (points > kMaxLatticePoints || points * static_cast<std::uint64_t>(nz) > kMaxLatticePoints) {
        throw std::runtime_error("FFMBox lattice is too large");
    }
    points *= static_cast<std::uint64_t>(nz);
    lattice_values_.assign(points, 0.0f);
    nx_ = static_cast<std::uint32_t>(nx);
    ny_ = static_cast<std::uint32_t>(ny);
    nz_ = static_cast<std::uint32_t>(nz);
}

void FFMBoxGP::fit_to_bounds(const Object3D& node)
{
    const Bounds& box = *node.bounds();
    Matrix& m = lattice_transform_;
    m = Matrix(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    m.m[0][0] = scale_to(nx_, box.min[0], box.max[0]);
    m.m[1][1] = scale_to(ny_, box.min[1], box.max[1]);
    m.m[2][2] = scale_to(nz_, box.min[2], box.max[2]);
    for (int axis = 0; axis < 3; ++axis) m.m[3][axis] = -box.min[axis] * m.m[axis][axis];
}

std::size_t FFMBoxGP::index(std::uint32_t i, std::uint32_t j, std::uint32_t k) const
{
    if (i >= nx_ || j >= ny_ || k >= nz_) throw std::out_of_range("FFMBox lattice point outside the lattice");
    return (std::size_t{k} * ny_ + j) * nx_ + i;
}

void FFMBoxGP::set_lattice_value(std::uint32_t i, std::uint32_t j, std::uint32_t k, float value)
{
    lattice_values_[index(i, j, k)] = value;
    changed_ = 1;
}

float FFMBoxGP::lattice_value(std::uint32_t i, std::uint32_t j, std::uint32_t k) const
{
    return lattice_values_[index(i, j, k)];
}

void FFMBoxGP::vertex_format(VertexFormat& format, std::uint32_t& count) const
{
    if (!primary_) throw AssertionException("_primary", __FILE__, __LINE__);
    format = primary_->format();
    for (const VertexChannel& channel : format) {
        if (channel.component == VC_POSITION && channel.type != CT_FLOAT3) {
            throw AssertionException("(*format)[c].type==CT_FLOAT3", __FILE__, __LINE__);
        }
        if (channel.component == VC_NORMAL) {
            throw AssertionException("(*format)[c].component!=VC_NORMAL", __FILE__, __LINE__);
        }
    }
    format.insert(format.begin() + normal_insertion_index(format), VertexChannel{CT_FLOAT3, VC_NORMAL});
    count = primary_->size();
}

float FFMBoxGP::blend_at(const Vector3& q) const
{
    const Cell x = cell_on_axis(q.x, nx_), y = cell_on_axis(q.y, ny_), z = cell_on_axis(q.z, nz_);
    float t = 0.0f;
    for (int d = 0; d < 2; ++d) {
        const float wz = d ? z.fraction : 1.0f - z.fraction;
        for (int b = 0; b < 2; ++b) {
            const float wy = b ? y.fraction : 1.0f - y.fraction;
            const std::size_t row = (std::size_t{d ? z.high : z.low} * ny_ + (b ? y.high : y.low)) * nx_;
            t += wz * wy *
                 ((1.0f - x.fraction) * lattice_values_[row + x.low] + x.fraction * lattice_values_[row + x.high]);
        }
    }
    return t;
}

void FFMBoxGP::fill(void* destination, std::uint32_t first, std::uint32_t count)
{
    VertexFormat format;
    std::uint32_t size = 0;
    vertex_format(format, size);
    if (!secondary_ || secondary_->size() != size || primary_normals_.size() != size ||
        secondary_normals_.size() != size) {
        throw std::runtime_error("FFMBox: the sources were not set together (set_source)");
    }
    if (std::uint64_t{first} + count > size) throw std::out_of_range("FFMBox: fill past the vertices");
    const int primary_channel = primary_->last_channel(VC_POSITION);
    const int secondary_channel = secondary_->last_channel(VC_POSITION);
    if (primary_channel < 0 || secondary_channel < 0) {
        throw AssertionException("position_channel!=0xffffffff", __FILE__, __LINE__);
    }
    const Vector3* primary = primary_->vectors(primary_channel);
    const Vector3* secondary = secondary_->vectors(secondary_channel);
    const Vector3* primary_normals = primary_normals_.vectors(0);
    const Vector3* secondary_normals = secondary_normals_.vectors(0);

    const std::uint32_t stride = qrn::vertex_size(format);
    const std::size_t normal_index = normal_insertion_index(primary_->format());
    const std::uint32_t normal_offset = channel_offset(format, normal_index);
    auto* out = static_cast<std::uint8_t*>(destination);
    for (std::size_t j = 0; j < primary_->format().size(); ++j) {
        const std::uint32_t offset = channel_offset(format, j < normal_index ? j : j + 1);
        if (static_cast<int>(j) != primary_channel) {
            copy_channel(*primary_, j, destination, offset, stride, first, count);
            continue;
        }
        for (std::uint32_t v = first; v < first + count; ++v) {
            const float t = blend_at(lattice_transform_.transform_point(primary[v]));
            const Vector3 position = primary[v] * (1.0f - t) + secondary[v] * t;
            const Vector3 blended = primary_normals[v] * (1.0f - t) + secondary_normals[v] * t;
            const Vector3 normal = blended * (1.0f / fast_sqrt(blended.length_squared()));
            std::uint8_t* vertex = out + std::size_t{v - first} * stride;
            std::memcpy(vertex + offset, &position, 12);
            std::memcpy(vertex + normal_offset, &normal, 12);
        }
    }
    changed_ = 0;
}

}  // namespace qrn
