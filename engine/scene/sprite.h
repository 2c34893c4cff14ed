#pragma once

#include <array>
#include <bit>
#include <cstdint>

#include "engine/math/matrix.h"
#include "engine/render/geometry_producer.h"
#include "engine/render/renderable.h"
#include "engine/render/shader_parameter_source.h"
#include "engine/scene/render_batch.h"

namespace qrn {

class RenderMethod;

// A coloured, optionally textured, rotatable rectangle drawn straight in
// screen space (layer 4) for interfaces and menus. Screen x runs from -1 at
// the left to 1 at the right edge; y is scaled by the aspect factor. Not a
// scene node and not stored in files: its owner writes the fields and renders
// it every frame. Unlit "Gouraud" without a texture, "Sprite" with one.
class Sprite : public Renderable {
public:
    // The unit square -1..1 with the sprite's colour: four vertices of
    // position, packed colour and texture coordinates (24 bytes each), as a
    // triangle strip.
    class SquareProducer final : public GeometryProducer {
    public:
        static constexpr std::uint32_t type_id = 0x4350223F;

        bool is_a(std::uint32_t id) const override { return id == type_id || GeometryProducer::is_a(id); }
        std::uint32_t class_id() const override { return type_id; }
        Volatility volatility() const override { return Volatility::STREAMED; }
        void vertex_format(VertexFormat& format, std::uint32_t& count) const override;
        // Writes vertices first .. first + count - 1 of the four.
        void fill(void* destination, std::uint32_t first, std::uint32_t count) override;

        // ARGB of the colour: each channel times 255, truncated, low 8 bits.
        std::uint32_t packed_colour() const noexcept;

        // Red, green, blue, alpha.
        std::array<float, 4> colour{1, 1, 1, 1};
    };

    class ShaderParameters final : public ShaderParameterSource, public RasterizerSP, public TransformSP {
    public:
        explicit ShaderParameters(const Sprite& sprite) : sprite_(sprite) {}

        RasterizerSP* rasterizer() override { return this; }
        TransformSP* transform() override { return this; }
        Texture* diffuse_map() override { return sprite_.texture_; }

        std::uint32_t cull_mode() const override { return 0; }
        std::uint32_t fill_mode() const override { return 2; }
        std::uint32_t depth_mode() const override { return 0; }
        // By blend mode: 0 opaque (1, 0), 1 premultiplied alpha (1, 5),
        // 2 additive by alpha (4, 1), 3 alpha blend (4, 5); others as 1.
        std::uint32_t source_blend() const override;
        std::uint32_t destination_blend() const override;
        std::uint32_t texcoord_wrap(std::uint32_t) const override { return 0; }

        // The world and projection are identities; the view is the sprite's matrix.
        const Matrix* world() const override { return &Matrix::identity(); }
        const Matrix* view() const override { return &sprite_.matrix_; }
        const Matrix* projection() const override { return &Matrix::identity(); }

    private:
        const Sprite& sprite_;
    };

    // White, untextured, centred, half extents 0.5, aspect 4/3, blend mode 1.
    Sprite();
    ~Sprite() override;
    Sprite(const Sprite&) = delete;
    Sprite& operator=(const Sprite&) = delete;

    // Rebuilds the matrix from the fields and queues the strip as a
    // non-indexed draw; an invisible sprite does nothing.
    void render(RenderDevice& device) override;

    // Turns the sprite by angle radians about its pivot.
    void set_rotation(float angle) noexcept;
    // Draws with texture (not owned) and the "Sprite" method, or without a
    // texture (null) and the "Gouraud" method, both of the engine context's
    // registry (none without a context).
    void set_texture(Texture* texture);
    void set_color(float red, float green, float blue, float alpha) noexcept;
    // The render layer the batch is queued in (kSpriteLayer for a new sprite).
    void set_layer(std::uint32_t layer) noexcept { batch_.layer = layer; }

    Texture* texture() const noexcept { return texture_; }
    const RenderBatch& batch() const noexcept { return batch_; }
    const Matrix& matrix() const noexcept { return matrix_; }
    SquareProducer& square() noexcept { return square_; }
    ShaderParameters& shader_parameters() noexcept { return parameters_; }

    float position_x = 0, position_y = 0;
    float size_x = 0.5f, size_y = 0.5f;
    float aspect = std::bit_cast<float>(0x3FAAAAABu);
    // The point of the square (in its own -1..1 coordinates) that sits at the
    // position and about which it turns.
    float pivot_x = 0, pivot_y = 0;
    std::uint32_t blend_mode = 1;

private:
    SquareProducer square_;
    ShaderParameters parameters_{*this};
    Matrix matrix_;
    RenderBatch batch_;
    // sin, cos, cos, -sin of the angle.
    std::array<float, 4> rotation_{0, 1, 1, 0};
    Texture* texture_ = nullptr;
};

}  // namespace qrn
