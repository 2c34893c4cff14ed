#include <gtest/gtest.h>

#include <cstring>
#include <numbers>

#include "engine/image/general_image_parser.h"
#include "engine/mesh/geometry.h"
#include "engine/mesh/normal_managing_gp.h"
#include "engine/mesh/topology.h"
#include "engine/persist/object_database.h"
#include "engine/render/material.h"
#include "engine/render/texture.h"
#include "gl_draw_fixture.h"
#include "tests/foundation/persistent_test_classes.h"
#include "tests/render/memory_locator.h"

namespace qrn::testing {
namespace {

// A 4 x 4 DXT5 DDS of one level: the left two columns `left`, the right two
// `right` (R5G6B5 colours), fully opaque.
std::string dxt5_file(std::uint16_t left, std::uint16_t right)
{
    std::string header(124, '\0');
    const std::uint32_t side = 4, linear_size = 16, levels = 1;
    std::memcpy(&header[8], &side, 4);
    std::memcpy(&header[12], &side, 4);
    std::memcpy(&header[16], &linear_size, 4);
    std::memcpy(&header[24], &levels, 4);
    std::memcpy(&header[80], "DXT5", 4);
    std::string block(16, '\0');
    block[0] = char(0xFF);  // both alpha ends opaque, every alpha index 0
    block[1] = char(0xFF);
    std::memcpy(&block[8], &left, 2);
    std::memcpy(&block[10], &right, 2);
    for (int row = 0; row < 4; ++row) block[12 + row] = char(0x50);  // indices 0, 0, 1, 1
    return "DDS " + header + block;
}

// A quad over the viewport with texture coordinates 0..1, as a two-triangle strip.
struct TexturedVertex {
    float x, y, z;
    float u, v;
};
const VertexFormat kTexturedFormat{{CT_FLOAT3, VC_POSITION}, {CT_FLOAT2, VC_TEXCOORD0}};

class GlImageFiles : public GlDrawTest {
protected:
    void draw_texture(Texture& texture)
    {
        TestGeometry quad(kTexturedFormat, 4);
        set_vertices(quad, std::vector<TexturedVertex>{
                               {-1, 1, 0.5f, 0, 0}, {1, 1, 0.5f, 1, 0}, {-1, -1, 0.5f, 0, 1}, {1, -1, 0.5f, 1, 1}});
        TestSource source;
        source.cull = 0;
        source.diffuse = &texture;
        RenderMethod shown = method({kFFTransform}, 4);  // the map unlit
        RenderItem item;
        item.primitive_type = IndexProducer::TRIANGLE_STRIP;
        item.method = &shown;
        item.parameters = &source;
        item.streams = {&quad};
        item.primitive_count = 2;
        frame(0xFF000000, [&] { device_->draw(&item); });
    }

    MemoryLocator locator_;
};

TEST_F(GlImageFiles, ATargaAndADxt5TextureShowTheirTexels)
{
    locator_.files["rock.tga"] = tga_file(2, 2, {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF});
    locator_.files["glass.dds"] = dxt5_file(0xF800, 0x001F);  // red, blue
    GeneralImageParser rock("rock", &locator_);
    GeneralImageParser glass("glass", &locator_);
    SimpleTexture rock_texture, glass_texture;
    rock_texture.image = &rock;
    glass_texture.image = &glass;
    make_device();

    draw_texture(rock_texture);
    EXPECT_THAT(pixel(16, 16), RgbNear(0xFFFF0000, 12));
    EXPECT_THAT(pixel(48, 16), RgbNear(0xFF00FF00, 12));
    EXPECT_THAT(pixel(16, 48), RgbNear(0xFF0000FF, 12));
    EXPECT_THAT(pixel(48, 48), RgbNear(0xFFFFFFFF, 12));

    draw_texture(glass_texture);
    EXPECT_THAT(pixel(8, 32), RgbNear(0xFFFF0000, 12));
    EXPECT_THAT(pixel(56, 32), RgbNear(0xFF0000FF, 12));
    EXPECT_EQ(device_->texture_count(), 2u);
}

// ---- A model file's mesh ----

// What a model's batch answers for its material (flags, blend, colours and
// maps), lit by a light list, with identity transforms: positions are clip
// coordinates.
class MaterialSource final : public ShaderParameterSource, public RasterizerSP, public TransformSP, public LightSP {
public:
    MaterialSource(Material& material, const LightSet& lights) : material_(material), lights_(lights) {}

    RasterizerSP* rasterizer() override { return this; }
    TransformSP* transform() override { return this; }
    LightSP* light() override { return this; }
    Texture* diffuse_map() override { return material_.maps[Material::kDiffuse]; }
    Texture* self_illumination_map() override { return material_.maps[Material::kSelfIllumination]; }
    Texture* environment_map() override { return material_.maps[Material::kEnvironment]; }

    std::uint32_t cull_mode() const override { return material_.flags & Material::kTwoSided ? 0 : 1; }
    std::uint32_t fill_mode() const override { return material_.flags & Material::kWireframe ? 1 : 2; }
    std::uint32_t depth_mode() const override { return material_.blend == Material::kOpaque ? 2 : 1; }
    std::uint32_t source_blend() const override
    {
        return material_.blend == Material::kAlphaBlend ? 4 : 1;  // source alpha, or one
    }
    std::uint32_t destination_blend() const override
    {
        return material_.blend == Material::kAlphaBlend ? 5 : material_.blend == Material::kAdditive ? 1 : 0;
    }
    std::uint32_t texcoord_wrap(std::uint32_t) const override { return 0; }

    const Matrix* world() const override { return &Matrix::identity(); }
    const Matrix* view() const override { return &Matrix::identity(); }
    const Matrix* projection() const override { return &Matrix::identity(); }

    const LightSet* lights() const override { return &lights_; }
    const float* first_colour() const override { return material_.first_colour.data(); }
    const float* second_colour() const override { return material_.second_colour.data(); }
    float opacity() const override { return material_.opacity; }
    float second_value() const override { return material_.second_value; }
    std::uint32_t ambient() const override { return kAmbient; }

    static constexpr std::uint32_t kAmbient = 0xFF202020;

private:
    Material& material_;
    const LightSet& lights_;
};

const char* const kModelRenderMethods =
    "; linked first, fixed function where vertex shaders are missing\r\n"
    "Diffuse\r\n{\r\n"
    "    Method { shader GouraudDiffuse fetch_position xform_position_objspace_clipspace_4x4 output_position\r\n"
    "             fetch_texcoord0 output_texcoord0 fetch_color0 output_color0 }\r\n"
    "    Method { shader GouraudDiffuse d3dff_transform d3dff_light }\r\n"
    "}\r\n";

class GlModelFile : public GlDrawTest {
protected:
    void SetUp() override
    {
        Archive methods = corvane_test::fixed_archive("render_methods.txt", std::string(kModelRenderMethods));
        context_.render_methods().parse(methods);
        locator_.files["rock.tga"] = tga_file(2, 2, {0xC86428, 0xC86428, 0xC86428, 0xC86428});  // 200, 100, 40
        load_model();
    }

    // Writes a model file of a textured quad (without normals: they are
    // generated), its three materials and a directional light shining towards
    // the viewer's side, and loads it.
    void load_model()
    {
        GeneralImageParser image("rock", nullptr);
        SimpleTexture texture;
        texture.image = &image;
        Geometry geometry;
        geometry.set_format(4, {{CT_FLOAT3, VC_POSITION}, {CT_FLOAT2, VC_TEXCOORD0}});
        const Vector3 corners[] = {{-1, -1, 0.5f}, {-1, 1, 0.5f}, {1, -1, 0.5f}, {1, 1, 0.5f}};
        const float uvs[] = {0, 1, 0, 0, 1, 1, 1, 0};
        std::memcpy(geometry.channel_data(0), corners, sizeof corners);
        std::memcpy(geometry.channel_data(1), uvs, sizeof uvs);
        Topology topology;
        topology.ptype = IndexProducer::TRIANGLE_LIST;
        topology.indices = {0, 1, 2, 2, 1, 3};
        topology.normal_groups = {0, 0, 0, 0};
        NormalManagingGP producer;
        producer.geometry = &geometry;
        producer.topology = &topology;
        TopologyIP indices;
        indices.topology = &topology;
        Material opaque, blended, additive;
        for (Material* material : {&opaque, &blended, &additive}) {
            material->flags = Material::kTwoSided;
            material->maps[Material::kDiffuse] = &texture;
        }
        blended.blend = Material::kAlphaBlend;
        blended.opacity = 0.5f;
        additive.blend = Material::kAdditive;
        Light light;
        light.type = Light::kDirectional;
        light.colour = {0.5f, 0.5f, 0.5f, 1.0f};
        Matrix turned;
        turned.set_rotation(0, std::numbers::pi_v<float>, 0);  // z axis towards the viewer: shines along +z
        light.set_local_orientation(turned);
        LightSet lights;
        lights.lights = {&light};

        const std::string file =
            corvane_test::write_database({&image, &texture, &geometry, &topology, &producer, &indices, &opaque,
                                          &blended, &additive, &light, &lights});
        Archive archive = corvane_test::fixed_archive("quad.quorin", file);
        database_.load_content(archive);
        const auto& objects = database_.objects();
        dynamic_cast<GeneralImageParser&>(*objects[0]).set_locator(&locator_);
        producer_ = dynamic_cast<NormalManagingGP*>(objects[4].get());
        indices_ = dynamic_cast<TopologyIP*>(objects[5].get());
        for (int i = 0; i < 3; ++i) materials_[i] = dynamic_cast<Material*>(objects[6 + i].get());
        lights_ = dynamic_cast<LightSet*>(objects[10].get());
        ASSERT_TRUE(producer_ && indices_ && materials_[2] && lights_);
    }

    // Draws the quad with a material like a model's batch; answers the item.
    RenderItem draw(Material& material, D3DCOLOR background)
    {
        MaterialSource source(material, *lights_);
        RenderItem item;
        item.primitive_type = IndexProducer::TRIANGLE_LIST;
        item.method = material.render_method();
        item.parameters = &source;
        item.streams = {producer_};
        item.indices = indices_;
        item.vertex_count = 4;
        item.primitive_count = 2;
        frame(background, [&] { device_->draw_indexed(&item); });
        return item;
    }
    MemoryLocator locator_;
    ObjectDatabase database_;
    NormalManagingGP* producer_ = nullptr;
    TopologyIP* indices_ = nullptr;
    std::array<Material*, 3> materials_{};
    LightSet* lights_ = nullptr;
};

// The texel lit by ambient (32 / 255) and the light's half intensity straight on.
constexpr double kModelLighting = 32.0 / 255 + 0.5;
constexpr D3DCOLOR kModelBackground = 0xFF204060;

TEST_F(GlModelFile, ALitTexturedMeshDrawsThroughTheFixedFunctionAlternative)
{
    // Without vertex shaders the linked alternative cannot run.
    make_device("vs=0");
    RenderMethod* chosen = materials_[0]->render_method();
    ASSERT_NE(chosen, nullptr);
    ASSERT_NE(chosen->next, nullptr);
    const RenderItem item = draw(*materials_[0], kModelBackground);
    EXPECT_EQ(item.method, chosen->next);
    EXPECT_THAT(pixel(32, 32), RgbNear(rgb(200 * kModelLighting, 100 * kModelLighting, 40 * kModelLighting), 4));
    EXPECT_THAT(pixel(5, 60), RgbNear(rgb(200 * kModelLighting, 100 * kModelLighting, 40 * kModelLighting), 4));
}

TEST_F(GlModelFile, AlphaBlendedAndAdditiveMaterialsMixWithWhatIsBehind)
{
    make_device("vs=0");
    draw(*materials_[1], kModelBackground);
    // Half the lit texel over half the background.
    EXPECT_THAT(pixel(32, 32),
                RgbNear(rgb(0.5 * 200 * kModelLighting + 0.5 * 0x20, 0.5 * 100 * kModelLighting + 0.5 * 0x40,
                            0.5 * 40 * kModelLighting + 0.5 * 0x60),
                        4));
    draw(*materials_[2], kModelBackground);
    EXPECT_THAT(pixel(32, 32),
                RgbNear(rgb(200 * kModelLighting + 0x20, 100 * kModelLighting + 0x40, 40 * kModelLighting + 0x60), 4));
}

}  // namespace
}  // namespace qrn::testing
