#include "engine/text/text.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "engine/render/render_device.h"
#include "engine/render/render_method_registry.h"
#include "engine/scene/engine_context.h"
#include "engine/text/font.h"

namespace qrn {

namespace {

struct TextVertex {
    float x, y, z;
    std::uint32_t colour;
    float u, v;
};
static_assert(sizeof(TextVertex) == 24);

// A glyph's width in line units (its cell's aspect); false when the character
// has no glyph to show (a cell of no height).
bool glyph_width(const GlyphRect& glyph, float& width)
{
    const float height = glyph.bottom - glyph.top;
    if (!(height > 0.0001f)) return false;
    width = (glyph.right - glyph.left) / height;
    return true;
}

std::uint32_t pack_colour(const std::array<float, 4>& colour)
{
    auto byte = [](float c) { return std::uint32_t(std::clamp(c, 0.0f, 1.0f) * 255.0f); };
    return byte(colour[3]) << 24 | byte(colour[0]) << 16 | byte(colour[1]) << 8 | byte(colour[2]);
}

// Where one glyph goes in the text's unit square.
struct Placement {
    float left, top, right, bottom;
};

// Calls emit(placement, glyph) for each of the first `limit` characters with a
// glyph, in text order, until emit answers false. `width` and `lines` are the
// text's W and L.
template <class Emit>
void lay_out(std::string_view text, Font& font, float width, std::uint32_t lines, float alignment,
             const std::array<float, 2>& anchor, std::uint32_t limit, Emit&& emit)
{
    const float to_unit_x = width > 0.0f ? 1.0f / width : 0.0f;
    const float to_unit_y = 1.0f / float(lines);
    std::uint32_t placed = 0;
    std::uint32_t line = 0;
    for (std::size_t begin = 0; begin <= text.size(); ++line) {
        const std::size_t end = std::min(text.find('\n', begin), text.size());
        const std::string_view characters = text.substr(begin, end - begin);
        begin = end + 1;

        float line_width = 0.0f, g = 0.0f;
        for (const char c : characters) {
            if (glyph_width(font.glyph(std::uint8_t(c)), g)) line_width += g;
        }
        float x = (width - line_width) * alignment;
        const float top = anchor[1] - float(line) * to_unit_y;
        const float bottom = anchor[1] - float(line + 1) * to_unit_y;
        for (const char c : characters) {
            const GlyphRect glyph = font.glyph(std::uint8_t(c));
            if (!glyph_width(glyph, g)) continue;
            if (placed++ == limit) return;
            const Placement placement{x * to_unit_x - anchor[0], top, (x + g) * to_unit_x - anchor[0], bottom};
            if (!emit(placement, glyph)) return;
            x += g;
        }
    }
}

RenderMethod* text_method()
{
    EngineContext* context = EngineContext::instance();
    return context ? context->render_methods().find_method("Text") : nullptr;
}

}  // namespace

Text::Text(Font* font) : font(font), geometry_(*this), indices_(*this), parameters_(*this)
{
    item_.layer = 3;
    item_.primitive_type = IndexProducer::TRIANGLE_LIST;
    item_.method = text_method();
    item_.parameters = &parameters_;
    item_.streams = {&geometry_};
    item_.indices = &indices_;
}

Text::~Text() = default;

Text::Measure Text::measure() const
{
    Measure measure;
    float line_width = 0.0f, g = 0.0f;
    for (const char c : text) {
        if (c == '\n') {
            measure.width = std::max(measure.width, line_width);
            line_width = 0.0f;
            ++measure.lines;
        } else if (glyph_width(font->glyph(std::uint8_t(c)), g)) {
            line_width += g;
            ++measure.glyphs;
        }
    }
    measure.width = std::max(measure.width, line_width);
    return measure;
}

std::array<float, 2> Text::extent() const
{
    if (!font) return {0.0f, 0.0f};
    const Measure measure = this->measure();
    return {measure.width * size[0], float(measure.lines) * size[1]};
}

void Text::render(RenderDevice& device)
{
    if (!font) {
        visible_count_ = 0;
        item_.primitive_count = 0;
        item_.vertex_count = 0;
        return;
    }
    const Measure measure = this->measure();
    visible_count_ = std::min(measure.glyphs, kMaxGlyphs);

    const float sx = fit ? size[0] : measure.width * size[0];
    const float sy = fit ? size[1] : float(measure.lines) * size[1];
    const Matrix scale(sx, 0, 0, 0, 0, sy, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
    Matrix rotate;
    rotate.set_rotation(0.0f, 0.0f, rotation);
    Matrix move;
    move.set_translation({position[0], -position[1], 0.0f});
    const Matrix stretch(1, 0, 0, 0, 0, aspect, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
    parameters_.matrix = scale * rotate * move * stretch;

    item_.primitive_count = visible_count_ * 2;
    item_.vertex_count = visible_count_ * 4;
    if (visible_count_ == 0) return;
    device.draw_indexed(&item_);
}

void Text::Geometry::vertex_format(VertexFormat& format, std::uint32_t& count) const
{
    format = {{CT_FLOAT3, VC_POSITION}, {CT_COLOR, VC_COLOR0}, {CT_FLOAT2, VC_TEXCOORD0}};
    count = text_.visible_count_ * 4;
}

void Text::Geometry::fill(void* destination, std::uint32_t first, std::uint32_t count)
{
    auto* out = static_cast<TextVertex*>(destination);
    std::uint32_t written = 0;
    if (text_.font && count > 0) {
        const Measure measure = text_.measure();
        const std::uint32_t colour = pack_colour(text_.colour);
        const std::uint32_t end = first + count;
        std::uint32_t index = 0;
        lay_out(text_.text, *text_.font, measure.width, measure.lines, text_.alignment, text_.anchor, kMaxGlyphs,
                [&](const Placement& p, const GlyphRect& g) {
                    const TextVertex corners[4] = {{p.right, p.top, 0.0f, colour, g.right, g.top},
                                                   {p.left, p.top, 0.0f, colour, g.left, g.top},
                                                   {p.left, p.bottom, 0.0f, colour, g.left, g.bottom},
                                                   {p.right, p.bottom, 0.0f, colour, g.right, g.bottom}};
                    for (const TextVertex& corner : corners) {
                        if (index >= first && index < end) out[written++] = corner;
                        ++index;
                    }
                    return index < end;
                });
    }
    // A text changed since its render has fewer vertices than asked for.
    if (written < count) std::memset(out + written, 0, std::size_t{count - written} * sizeof(TextVertex));
}

void Text::Indices::index_format(std::uint32_t& primitive_type, std::uint32_t& count) const
{
    primitive_type = TRIANGLE_LIST;
    count = text_.visible_count_ * 6;
}

void Text::Indices::fill(std::uint16_t* destination, std::uint32_t first, std::uint32_t count)
{
    static constexpr std::uint16_t kCorners[6] = {0, 1, 2, 2, 3, 0};
    for (std::uint32_t i = first; i < first + count; ++i) {
        *destination++ = std::uint16_t((i / 6) * 4 + kCorners[i % 6]);
    }
}

Texture* Text::ShaderParameters::diffuse_map() { return text_.font ? text_.font->texture() : nullptr; }

const Matrix* Text::ShaderParameters::world() const { return &Matrix::identity(); }

const Matrix* Text::ShaderParameters::projection() const { return &Matrix::identity(); }

}  // namespace qrn
