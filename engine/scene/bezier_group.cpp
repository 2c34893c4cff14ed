#include "engine/scene/bezier_group.h"

#include <cmath>
#include <stdexcept>

#include "engine/io/archive_values.h"

namespace qrn {

Vector3 BezierGroup::Curve::segment_point(std::size_t segment, float u) const
{
    const Vector3* p = &points[segment * 3];
    const float v = 1.0f - u;
    return p[0] * (v * v * v) + p[1] * (3.0f * u * v * v) + p[2] * (3.0f * u * u * v) + p[3] * (u * u * u);
}

Vector3 BezierGroup::Curve::point_at(float t) const
{
    const std::size_t n = segment_count();
    if (n == 0) return points.empty() ? Vector3() : points.front();
    if (!std::isfinite(t)) t = 0.0f;
    const double whole = std::trunc(static_cast<double>(t));
    auto index = static_cast<long long>(std::fmod(whole, static_cast<double>(n)));
    float u = static_cast<float>(static_cast<double>(t) - whole);
    if (t < 0) {
        index += static_cast<long long>(n) - 1;
        u += 1.0f;
    }
    return segment_point(static_cast<std::size_t>(index), u);
}

void BezierGroup::Curve::measure()
{
    lengths.clear();
    const std::size_t n = segment_count();
    if (n == 0) {
        total_length = 0.0f;
        return;
    }
    lengths.reserve(n + 1);
    lengths.push_back(0.0f);
    float total = 0.0f;
    Vector3 previous = points.front();
    for (std::size_t i = 0; i < n; ++i) {
        float length = 0.0f;
        // Sampled within the segment itself, so that the last sample of the last
        // segment is the curve's end and not, wrapping, its start.
        for (int k = 1; k <= 8; ++k) {
            const Vector3 point = segment_point(i, static_cast<float>(k) * 0.125f);
            length += (point - previous).length();
            previous = point;
        }
        total += length;
        lengths.push_back(total);
    }
    total_length = total;
}

void BezierGroup::load(Archive& archive, ReferenceMap& references)
{
    Object3D::load(archive, references);
    const auto count = read_value<std::uint32_t>(archive);
    // Each curve stores at least its point count.
    if (std::uint64_t{count} * sizeof(std::uint32_t) > bytes_left(archive)) {
        throw std::runtime_error("BezierGroup::load() the curve count exceeds the record of '" + name() + "'");
    }
    std::vector<Curve> loaded(count);
    for (Curve& curve : loaded) {
        const auto points = read_value<std::uint32_t>(archive);
        if (std::uint64_t{points} * sizeof(Vector3) > bytes_left(archive)) {
            throw std::runtime_error("BezierGroup::load() the point count exceeds the record of '" + name() + "'");
        }
        curve.points.resize(points);
        read_values(archive, curve.points.data(), points);
        curve.measure();
    }
    curves = std::move(loaded);
}

void BezierGroup::save(Archive& archive, ReferenceMap& references) const
{
    Object3D::save(archive, references);
    write_value(archive, static_cast<std::uint32_t>(curves.size()));
    for (const Curve& curve : curves) {
        write_value(archive, static_cast<std::uint32_t>(curve.points.size()));
        for (const Vector3& point : curve.points) write_value(archive, point);
    }
}

}  // namespace qrn
