#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "engine/math/vector3.h"
#include "engine/render/geometry_producer.h"
#include "engine/render/shader_parameter_source.h"
#include "engine/scene/render_batch.h"
#include "engine/scene/renderable_object3d.h"

namespace qrn {

// What the ribbons of trails answer: unculled (or culled clockwise), solid,
// depth-tested without writing, added by their alpha; world positions seen
// through the current camera; the environment's exponential fog while its
// switch is on.
class TrailShaderParameters final : public ShaderParameterSource,
                                    public RasterizerSP,
                                    public TransformSP,
                                    public ExponentialFogSP {
public:
    // texture: the owner's texture slot (not owned; null for none).
    TrailShaderParameters(Texture* const* texture, std::uint32_t cull) : texture_(texture), cull_(cull) {}

    RasterizerSP* rasterizer() override { return this; }
    TransformSP* transform() override { return this; }
    ExponentialFogSP* exponential_fog() override;
    Texture* diffuse_map() override { return texture_ ? *texture_ : nullptr; }

    std::uint32_t cull_mode() const override { return cull_; }
    std::uint32_t fill_mode() const override { return 2; }
    std::uint32_t depth_mode() const override { return 1; }
    std::uint32_t source_blend() const override { return 4; }
    std::uint32_t destination_blend() const override { return 1; }
    std::uint32_t texcoord_wrap(std::uint32_t) const override { return 0; }

    const Matrix* world() const override;
    const Matrix* view() const override;
    const Matrix* projection() const override;

    std::uint32_t colour() const override;
    float density() const override;

private:
    Texture* const* texture_;
    std::uint32_t cull_;
};

// A fading ribbon along the path of a moving thing: every position handed to
// set_position becomes a point; points older than the lifetime are dropped
// when the trail is rendered; the ribbon faces the current camera and fades
// out with age. Times are the node's local time (its time ramp). Made at run
// time only: class id and record are the scene node's.
class MotionTrail : public RenderableObject3D {
public:
    static constexpr std::uint32_t kTrailTypeId = 0x9911EF5D;

    struct Point {
        Vector3 position;
        // This position less the previous point's, plus the next point's less this one.
        Vector3 tangent;
        float time = 0;
        // To the previous point; 0 for the first.
        float distance = 0;
        float width = 0;
        std::uint32_t colour = 0;
    };

    // The ribbon: two vertices per point (position and packed colour, 16 bytes
    // each), oldest point first, rebuilt at every draw.
    class Geometry final : public GeometryProducer {
    public:
        explicit Geometry(const MotionTrail& trail) : trail_(trail) {}

        std::uint32_t class_id() const override { return kTrailTypeId; }
        Volatility volatility() const override { return Volatility::STREAMED; }
        void vertex_format(VertexFormat& format, std::uint32_t& count) const override;
        // Writes the whole strip from the start of destination whatever first is.
        void fill(void* destination, std::uint32_t first, std::uint32_t count) override;

    private:
        const MotionTrail& trail_;
    };

    // Width 32.5, lifetime 2 s, colour 0xFFFFB000, no texture, method "Gouraud"
    // (null without an engine context).
    MotionTrail();
    MotionTrail(const MotionTrail&) = delete;
    MotionTrail& operator=(const MotionTrail&) = delete;
    ~MotionTrail() override;

    bool is_a(std::uint32_t id) const override { return id == kTrailTypeId || RenderableObject3D::is_a(id); }

    // Adds a point at position (the node itself does not move); a position
    // equal to the last point's replaces that point. Allocates only when the
    // trail holds more points than ever before.
    void set_position(const Vector3& position) override;
    // Drops every point, keeping the storage for the next ones.
    void clear() noexcept { points_.clear(); }
    // Makes room for count points at once, so that a trail that never holds
    // more allocates nothing while it grows.
    void reserve(std::size_t count) { points_.reserve(count); }
    // Drops every point and gives the trail the look of a new one (width,
    // lifetime, colour, no texture), so a trail can be used again.
    void reset() noexcept;

    // Drops expired points, then queues the strip once in layer 2 when at
    // least two points are left (whatever the visible flag).
    void render(RenderDevice& device) override;

    // The live points, oldest first; valid until the next set_position,
    // render or clear.
    std::span<const Point> points() const noexcept { return points_; }
    const RenderBatch& batch() const noexcept { return batch_; }
    Geometry& geometry() noexcept { return geometry_; }
    TrailShaderParameters& shader_parameters() noexcept { return parameters_; }
    // The node's time ramp's time.
    float local_time() const;

    static constexpr float kDefaultWidth = 32.5f;
    static constexpr float kDefaultLifetime = 2.0f;
    static constexpr std::uint32_t kDefaultColour = 0xFFFFB000;

    float width = kDefaultWidth;
    float lifetime = kDefaultLifetime;
    std::uint32_t colour = kDefaultColour;
    // Not owned; null draws vertex colours only.
    Texture* texture = nullptr;

private:
    // Contiguous and never shrunk: once the trail has been as long as it gets,
    // adding and expiring points reuses the same memory every frame.
    std::vector<Point> points_;
    Geometry geometry_{*this};
    TrailShaderParameters parameters_{&texture, 0};
    RenderBatch batch_;
};

// A packed ARGB colour with the channels of mask (0xFF000000: the alpha only)
// scaled by fade, truncated; fade is kept to 0..1, so a point from ahead of the
// local time shows at full strength.
std::uint32_t fade_colour(std::uint32_t colour, float fade, std::uint32_t mask) noexcept;

}  // namespace qrn
