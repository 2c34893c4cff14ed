#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "engine/math/matrix.h"
#include "engine/render/geometry_producer.h"
#include "engine/render/index_producer.h"
#include "engine/render/render_item.h"
#include "engine/render/renderable.h"
#include "engine/render/shader_parameter_source.h"

namespace qrn {

class Font;

// A string drawn in a bitmap font as one batch of textured rectangles, through
// the render method "Text" (looked up in the engine context's registry when
// the text is made; null when it is not defined or no context exists).
//
// Layout, in line units: a glyph is as wide as its cell's aspect (cell width
// over cell height); each line is one unit high; byte 10 starts a new line.
// The lines sit in a box of the widest line's width W and the line count L,
// scaled into the unit square: x from 0 to 1, y from 0 down to -1, shifted by
// -anchor in x and +anchor in y; `alignment` places each line in the width.
// The box then goes to the screen (x -1 left to 1 right, y -1/aspect top to
// 1/aspect bottom): scaled by `size` (the whole box when `fit`, else one line
// unit, W x L of them), rotated by `rotation` (radians) about the axis out of
// the screen, moved to `position` and stretched in y by `aspect`.
//
// The fields are set directly by the text's users. The font is not owned and
// must outlive the text; a render's draw may wait in the device's render list
// until end_scene, so the text must stay unchanged and alive until then.
class Text : public Renderable {
public:
    // Vertices of one glyph rectangle: position (x, y, 0), ARGB colour,
    // texture coordinates; 24 bytes.
    class Geometry final : public GeometryProducer {
    public:
        static constexpr std::uint32_t type_id = 0x28C62C02;

        explicit Geometry(Text& text) : text_(text) {}
        std::uint32_t class_id() const override { return type_id; }
        Volatility volatility() const override { return Volatility::STREAMED; }
        // Channels (float3 position, colour, float2 texture coordinates 0);
        // four vertices per glyph drawn.
        void vertex_format(VertexFormat& format, std::uint32_t& count) const override;
        // Lays the text out again; vertices the text no longer has are zero.
        void fill(void* destination, std::uint32_t first, std::uint32_t count) override;

    private:
        Text& text_;
    };

    // Two triangles per glyph drawn.
    class Indices final : public IndexProducer {
    public:
        static constexpr std::uint32_t type_id = 0x314956BB;

        explicit Indices(Text& text) : text_(text) {}
        std::uint32_t class_id() const override { return type_id; }
        Volatility volatility() const override { return Volatility::STREAMED; }
        void index_format(std::uint32_t& primitive_type, std::uint32_t& count) const override;
        void fill(std::uint16_t* destination, std::uint32_t first, std::uint32_t count) override;

    private:
        Text& text_;
    };

    // Alpha-blended, unculled, without depth test; the text's matrix as the
    // view transform; the font's texture as the diffuse map.
    class ShaderParameters final : public ShaderParameterSource, public RasterizerSP, public TransformSP {
    public:
        explicit ShaderParameters(Text& text) : text_(text) {}

        RasterizerSP* rasterizer() override { return this; }
        TransformSP* transform() override { return this; }
        Texture* diffuse_map() override;

        std::uint32_t cull_mode() const override { return 0; }
        std::uint32_t fill_mode() const override { return 2; }
        std::uint32_t depth_mode() const override { return 0; }
        std::uint32_t source_blend() const override { return 4; }
        std::uint32_t destination_blend() const override { return 5; }
        std::uint32_t texcoord_wrap(std::uint32_t) const override { return 0; }

        const Matrix* world() const override;
        const Matrix* view() const override { return &matrix; }
        const Matrix* projection() const override;

        // Set by render.
        Matrix matrix;

    private:
        Text& text_;
    };

    // The most glyphs one text draws: what 16-bit indices can address.
    static constexpr std::uint32_t kMaxGlyphs = 65536 / 4;

    explicit Text(Font* font);
    ~Text() override;

    Text(const Text&) = delete;
    Text& operator=(const Text&) = delete;

    // Lays the text out and hands its one draw to device.draw_indexed; a text
    // without any glyph to show draws nothing, and so does a text without a
    // font (a font the cache could not find).
    void render(RenderDevice& device) override;

    // Width and height of the text's box: W x size[0] and L x size[1]; (0, 0) without a font.
    std::array<float, 2> extent() const;

    // The characters with a glyph that the last render counted (at most kMaxGlyphs).
    std::uint32_t visible_count() const { return visible_count_; }
    // The draw that render hands to the device.
    RenderItem& item() { return item_; }

    Font* font;
    std::string text;
    std::array<float, 2> position{-1.0f, -1.0f};
    std::array<float, 2> size{0.0f, 0.0f};
    std::array<float, 2> anchor{0.0f, 0.0f};
    float alignment = 0.0f;
    float rotation = 0.0f;
    float aspect = 4.0f / 3.0f;
    std::array<float, 4> colour{1.0f, 1.0f, 1.0f, 1.0f};
    bool fit = true;

private:
    // W, L and the glyphs to draw.
    struct Measure {
        float width = 0.0f;
        std::uint32_t lines = 1;
        std::uint32_t glyphs = 0;
    };
    Measure measure() const;

    std::uint32_t visible_count_ = 0;
    Geometry geometry_;
    Indices indices_;
    ShaderParameters parameters_;
    RenderItem item_;
};

}  // namespace qrn
