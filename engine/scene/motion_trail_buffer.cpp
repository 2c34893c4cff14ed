#include "engine/scene/motion_trail_buffer.h"

#include <algorithm>

#include "engine/render/index_producer.h"
#include "engine/render/render_device.h"
#include "engine/scene/camera.h"
#include "engine/scene/engine_context.h"
#include "engine/scene/rendering_environment.h"

namespace qrn {

namespace {

struct RibbonVertex {
    Vector3 position;
    Vector3 normal;
    std::uint32_t colour;
    float u, v;
};
static_assert(sizeof(RibbonVertex) == 36);

}  // namespace

void MotionTrailBuffer::Geometry::vertex_format(VertexFormat& format, std::uint32_t& count) const
{
    format = {{CT_FLOAT3, VC_POSITION}, {CT_FLOAT3, VC_NORMAL}, {CT_COLOR, VC_COLOR0}, {CT_FLOAT2, VC_TEXCOORD0}};
    count = segment_ ? 2 * static_cast<std::uint32_t>(segment_->points.size()) : 0;
}

void MotionTrailBuffer::Geometry::fill(void* destination, std::uint32_t first, std::uint32_t count)
{
    if (!segment_) return;
    // The camera's up axis in the world: row 1 of the inverse of the view's rotation.
    Vector3 side(0, 1, 0);
    if (const Camera* camera = RenderingEnvironment::instance()->camera) {
        Matrix rotation = camera->view_matrix();
        rotation.set_translation({});
        rotation.invert();
        side = rotation.row(1);
    }
    if (first != 0) side = -side;
    side *= segment_->half_width;

    auto* out = static_cast<RibbonVertex*>(destination);
    std::uint32_t written = 0;
    for (const Point& point : segment_->points) {
        if (written + 2 > count) break;
        const float f = 2 * (now_ - point.time) / segment_->lifetime;
        const float fade = f < 0 || f > 2 ? 0 : f > 1 ? 2 - f : f;
        const std::uint32_t shade = fade_colour(point.colour, fade, 0xFFFFFFFFu);
        *out++ = {point.position + side, {0, 0, -1}, shade, 0, 0};
        *out++ = {point.position - side, {0, 0, -1}, shade, 0, 1};
        written += 2;
    }
}

MotionTrailBuffer::SegmentDraw::SegmentDraw(MotionTrailBuffer& buffer)
{
    for (RenderBatch* batch : {&front, &back}) {
        batch->layer = kTrailLayer;
        batch->primitive_type = IndexProducer::TRIANGLE_STRIP;
        batch->method = buffer.method_;
        batch->parameters = &buffer.parameters_;
        batch->streams.assign(1, &geometry);
    }
}

MotionTrailBuffer::MotionTrailBuffer()
{
    EngineContext* context = EngineContext::instance();
    method_ = context ? context->render_methods().find_method("Gouraud") : nullptr;
}

MotionTrailBuffer::~MotionTrailBuffer() = default;

float MotionTrailBuffer::local_time() const { return time_ramp()->time(); }

void MotionTrailBuffer::set_position(const Vector3& position)
{
    RenderableObject3D::set_position(position);
    point_counter_ = point_counter_ % 10 + 1;
    const float distance = current_points.empty() ? 0 : (position - current_points.back().position).length();
    current_points.push_back({position, local_time(), distance, width, colour});
}

const RenderBatch& MotionTrailBuffer::batch(std::size_t segment, bool back) const
{
    const SegmentDraw& draw = *draws_.at(segment);
    return back ? draw.back : draw.front;
}

void MotionTrailBuffer::render(RenderDevice& device)
{
    const float now = local_time();
    while (draws_.size() < segments.size()) draws_.push_back(std::make_unique<SegmentDraw>(*this));
    for (std::size_t i = 0; i < segments.size(); ++i) {
        Segment& segment = segments[i];
        std::erase_if(segment.points, [&](const Point& point) { return now >= point.time + lifetime; });
        SegmentDraw& draw = *draws_[i];
        draw.geometry.set_segment(&segment, now);
        const auto k = static_cast<std::uint32_t>(segment.points.size());
        if (k < 2) continue;
        draw.front.first_vertex = 0;
        draw.front.primitive_count = 2 * k - 2;
        device.draw(&draw.front);
        draw.back.first_vertex = 2 * k - 2;
        draw.back.primitive_count = 2 * k - 2;
        device.draw(&draw.back);
    }
}

}  // namespace qrn
