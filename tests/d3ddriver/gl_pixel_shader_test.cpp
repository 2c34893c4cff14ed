#include <gtest/gtest.h>

#include <array>
#include <ostream>

#include "engine/render/texture.h"
#include "gl_draw_fixture.h"

namespace qrn::testing {
namespace {

// A quad over the whole viewport, every vertex alike but its position: a
// normal towards the viewer, one colour and one coordinate triple, so that
// every pixel samples the same texels.
struct QuadVertex {
    float x, y, z;
    float nx, ny, nz;
    std::uint32_t colour;
    float u, v, w;
};

const VertexFormat kQuadFormat{
    {CT_FLOAT3, VC_POSITION}, {CT_FLOAT3, VC_NORMAL}, {CT_COLOR, VC_COLOR0}, {CT_FLOAT3, VC_TEXCOORD0}};

// Maps and colours of the probes.
constexpr D3DCOLOR kVertexColour = 0xFFC89664;  // 200, 150, 100
constexpr D3DCOLOR kDiffuse = 0xFF80FF40;       // 128, 255, 64
constexpr D3DCOLOR kSecond = 0xFF4080C0;        // 64, 128, 192
constexpr D3DCOLOR kSelfIllumination = 0xFF302010;
constexpr D3DCOLOR kNormalMapTexel = 0xFF80C0C0;  // (0, 0.5, 0.5) after expansion
constexpr std::array<D3DCOLOR, 6> kFaces{0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFF00, 0xFF00FFFF, 0xFFFF00FF};
constexpr D3DCOLOR kPlainCube = 0xFF6040A0;

double channel(D3DCOLOR c, int shift) { return double((c >> shift) & 0xFF); }
// a x b per channel, as 8-bit values.
D3DCOLOR modulate(D3DCOLOR a, D3DCOLOR b)
{
    return rgb(channel(a, 16) * channel(b, 16) / 255, channel(a, 8) * channel(b, 8) / 255,
               channel(a, 0) * channel(b, 0) / 255);
}

struct ShaderProbe {
    std::int32_t id;
    const char* name;
};

void PrintTo(const ShaderProbe& probe, std::ostream* os) { *os << probe.name; }

class GlPixelShaders : public GlDrawTest, public ::testing::WithParamInterface<ShaderProbe> {
protected:
    void SetUp() override
    {
        diffuse_.image = &diffuse_image_;
        translucent_diffuse_.image = &translucent_diffuse_image_;
        second_.image = &second_image_;
        self_illumination_.image = &self_illumination_image_;
        two_texels_.image = &two_texels_image_;
        normal_.image = &normal_image_;
        distortion_.image = &distortion_image_;
        for (int f = 0; f < 6; ++f) {
            faces_.push_back(MemoryImage::solid(4, 4, kFaces[f]));
            plain_faces_.push_back(MemoryImage::solid(4, 4, kPlainCube));
        }
        for (int f = 0; f < 6; ++f) {
            environment_.faces[f] = &faces_[f];
            plain_environment_.faces[f] = &plain_faces_[f];
        }
        source_.cull = 0;
        source_.depth = 0;
    }

    struct D3DColorProbe {
        D3DCOLOR colour;
        bool drawn_by_shader;
    };

    // Draws a quad with shader `id` (its alternative falls back to Gouraud)
    // and answers the colour at the centre.
    D3DColorProbe draw(std::int32_t id, D3DCOLOR vertex_colour, float u, float v, float w)
    {
        std::vector<QuadVertex> vertices;
        for (const auto& [x, y] : {std::pair{-1.0f, 1.0f}, {1.0f, 1.0f}, {-1.0f, -1.0f}, {1.0f, -1.0f}}) {
            vertices.push_back({x, y, 0.5f, 0.0f, 0.0f, -1.0f, vertex_colour, u, v, w});
        }
        TestGeometry quad(kQuadFormat, 4);
        set_vertices(quad, vertices);
        // The reflection shaders read coordinates that fixed-function processing reflects.
        const bool reflects = id == 6 || id == 7;
        RenderMethod gouraud = method({kFFTransform}, 1);
        RenderMethod tried = method(
            reflects ? std::vector<std::int32_t>{kFFTransform, kFFReflection} : std::vector<std::int32_t>{kFFTransform},
            id, &gouraud);
        RenderItem item;
        item.primitive_type = IndexProducer::TRIANGLE_STRIP;
        item.method = &tried;
        item.parameters = &source_;
        item.streams = {&quad};
        item.primitive_count = 2;
        frame(0xFF000000, [&] { device_->draw(&item); });
        return {pixel(kSize / 2, kSize / 2), item.method == &tried};
    }

    // Sets the source's maps for shader `id` and answers the probe's
    // vertex colour, coordinates and expected colour.
    struct Setup {
        D3DCOLOR vertex_colour = kVertexColour;
        float u = 0.25f, v = 0.5f, w = 0.0f;
        D3DCOLOR expected;
    };
    Setup set_up(std::int32_t id)
    {
        Setup setup;
        switch (id) {
            case 0:
                setup.expected = 0xFFFFFFFF;
                break;
            case 1:
                setup.expected = kVertexColour;
                break;
            case 2:
            case 3:
                source_.diffuse = &diffuse_;
                setup.expected = modulate(kDiffuse, kVertexColour);
                break;
            case 4:
                source_.diffuse = &diffuse_;
                source_.self_illumination = &self_illumination_;
                setup.expected = kSelfIllumination;
                break;
            case 5: {
                source_.diffuse = &diffuse_;
                source_.self_illumination = &self_illumination_;
                const D3DCOLOR lit = modulate(kDiffuse, kVertexColour);
                setup.expected = rgb(channel(lit, 16) + channel(kSelfIllumination, 16),
                                     channel(lit, 8) + channel(kSelfIllumination, 8),
                                     channel(lit, 0) + channel(kSelfIllumination, 0));
                break;
            }
            case 6:
                // At the centre the view reflects straight back: the negative z face.
                source_.environment = &environment_;
                setup.expected = kFaces[5];
                break;
            case 7: {
                // The environment weighted by the diffuse map's alpha (128).
                source_.diffuse = &translucent_diffuse_;
                source_.environment = &environment_;
                const D3DCOLOR lit = modulate(kDiffuse, kVertexColour);
                const double weight = 128.0 / 255;
                setup.expected = rgb(channel(lit, 16) + weight * channel(kFaces[5], 16),
                                     channel(lit, 8) + weight * channel(kFaces[5], 8),
                                     channel(lit, 0) + weight * channel(kFaces[5], 0));
                break;
            }
            case 8: {
                // Vertex alpha 64: a quarter of the lit diffuse map, three quarters of the lit second map.
                setup.vertex_colour = 0x40C89664;
                source_.diffuse = &diffuse_;
                source_.second = &second_;
                const D3DCOLOR diffuse = modulate(kDiffuse, kVertexColour);
                const D3DCOLOR second = modulate(kSecond, kVertexColour);
                const double a = 64.0 / 255;
                setup.expected = rgb(a * channel(diffuse, 16) + (1 - a) * channel(second, 16),
                                     a * channel(diffuse, 8) + (1 - a) * channel(second, 8),
                                     a * channel(diffuse, 0) + (1 - a) * channel(second, 0));
                break;
            }
            case 9: {
                // The light vector of coordinate set 2 is (0, 0, 1): the normal's z, 2 x 192 / 255 - 1.
                source_.diffuse = &diffuse_;
                source_.bump_texture = &normal_;
                setup.u = 0.0f;
                setup.v = 0.0f;
                setup.w = 1.0f;
                const double dot = 2.0 * 192 / 255 - 1;
                setup.expected =
                    rgb(dot * channel(kDiffuse, 16), dot * channel(kDiffuse, 8), dot * channel(kDiffuse, 0));
                break;
            }
            case 11:
                source_.bump_texture = &normal_;
                source_.environment = &plain_environment_;
                setup.expected = kPlainCube;
                break;
            case 12:
                // The distortion's du of 2 x 192 / 255 - 1 moves u from the left texel (0.25) to the right.
                source_.distortion = &distortion_;
                source_.self_illumination = &two_texels_;
                setup.expected = 0xFF0000FF;
                break;
        }
        return setup;
    }

    MemoryImage diffuse_image_ = MemoryImage::solid(2, 2, kDiffuse);
    MemoryImage translucent_diffuse_image_ = MemoryImage::solid(2, 2, 0x80000000u | (kDiffuse & 0xFFFFFF));
    MemoryImage second_image_ = MemoryImage::solid(2, 2, kSecond);
    MemoryImage self_illumination_image_ = MemoryImage::solid(2, 2, kSelfIllumination);
    MemoryImage two_texels_image_{PF_A8R8G8B8, 2, 1, {MemoryImage::pixels({0xFFFF0000, 0xFF0000FF})}};
    MemoryImage normal_image_ = MemoryImage::solid(2, 2, kNormalMapTexel);
    MemoryImage distortion_image_ = MemoryImage::solid(2, 2, 0xFFC08080);
    std::vector<MemoryImage> faces_;
    std::vector<MemoryImage> plain_faces_;
    SimpleTexture diffuse_, translucent_diffuse_, second_, self_illumination_, two_texels_, normal_, distortion_;
    CubicTexture environment_, plain_environment_;
    TestSource source_;
};

TEST_P(GlPixelShaders, TheProgramAndTheFixedFunctionFallbackShowTheSameColour)
{
    const std::int32_t id = GetParam().id;
    const Setup setup = set_up(id);

    make_device();
    const D3DColorProbe programmed = draw(id, setup.vertex_colour, setup.u, setup.v, setup.w);
    EXPECT_TRUE(programmed.drawn_by_shader);
    EXPECT_THAT(programmed.colour, RgbNear(setup.expected, 4)) << "program";

    // Without pixel shaders the fallback draws, or, for the shaders that have
    // none, the method's next alternative.
    make_device("ps=0");
    const D3DColorProbe fallback = draw(id, setup.vertex_colour, setup.u, setup.v, setup.w);
    const bool has_fallback = id <= 8;
    EXPECT_EQ(fallback.drawn_by_shader, has_fallback);
    EXPECT_THAT(fallback.colour, RgbNear(has_fallback ? setup.expected : setup.vertex_colour, 4)) << "fallback";
}

INSTANTIATE_TEST_SUITE_P(Ids, GlPixelShaders,
                         ::testing::Values(ShaderProbe{0, "White"}, ShaderProbe{1, "Gouraud"},
                                           ShaderProbe{2, "GouraudDiffuse"}, ShaderProbe{3, "GouraudDiffuseShadow"},
                                           ShaderProbe{4, "SelfIllumination"},
                                           ShaderProbe{5, "GouraudDiffuseSelfIllumination"},
                                           ShaderProbe{6, "Reflection"}, ShaderProbe{7, "GouraudDiffuseReflection"},
                                           ShaderProbe{8, "GouraudTextureBlend"}, ShaderProbe{9, "PerPixelDiffuse1"},
                                           ShaderProbe{11, "PerPixelCubicReflection"},
                                           ShaderProbe{12, "SelfIlluminationEMBMDistorted"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qrn::testing
