#pragma once

#include <cstdint>
#include <vector>

#include "engine/scene/object3d.h"

namespace qrn {

// A scene node carrying piecewise cubic Bezier curves (paths) in its local
// frame. A curve of n segments has 3n + 1 control points, segment i using
// points 3i .. 3i + 3; surplus points (a count that is not 3n + 1) belong to
// no segment, and a curve of fewer than four points has none. Loading a group
// measures every curve, so that places along it can be found by distance.
//
// Record (after the scene-node part): u32 curve count, then per curve a u32
// point count and that many points (three floats each). The lengths are not
// stored.
class BezierGroup : public Object3D {
public:
    static constexpr std::uint32_t type_id = 0x46BC4278;

    struct Curve {
        std::vector<Vector3> points;
        // 0, then the running total after each segment (segments + 1 entries);
        // empty for a curve without segments.
        std::vector<float> lengths;
        // -1 until measured.
        float total_length = -1.0f;

        // Whole segments: (points - 1) / 3, 0 below four points.
        std::size_t segment_count() const noexcept { return points.size() < 4 ? 0 : (points.size() - 1) / 3; }
        // The point at parameter t: segment trunc(t) mod n at u = t - trunc(t);
        // for negative t the segment counts back from the end (index + n - 1,
        // u + 1). A curve without segments answers its first point, or the
        // origin without points; a t that is not finite counts as 0.
        Vector3 point_at(float t) const;
        // The point of segment i at u in [0, 1].
        Vector3 segment_point(std::size_t segment, float u) const;
        // Fills lengths and total_length, sampling each segment at eight steps.
        void measure();
    };

    bool is_a(std::uint32_t id) const override { return id == type_id || Object3D::is_a(id); }
    std::uint32_t class_id() const override { return type_id; }
    // Throws std::runtime_error for a curve or point count the record cannot
    // hold, before anything is allocated; archive faults pass through.
    void load(Archive& archive, ReferenceMap& references) override;
    void save(Archive& archive, ReferenceMap& references) const override;

    std::vector<Curve> curves;
};

}  // namespace qrn
