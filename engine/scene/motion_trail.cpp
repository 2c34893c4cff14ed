#include "engine/scene/motion_trail.h"

#include <algorithm>

#include "engine/math/fast_sqrt.h"
#include "engine/render/index_producer.h"
#include "engine/render/render_device.h"
#include "engine/render/standard_parameters.h"
#include "engine/scene/camera.h"
#include "engine/scene/engine_context.h"
#include "engine/scene/rendering_environment.h"

namespace qrn {

namespace {

struct TrailVertex {
    Vector3 position;
    std::uint32_t colour;
};
static_assert(sizeof(TrailVertex) == 16);

}  // namespace

std::uint32_t fade_colour(std::uint32_t colour, float fade, std::uint32_t mask) noexcept
{
    fade = std::clamp(fade, 0.0f, 1.0f);
    std::uint32_t result = colour & ~mask;
    for (int shift = 0; shift < 32; shift += 8) {
        if (((mask >> shift) & 0xFF) == 0) continue;
        const auto channel = static_cast<float>((colour >> shift) & 0xFF);
        result |= static_cast<std::uint32_t>(channel * fade) << shift;
    }
    return result;
}

// ---- Parameters -------------------------------------------------------------------

ExponentialFogSP* TrailShaderParameters::exponential_fog() { return fog_when_enabled<ExponentialFogSP>(this); }
const Matrix* TrailShaderParameters::world() const { return identity_transform(); }
const Matrix* TrailShaderParameters::view() const { return camera_view(); }
const Matrix* TrailShaderParameters::projection() const { return camera_projection(); }
std::uint32_t TrailShaderParameters::colour() const { return environment_fog_colour(); }
float TrailShaderParameters::density() const { return environment_fog_density(); }

// ---- Geometry ---------------------------------------------------------------------

void MotionTrail::Geometry::vertex_format(VertexFormat& format, std::uint32_t& count) const
{
    format = {{CT_FLOAT3, VC_POSITION}, {CT_COLOR, VC_COLOR0}};
    count = 2 * static_cast<std::uint32_t>(trail_.points_.size());
}

void MotionTrail::Geometry::fill(void* destination, std::uint32_t, std::uint32_t count)
{
    const Camera* camera = RenderingEnvironment::instance()->camera;
    const Vector3 eye = camera ? camera->object_to_world().translation() : Vector3();
    const float now = trail_.local_time();
    auto* out = static_cast<TrailVertex*>(destination);
    std::uint32_t written = 0;
    for (const Point& point : trail_.points_) {
        if (written + 2 > count) break;
        const std::uint32_t shade =
            fade_colour(point.colour, 1 - (now - point.time) / trail_.lifetime, 0xFF000000u);
        const Vector3 s = cross(point.tangent, point.position - eye);
        const Vector3 side = s * (point.width / estimate_sqrt(s.length_squared()));
        *out++ = {point.position + side, shade};
        *out++ = {point.position - side, shade};
        written += 2;
    }
}

// ---- Trail ------------------------------------------------------------------------

MotionTrail::MotionTrail()
{
    batch_.layer = kTrailLayer;
    batch_.primitive_type = IndexProducer::TRIANGLE_STRIP;
    EngineContext* context = EngineContext::instance();
    batch_.method = context ? context->render_methods().find_method("Gouraud") : nullptr;
    batch_.parameters = &parameters_;
    batch_.streams.assign(1, &geometry_);
}

MotionTrail::~MotionTrail() = default;

void MotionTrail::reset() noexcept
{
    points_.clear();
    width = kDefaultWidth;
    lifetime = kDefaultLifetime;
    colour = kDefaultColour;
    texture = nullptr;
}

float MotionTrail::local_time() const { return time_ramp()->time(); }

void MotionTrail::set_position(const Vector3& position)
{
    Point point{position, {}, local_time(), 0, width, colour};
    if (!points_.empty()) {
        Point& last = points_.back();
        const Vector3 step = position - last.position;
        point.tangent = step;
        point.distance = step.length();
        last.tangent += step;
        if (point.distance == 0) {
            // The same place again: the newer point replaces the last.
            last = point;
            return;
        }
    }
    points_.push_back(point);
}

void MotionTrail::render(RenderDevice& device)
{
    const float now = local_time();
    std::erase_if(points_, [&](const Point& point) { return now >= point.time + lifetime; });
    const auto n = static_cast<std::uint32_t>(points_.size());
    if (n < 2) return;
    batch_.first_vertex = 0;
    batch_.primitive_count = 2 * n - 2;
    device.draw(&batch_);
}

}  // namespace qrn
