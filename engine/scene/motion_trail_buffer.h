#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/math/vector3.h"
#include "engine/scene/motion_trail.h"

namespace qrn {

// Several two-sided ribbons (segments) drawn by one object, each fading in
// and out over its lifetime: the tracers of the weapon pool. Positions handed
// to set_position collect in the current points; the owner moves points into
// segments. Made at run time only: class id and record are the scene node's.
class MotionTrailBuffer : public RenderableObject3D {
public:
    struct Point {
        Vector3 position;
        float time = 0;      // the local time when added
        float distance = 0;  // to the previous point
        float width = 0;
        std::uint32_t colour = 0;
    };

    struct Segment {
        std::vector<Point> points;
        float half_width = 0;
        // Seconds over which the ribbon fades in and out again.
        float lifetime = 1;
    };

    // The segment being drawn: two vertices per point of position, normal,
    // packed colour and texture coordinates (36 bytes each) across the
    // camera's up axis, turned over for the second draw.
    class Geometry final : public GeometryProducer {
    public:
        std::uint32_t class_id() const override { return MotionTrail::kTrailTypeId; }
        Volatility volatility() const override { return Volatility::STREAMED; }
        void vertex_format(VertexFormat& format, std::uint32_t& count) const override;
        // Writes the segment's strip from the start of destination; a first
        // vertex other than 0 negates the side.
        void fill(void* destination, std::uint32_t first, std::uint32_t count) override;

        // Points the geometry at a segment (not owned) as seen at local time now.
        void set_segment(const Segment* segment, float now) noexcept
        {
            segment_ = segment;
            now_ = now;
        }

    private:
        const Segment* segment_ = nullptr;
        float now_ = 0;
    };

    // Width 100, lifetime 1 s, colour 0x10FFFC9D, method "Gouraud" (null
    // without an engine context).
    MotionTrailBuffer();
    MotionTrailBuffer(const MotionTrailBuffer&) = delete;
    MotionTrailBuffer& operator=(const MotionTrailBuffer&) = delete;
    ~MotionTrailBuffer() override;

    bool is_a(std::uint32_t id) const override
    {
        return id == MotionTrail::kTrailTypeId || RenderableObject3D::is_a(id);
    }

    // Moves the node to position and appends a current point there.
    void set_position(const Vector3& position) override;

    // Drops each segment's expired points, then queues each segment of k >= 2
    // points twice with 2k - 2 primitives: from first vertex 0, and from 2k - 2
    // for its other face. Every segment draws through a geometry and batches of
    // its own, so a render list drawn later still shows each segment; they are
    // made when the segments outnumber those of earlier frames.
    void render(RenderDevice& device) override;

    // The batch of a segment's front or back face as last queued.
    const RenderBatch& batch(std::size_t segment, bool back) const;
    TrailShaderParameters& shader_parameters() noexcept { return parameters_; }
    float local_time() const;
    std::uint32_t point_counter() const noexcept { return point_counter_; }

    std::vector<Segment> segments;
    std::vector<Point> current_points;
    float width = 100;
    float lifetime = 1;
    std::uint32_t colour = 0x10FFFC9D;

private:
    // One segment's geometry and its two batches.
    struct SegmentDraw {
        explicit SegmentDraw(MotionTrailBuffer& buffer);
        Geometry geometry;
        RenderBatch front;
        RenderBatch back;
    };

    std::uint32_t point_counter_ = 0;
    TrailShaderParameters parameters_{nullptr, 1};
    RenderMethod* method_ = nullptr;
    std::vector<std::unique_ptr<SegmentDraw>> draws_;
};

}  // namespace qrn
