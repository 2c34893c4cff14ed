#include "engine/scene/sprite.h"

#include <cmath>
#include <cstring>

#include "engine/render/index_producer.h"
#include "engine/render/render_device.h"
#include "engine/scene/engine_context.h"

namespace qrn {

namespace {

struct SquareVertex {
    float x, y, z;
    std::uint32_t colour;
    float u, v;
};
static_assert(sizeof(SquareVertex) == 24);

RenderMethod* find_method(const char* name)
{
    EngineContext* context = EngineContext::instance();
    return context ? context->render_methods().find_method(name) : nullptr;
}

// A colour channel as a byte: times 255, truncated, low 8 bits; values no
// integer holds count as 0.
std::uint32_t truncated_channel_byte(float value)
{
    const float scaled = value * 255.0f;
    if (!(std::fabs(scaled) < 2147483648.0f)) return 0;
    return static_cast<std::uint32_t>(static_cast<std::int32_t>(scaled)) & 0xFF;
}

}  // namespace

void Sprite::SquareProducer::vertex_format(VertexFormat& format, std::uint32_t& count) const
{
    format = {{CT_FLOAT3, VC_POSITION}, {CT_COLOR, VC_COLOR0}, {CT_FLOAT2, VC_TEXCOORD0}};
    count = 4;
}

std::uint32_t Sprite::SquareProducer::packed_colour() const noexcept
{
    return truncated_channel_byte(colour[3]) << 24 | truncated_channel_byte(colour[0]) << 16 |
           truncated_channel_byte(colour[1]) << 8 | truncated_channel_byte(colour[2]);
}

void Sprite::SquareProducer::fill(void* destination, std::uint32_t first, std::uint32_t count)
{
    const std::uint32_t c = packed_colour();
    const SquareVertex square[4] = {
        {-1, -1, 0, c, 0, 1},
        {1, -1, 0, c, 1, 1},
        {-1, 1, 0, c, 0, 0},
        {1, 1, 0, c, 1, 0},
    };
    if (first >= 4) return;
    const std::uint32_t n = count < 4 - first ? count : 4 - first;
    std::memcpy(destination, square + first, n * sizeof(SquareVertex));
}

std::uint32_t Sprite::ShaderParameters::source_blend() const
{
    return sprite_.blend_mode == 2 || sprite_.blend_mode == 3 ? 4 : 1;
}

std::uint32_t Sprite::ShaderParameters::destination_blend() const
{
    switch (sprite_.blend_mode) {
        case 0:
            return 0;
        case 2:
            return 1;
        default:
            return 5;
    }
}

Sprite::Sprite()
{
    batch_.layer = kSpriteLayer;
    batch_.primitive_type = IndexProducer::TRIANGLE_STRIP;
    batch_.method = find_method("Gouraud");
    batch_.parameters = &parameters_;
    batch_.streams.assign(1, &square_);
    batch_.primitive_count = 2;
}

Sprite::~Sprite() = default;

void Sprite::render(RenderDevice& device)
{
    if (!is_visible()) return;
    const float sin = rotation_[0], cos = rotation_[1];
    Matrix& m = matrix_;
    m = Matrix();
    m.m[0][0] = cos * size_x;
    m.m[0][1] = -sin * size_x * aspect;
    m.m[1][0] = sin * size_y;
    m.m[1][1] = cos * aspect * size_y;
    m.m[3][0] = position_x - pivot_x * m.m[0][0] - pivot_y * m.m[1][0];
    m.m[3][1] = position_y * aspect - pivot_x * m.m[0][1] - pivot_y * m.m[1][1];
    device.draw(&batch_);
}

void Sprite::set_rotation(float angle) noexcept
{
    const float s = std::sin(angle), c = std::cos(angle);
    rotation_ = {s, c, c, -s};
}

void Sprite::set_texture(Texture* texture)
{
    texture_ = texture;
    batch_.method = find_method(texture ? "Sprite" : "Gouraud");
}

void Sprite::set_color(float red, float green, float blue, float alpha) noexcept
{
    square_.colour = {red, green, blue, alpha};
}

}  // namespace qrn
