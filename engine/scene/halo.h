#pragma once

#include <cstdint>

#include "engine/math/matrix.h"
#include "engine/render/geometry_producer.h"
#include "engine/render/shader_parameter_source.h"
#include "engine/scene/render_batch.h"
#include "engine/scene/renderable_object3d.h"

namespace qrn {

class Texture;

// A textured square that always faces the current camera, centred on the
// node's world position with half edge `size`: glows and flares. Every halo
// draws the engine context's one shared square; a halo only builds its draw
// matrix and queues one non-indexed batch through the render method "Halo"
// (looked up when the halo is made; null when the registry has none).
//
// Record (after the scene-node part): texture object id, then the spare
// number and the size (two floats).
class Halo : public RenderableObject3D {
public:
    static constexpr std::uint32_t type_id = 0x145350D0;

    // The shared unit square in the x-y plane, four vertices of position and
    // texture coordinates (20 bytes each) as a triangle strip. It answers the
    // halo's class id but is never stored.
    class SquareProducer final : public GeometryProducer {
    public:
        static constexpr std::uint32_t kVertexCount = 4;

        bool is_a(std::uint32_t id) const override { return id == Halo::type_id || PersistentObject::is_a(id); }
        std::uint32_t class_id() const override { return Halo::type_id; }
        void vertex_format(VertexFormat& format, std::uint32_t& count) const override;
        // Vertices past the fourth are written as zeros.
        void fill(void* destination, std::uint32_t first, std::uint32_t count) override;
    };

    // Unculled, solid, depth-tested without writing, blended with the halo's
    // factors; the draw matrix as world, the current camera's view and
    // projection; the halo's texture as the diffuse map.
    class ShaderParameters final : public ShaderParameterSource, public RasterizerSP, public TransformSP {
    public:
        explicit ShaderParameters(const Halo& halo) : halo_(halo) {}

        RasterizerSP* rasterizer() override { return this; }
        TransformSP* transform() override { return this; }
        Texture* diffuse_map() override { return halo_.texture; }

        std::uint32_t cull_mode() const override { return 0; }
        std::uint32_t fill_mode() const override { return 2; }
        std::uint32_t depth_mode() const override { return 1; }
        std::uint32_t source_blend() const override { return halo_.source_blend; }
        std::uint32_t destination_blend() const override { return halo_.destination_blend; }
        std::uint32_t texcoord_wrap(std::uint32_t) const override { return 0; }

        const Matrix* world() const override { return &halo_.draw_matrix_; }
        // The rendering environment's camera; throws AssertionException while no environment exists.
        const Matrix* view() const override;
        const Matrix* projection() const override;

    private:
        const Halo& halo_;
    };

    // Throws AssertionException when no engine context exists (the shared square lives there).
    Halo();
    Halo(const Halo&) = delete;
    Halo& operator=(const Halo&) = delete;

    bool is_a(std::uint32_t id) const override { return id == type_id || RenderableObject3D::is_a(id); }
    std::uint32_t class_id() const override { return type_id; }
    void load(Archive& archive, ReferenceMap& references) override;
    void save(Archive& archive, ReferenceMap& references) const override;

    // Whatever the visible flag: unless the size is 0 or the sphere of radius
    // size around the world position lies outside the current camera's frustum
    // (or there is no camera), builds the draw matrix (the camera's axes scaled
    // by size, then the position), sets the depth key and queues the batch with
    // device.draw. The halo must stay alive and unchanged until the frame ends.
    // Throws AssertionException while no rendering environment exists.
    void render(RenderDevice& device) override;

    const Matrix& draw_matrix() const noexcept { return draw_matrix_; }
    RenderBatch& batch() noexcept { return batch_; }

    // Not owned; null draws untextured.
    Texture* texture = nullptr;
    // Kept and stored with the halo; the engine does not read it.
    float spare = 0.0f;
    // Half edge length in world units, and the culling radius.
    float size = 0.0f;
    // Blend-factor codes (RasterizerSP); one and one add the halo to the scene.
    std::uint32_t source_blend = 1;
    std::uint32_t destination_blend = 1;

private:
    ShaderParameters parameters_{*this};
    Matrix draw_matrix_;
    RenderBatch batch_;
};

}  // namespace qrn
