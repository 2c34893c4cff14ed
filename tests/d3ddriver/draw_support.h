#pragma once

// Vertex and index sources, parameter sources and images for draw-path tests.

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/image/image_producer.h"
#include "engine/image/pixel_conversion.h"
#include "engine/image/pixel_format.h"
#include "engine/math/matrix.h"
#include "engine/render/geometry_producer.h"
#include "engine/render/index_producer.h"
#include "engine/render/light.h"
#include "engine/render/render_item.h"
#include "engine/render/render_method.h"
#include "engine/render/shader_parameter_source.h"

namespace qrn::testing {

// Vertices of a given layout. Without data, byte b of vertex v reads
// (v * vertex size + b) mod 251, so a copy of the wrong vertex shows.
class TestGeometry final : public GeometryProducer {
public:
    TestGeometry(VertexFormat format, std::uint32_t count, Volatility volatility = Volatility::STATIC)
        : format_(std::move(format)), count_(count), volatility_(volatility)
    {
    }

    std::uint32_t class_id() const override { return 0x7E570001; }
    Volatility volatility() const override { return volatility_; }
    void vertex_format(VertexFormat& format, std::uint32_t& count) const override
    {
        format = format_;
        count = count_;
    }
    void fill(void* destination, std::uint32_t first, std::uint32_t count) override
    {
        ++fills;
        const std::uint32_t size = vertex_size(format_);
        auto* out = static_cast<std::uint8_t*>(destination);
        for (std::uint32_t v = 0; v < count; ++v) {
            for (std::uint32_t b = 0; b < size; ++b) {
                const std::size_t at = std::size_t(first + v) * size + b;
                out[std::size_t(v) * size + b] = data.empty() ? std::uint8_t(at % 251) : data.at(at);
            }
        }
    }

    // The byte the producer writes at byte b of vertex v.
    std::uint8_t byte(std::uint32_t v, std::uint32_t b) const
    {
        const std::size_t at = std::size_t(v) * vertex_size(format_) + b;
        return data.empty() ? std::uint8_t(at % 251) : data.at(at);
    }

    void set(VertexFormat format, std::uint32_t count)
    {
        format_ = std::move(format);
        count_ = count;
    }

    // Raw vertices in the producer's layout; empty: the pattern above.
    std::vector<std::uint8_t> data;
    int fills = 0;

private:
    VertexFormat format_;
    std::uint32_t count_;
    Volatility volatility_;
};

// Vertices from plain structs of the layout's size.
template <class Vertex>
void set_vertices(TestGeometry& geometry, const std::vector<Vertex>& vertices)
{
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(vertices.data());
    geometry.data.assign(bytes, bytes + vertices.size() * sizeof(Vertex));
}

class TestIndices final : public IndexProducer {
public:
    explicit TestIndices(std::vector<std::uint16_t> indices, std::uint32_t type = TRIANGLE_LIST,
                         Volatility volatility = Volatility::STATIC)
        : indices(std::move(indices)), type_(type), volatility_(volatility)
    {
    }

    std::uint32_t class_id() const override { return 0x7E570002; }
    Volatility volatility() const override { return volatility_; }
    void index_format(std::uint32_t& primitive_type, std::uint32_t& count) const override
    {
        primitive_type = type_;
        count = std::uint32_t(indices.size());
    }
    void fill(std::uint16_t* destination, std::uint32_t first, std::uint32_t count) override
    {
        ++fills;
        for (std::uint32_t i = 0; i < count; ++i) destination[i] = indices.at(first + i);
    }

    std::vector<std::uint16_t> indices;
    int fills = 0;

private:
    std::uint32_t type_;
    Volatility volatility_;
};

// A parameter source whose parts are all itself; each part can be withheld.
class TestSource final : public ShaderParameterSource,
                         public RasterizerSP,
                         public TransformSP,
                         public LightSP,
                         public ExponentialFogSP,
                         public BumpEnvironmentSP {
public:
    bool has_rasterizer = true;
    bool has_transform = true;
    bool has_light = false;
    bool has_fog = false;
    bool has_bump = false;

    std::uint32_t cull = 1, fill = 2, depth = 2, source = 1, destination = 0;
    std::array<std::uint32_t, 8> wrap{};
    Matrix world_matrix, view_matrix, projection_matrix;
    LightSet light_set;
    std::array<float, 4> colour_one{1, 1, 1, 1};
    float opacity_value = 1.0f;
    std::uint32_t ambient_colour = 0;
    std::uint32_t fog_colour = 0;
    float fog_density = 0.0f;
    std::array<float, 4> bump{1, 0, 0, 1};
    Texture* diffuse = nullptr;
    Texture* second = nullptr;
    Texture* self_illumination = nullptr;
    Texture* bump_texture = nullptr;
    Texture* distortion = nullptr;
    Texture* environment = nullptr;

    RasterizerSP* rasterizer() override { return has_rasterizer ? this : nullptr; }
    TransformSP* transform() override { return has_transform ? this : nullptr; }
    LightSP* light() override { return has_light ? this : nullptr; }
    ExponentialFogSP* exponential_fog() override { return has_fog ? this : nullptr; }
    BumpEnvironmentSP* bump_environment() override { return has_bump ? this : nullptr; }
    Texture* diffuse_map() override { return diffuse; }
    Texture* second_map() override { return second; }
    Texture* self_illumination_map() override { return self_illumination; }
    Texture* bump_map() override { return bump_texture; }
    Texture* distortion_map() override { return distortion; }
    Texture* environment_map() override { return environment; }

    std::uint32_t cull_mode() const override { return cull; }
    std::uint32_t fill_mode() const override { return fill; }
    std::uint32_t depth_mode() const override { return depth; }
    std::uint32_t source_blend() const override { return source; }
    std::uint32_t destination_blend() const override { return destination; }
    std::uint32_t texcoord_wrap(std::uint32_t index) const override { return wrap.at(index); }

    const Matrix* world() const override { return &world_matrix; }
    const Matrix* view() const override { return &view_matrix; }
    const Matrix* projection() const override { return &projection_matrix; }

    const LightSet* lights() const override { return &light_set; }
    const float* first_colour() const override { return colour_one.data(); }
    const float* second_colour() const override { return colour_one.data(); }
    float opacity() const override { return opacity_value; }
    float second_value() const override { return 0.0f; }
    std::uint32_t ambient() const override { return ambient_colour; }

    std::uint32_t colour() const override { return fog_colour; }
    float density() const override { return fog_density; }

    const float* matrix() const override { return bump.data(); }
};

// An image held in memory: levels of one pixel format, largest first.
class MemoryImage final : public ImageProducer {
public:
    MemoryImage(std::uint32_t format, std::uint32_t width, std::uint32_t height,
                std::vector<std::vector<std::uint8_t>> levels)
        : descriptor_{format, width, height}, levels_(std::move(levels))
    {
    }

    // One level of width x height A8R8G8B8 pixels, all `argb`.
    static MemoryImage solid(std::uint32_t width, std::uint32_t height, std::uint32_t argb)
    {
        return MemoryImage(PF_A8R8G8B8, width, height, {pixels(std::vector<std::uint32_t>(width * height, argb))});
    }
    static std::vector<std::uint8_t> pixels(const std::vector<std::uint32_t>& argb)
    {
        std::vector<std::uint8_t> bytes(argb.size() * 4);
        std::memcpy(bytes.data(), argb.data(), bytes.size());
        return bytes;
    }

    void open() override { ++opens; }
    void close() override { ++closes; }
    bool query_flag() override { return false; }
    ImageDescriptor descriptor() override { return descriptor_; }
    int level_count() override { return int(levels_.size()); }
    // Converts the stored level of the wanted size (the first level when none has it).
    void read(void* destination, const ImageDescriptor& wanted) override
    {
        ++reads;
        std::size_t level = 0;
        std::uint32_t w = descriptor_.width, h = descriptor_.height;
        while (level + 1 < levels_.size() && (w != wanted.width || h != wanted.height)) {
            ++level;
            w = std::max(w / 2, 1u);
            h = std::max(h / 2, 1u);
        }
        if (w != wanted.width || h != wanted.height) {
            std::memset(destination, 0, level_size(wanted.format, wanted.width, wanted.height));
            return;
        }
        convert_pixels(levels_[level].data(), destination, {descriptor_.format, w, h}, wanted, w, h);
    }

    int opens = 0;
    int closes = 0;
    int reads = 0;

private:
    ImageDescriptor descriptor_;
    std::vector<std::vector<std::uint8_t>> levels_;
};

// A render-method alternative of a program and a pixel shader.
inline RenderMethod method(std::vector<std::int32_t> program, std::int32_t pixel_shader, RenderMethod* next = nullptr)
{
    RenderMethod m;
    m.program = std::move(program);
    m.pixel_shader = pixel_shader;
    m.next = next;
    return m;
}

// Fixed-function instructions.
inline constexpr std::int32_t kFFTransform = 23;
inline constexpr std::int32_t kFFLight = 24;
inline constexpr std::int32_t kFFEmissive = 25;
inline constexpr std::int32_t kFFReflection = 26;

}  // namespace qrn::testing
