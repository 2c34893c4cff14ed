#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/render/geometry_producer.h"
#include "engine/render/index_producer.h"
#include "engine/render/shader_parameter_source.h"
#include "engine/scene/render_batch.h"
#include "engine/scene/renderable_object3d.h"

namespace qrn {

// One camera-facing square of a billboard group (40 bytes).
struct Billboard {
    // World-space centre.
    float x = 0, y = 0, z = 0;
    // Texture coordinates of the left and top edge, then of the right and bottom edge.
    float u0 = 0, v0 = 0;
    float u1 = 1, v1 = 1;
    // Half the edge length in world units.
    float size = 1;
    // Rotation in the screen plane, radians.
    float angle = 0;
    // Packed ARGB, written unchanged into the vertices.
    std::uint32_t colour = 0xFFFFFFFF;
};
static_assert(sizeof(Billboard) == 40);

// A list of camera-facing textured squares drawn as indexed triangle lists in
// layer 3 with the "Halo" method. Effects and particle systems own the list
// and rewrite it between frames. 16-bit indices reach 16,384 billboards, so a
// longer list draws in several batches, each with vertex and index sources of
// its own whose indices count from the batch's first vertex.
//
// The group has no class of its own in files; particle systems load and save
// its record after the scene-node part: texture id, blend mode (u32 each).
class BillboardGroup : public RenderableObject3D {
public:
    static constexpr std::uint32_t type_id = 0x02814227;
    // Billboards of one batch: four vertices each within the 16-bit index range.
    static constexpr std::uint32_t kBillboardsPerBatch = 16384;

    // The vertices of one batch's billboards: position, packed colour and
    // texture coordinates, 24 bytes each, four per billboard, facing the
    // current camera; rebuilt at every draw.
    class Geometry final : public GeometryProducer {
    public:
        static constexpr std::uint32_t type_id = 0x43FE5360;

        Geometry(const BillboardGroup& group, std::uint32_t first_billboard)
            : group_(group), first_billboard_(first_billboard)
        {
        }

        bool is_a(std::uint32_t id) const override { return id == type_id || GeometryProducer::is_a(id); }
        std::uint32_t class_id() const override { return type_id; }
        Volatility volatility() const override { return Volatility::STREAMED; }
        void vertex_format(VertexFormat& format, std::uint32_t& count) const override;
        // Writes nothing for fewer than four vertices; the camera's right and up
        // axes span the squares (none while there is no camera).
        void fill(void* destination, std::uint32_t first, std::uint32_t count) override;

    private:
        const BillboardGroup& group_;
        std::uint32_t first_billboard_;
    };

    // The indices of one batch's billboards: 4k, 4k+1, 4k+2, 4k+2, 4k+1, 4k+3
    // for its billboard k.
    class Indices final : public IndexProducer {
    public:
        static constexpr std::uint32_t type_id = 0x13C05E53;

        Indices(const BillboardGroup& group, std::uint32_t first_billboard)
            : group_(group), first_billboard_(first_billboard)
        {
        }

        bool is_a(std::uint32_t id) const override { return id == type_id || IndexProducer::is_a(id); }
        std::uint32_t class_id() const override { return type_id; }
        Volatility volatility() const override { return Volatility::STREAMED; }
        void index_format(std::uint32_t& primitive_type, std::uint32_t& count) const override;
        void fill(std::uint16_t* destination, std::uint32_t first, std::uint32_t count) override;

    private:
        const BillboardGroup& group_;
        std::uint32_t first_billboard_;
    };

    // Unlit, depth-tested without writing, blended by the group's factors;
    // positions are world coordinates seen through the current camera.
    class ShaderParameters final : public ShaderParameterSource, public RasterizerSP, public TransformSP {
    public:
        explicit ShaderParameters(const BillboardGroup& group) : group_(group) {}

        RasterizerSP* rasterizer() override { return this; }
        TransformSP* transform() override { return this; }
        Texture* diffuse_map() override { return group_.texture; }

        std::uint32_t cull_mode() const override { return 0; }
        std::uint32_t fill_mode() const override { return 2; }
        std::uint32_t depth_mode() const override { return 1; }
        std::uint32_t source_blend() const override { return group_.source_blend; }
        std::uint32_t destination_blend() const override { return group_.destination_blend; }
        std::uint32_t texcoord_wrap(std::uint32_t) const override { return 0; }

        const Matrix* world() const override;
        const Matrix* view() const override;
        const Matrix* projection() const override;

    private:
        const BillboardGroup& group_;
    };

    // An empty list, no texture, alpha blending; the "Halo" method of the
    // engine context's registry (none without a context).
    BillboardGroup();
    // Copies the node, the visible flag, the billboards, the texture and the
    // factors; the sources and batches are the copy's own.
    BillboardGroup(const BillboardGroup& other);
    BillboardGroup& operator=(const BillboardGroup&) = delete;
    ~BillboardGroup() override;

    bool is_a(std::uint32_t id) const override { return id == type_id || RenderableObject3D::is_a(id); }
    std::uint32_t class_id() const override { return type_id; }
    void load(Archive& archive, ReferenceMap& references) override;
    // Writes the blend mode whose row of set_blend_mode gives the factors.
    void save(Archive& archive, ReferenceMap& references) const override;

    // Queues one indexed batch per 16,384 billboards; nothing for an empty
    // list. Allocates only when the list outgrew the batches of earlier frames.
    void render(RenderDevice& device) override;

    // Factors (source, destination): 0 alpha blend (4, 5), 1 premultiplied
    // alpha (1, 5), 2 additive by alpha (4, 1), 3 additive (1, 1); any other
    // mode counts as 0.
    void set_blend_mode(std::uint32_t mode) noexcept;
    // The mode that save writes for the current factors.
    std::uint32_t blend_mode() const noexcept;

    // The first batch and its sources.
    const RenderBatch& batch() const noexcept { return parts_.front()->batch; }
    Geometry& geometry() noexcept { return parts_.front()->geometry; }
    Indices& indices() noexcept { return parts_.front()->indices; }
    ShaderParameters& shader_parameters() noexcept { return parameters_; }

    std::vector<Billboard> billboards;
    // Not owned; may be null (no diffuse map).
    Texture* texture = nullptr;
    std::uint32_t source_blend = 4;
    std::uint32_t destination_blend = 5;

private:
    // One batch of at most kBillboardsPerBatch billboards with its sources.
    struct Part {
        Part(BillboardGroup& group, std::uint32_t first_billboard);
        Geometry geometry;
        Indices indices;
        RenderBatch batch;
    };

    // The billboards the part from first_billboard draws.
    std::uint32_t billboards_from(std::uint32_t first_billboard) const noexcept;
    void add_part();

    ShaderParameters parameters_{*this};
    RenderMethod* method_ = nullptr;
    std::vector<std::unique_ptr<Part>> parts_;
};

}  // namespace qrn
