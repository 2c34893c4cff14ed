#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>

#include "draw_support.h"
#include "engine/D3DDriver/d3d_pixel_shader.h"
#include "engine/render/render_exceptions.h"
#include "engine/render/texture.h"
#include "fake_device_fixture.h"

namespace qrn::testing {
namespace {

class PixelShaderTest : public FakeDeviceTest {
protected:
    D3DRenderDevice& ready(DWORD pixel_shader_version)
    {
        back_end().config.caps.PixelShaderVersion = pixel_shader_version;
        device().go_windowed();
        back_end().clear_calls();
        return device();
    }
};

// ---- Program or fallback ----

struct ShaderCase {
    std::int32_t id;
    bool has_fallback;
    const char* version_token;  // as the fake records the program's first token
};

void PrintTo(const ShaderCase& c, std::ostream* os) { *os << "shader " << c.id; }

class EveryShader : public PixelShaderTest, public ::testing::WithParamInterface<ShaderCase> {};

TEST_P(EveryShader, RunsItsProgramWhereTheVersionAllowsElseItsFallbackOrNothing)
{
    const ShaderCase& c = GetParam();
    ready(D3DPS_VERSION(1, 1));
    D3DPixelShader* programmed = device().pixel_shader_by_id(c.id);
    ASSERT_NE(programmed, nullptr);
    EXPECT_NE(programmed->handle(), 0u);
    EXPECT_EQ(args("CreatePixelShader"), std::vector<std::string>{c.version_token});
    EXPECT_EQ(device().pixel_shader_by_id(c.id), programmed);  // kept
    EXPECT_EQ(back_end().count("CreatePixelShader"), 1u);

    device().release_device();
    ready(D3DPS_VERSION(0, 0));
    D3DPixelShader* fallback = device().pixel_shader_by_id(c.id);
    EXPECT_EQ(fallback != nullptr, c.has_fallback);
    if (fallback) {
        EXPECT_EQ(fallback->handle(), 0u);
    }
    EXPECT_EQ(back_end().count("CreatePixelShader"), 0u);
}

INSTANTIATE_TEST_SUITE_P(Ids, EveryShader,
                         ::testing::Values(ShaderCase{0, true, "ffff0100"}, ShaderCase{1, true, "ffff0100"},
                                           ShaderCase{2, true, "ffff0100"}, ShaderCase{3, true, "ffff0100"},
                                           ShaderCase{4, true, "ffff0100"}, ShaderCase{5, true, "ffff0100"},
                                           ShaderCase{6, true, "ffff0100"}, ShaderCase{7, true, "ffff0100"},
                                           ShaderCase{8, true, "ffff0100"}, ShaderCase{9, false, "ffff0101"},
                                           ShaderCase{11, false, "ffff0100"}, ShaderCase{12, false, "ffff0100"}),
                         [](const auto& info) { return "Id" + std::to_string(info.param.id); });

TEST_F(PixelShaderTest, AVersionOneDeviceHasNoPerPixelDiffuseAndTriesAgainLater)
{
    ready(D3DPS_VERSION(1, 0));
    EXPECT_EQ(device().pixel_shader_by_id(9), nullptr);
    EXPECT_EQ(device().pixel_shader_by_id(9), nullptr);
    EXPECT_EQ(back_end().count("CreatePixelShader"), 0u);
    EXPECT_NE(device().pixel_shader_by_id(2), nullptr);
}

TEST_F(PixelShaderTest, ARefusedProgramReportsTheVersionsInThreeLines)
{
    ready(D3DPS_VERSION(1, 1));
    back_end().fail_always("CreatePixelShader", D3DERR_INVALIDCALL);
    try {
        device().pixel_shader_by_id(9);
        FAIL() << "no exception";
    } catch (const D3DCallFailedException& e) {
        EXPECT_STREQ(e.what(),
                     "IDirect3D8::CreatePixelShader call failed.\nRequired Pixel Shader Version: 1.1\n"
                     "Supported Pixel Shader Version: 1.1\n\n"
                     "The method call is invalid (probably due to invalid parameters).");
    }
}

TEST_F(PixelShaderTest, ReflectionsNeedCubeTexturesEvenWithPrograms)
{
    back_end().config.caps.TextureCaps &= ~D3DPTEXTURECAPS_CUBEMAP;
    ready(D3DPS_VERSION(1, 3));
    EXPECT_EQ(device().pixel_shader_by_id(6), nullptr);
    EXPECT_EQ(device().pixel_shader_by_id(7), nullptr);
    // The programs made on the way were deleted again.
    EXPECT_EQ(back_end().count("CreatePixelShader"), 2u);
    EXPECT_EQ(back_end().count("DeletePixelShader"), 2u);
}

TEST_F(PixelShaderTest, AFallbackNeedsEveryTextureOperationOfItsSetup)
{
    back_end().config.caps.TextureOpCaps = D3DTEXOPCAPS_DISABLE | D3DTEXOPCAPS_SELECTARG1 | D3DTEXOPCAPS_SELECTARG2;
    ready(D3DPS_VERSION(0, 0));
    EXPECT_NE(device().pixel_shader_by_id(0), nullptr);
    EXPECT_NE(device().pixel_shader_by_id(1), nullptr);
    EXPECT_NE(device().pixel_shader_by_id(4), nullptr);
    EXPECT_EQ(device().pixel_shader_by_id(2), nullptr);  // no modulate
    EXPECT_EQ(device().pixel_shader_by_id(5), nullptr);
}

TEST_F(PixelShaderTest, EveryProgramAssembles)
{
    // The device makes them on demand; here each is made once on a device that runs them all.
    ready(D3DPS_VERSION(1, 3));
    for (std::int32_t id : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 12}) EXPECT_NE(device().pixel_shader_by_id(id), nullptr);
    EXPECT_EQ(back_end().count("CreatePixelShader"), 12u);
}

// ---- Fixed-function setups ----

TEST_F(PixelShaderTest, WhiteSelectsAWhiteTextureFactor)
{
    ready(D3DPS_VERSION(0, 0));
    device().pixel_shader_by_id(0)->apply();
    device().flush();
    EXPECT_EQ(args("SetPixelShader"), std::vector<std::string>{"0"});
    EXPECT_EQ(args("SetRenderState"), std::vector<std::string>{"60, 4294967295"});
    const std::vector<std::string> stages = args("SetTextureStageState");
    for (const char* expected : {"0, 1, 3", "0, 3, 3", "0, 4, 3", "0, 6, 3"}) {
        EXPECT_NE(std::find(stages.begin(), stages.end(), expected), stages.end()) << expected;
    }
}

TEST_F(PixelShaderTest, AProgramIsSetWithoutTouchingTheStages)
{
    ready(D3DPS_VERSION(1, 3));
    D3DPixelShader* shader = device().pixel_shader_by_id(5);
    back_end().clear_calls();
    shader->apply();
    device().flush();
    EXPECT_EQ(back_end().texts(), std::vector<std::string>{"SetPixelShader(" + std::to_string(shader->handle()) + ")"});
}

// ---- Binding maps ----

class MapBinding : public PixelShaderTest {
protected:
    void SetUp() override
    {
        for (int i = 0; i < 5; ++i) textures_[i].image = &images_[i];
        ready(D3DPS_VERSION(1, 3));
    }

    // bind_textures of shader `id` and a flush; the textures bound, as "stage:image" (by index).
    std::vector<std::string> bound_by(std::int32_t id)
    {
        D3DPixelShader* shader = device().pixel_shader_by_id(id);
        back_end().clear_calls();
        shader->bind_textures(source_);
        device().flush();
        std::vector<std::string> bound;
        for (const std::string& call : args("SetTexture")) bound.push_back(call.substr(0, call.find(',')));
        return bound;
    }

    std::array<MemoryImage, 5> images_{MemoryImage::solid(2, 2, 0xFF000001), MemoryImage::solid(2, 2, 0xFF000002),
                                       MemoryImage::solid(2, 2, 0xFF000003), MemoryImage::solid(2, 2, 0xFF000004),
                                       MemoryImage::solid(2, 2, 0xFF000005)};
    std::array<SimpleTexture, 5> textures_;
    TestSource source_;
};

TEST_F(MapBinding, EachShaderBindsItsMapsOnItsStages)
{
    source_.diffuse = &textures_[0];
    source_.second = &textures_[1];
    source_.self_illumination = &textures_[2];
    source_.bump_texture = &textures_[3];
    source_.distortion = &textures_[4];
    EXPECT_EQ(bound_by(0), std::vector<std::string>{});
    EXPECT_EQ(bound_by(1), std::vector<std::string>{});
    EXPECT_EQ(bound_by(2), std::vector<std::string>{"0"});
    EXPECT_EQ(bound_by(5), std::vector<std::string>{"1"});  // stage 0 holds the diffuse map already
    EXPECT_EQ(bound_by(8), (std::vector<std::string>{"0", "1"}));
    EXPECT_EQ(bound_by(9), (std::vector<std::string>{"0", "1"}));
    EXPECT_EQ(bound_by(12), (std::vector<std::string>{"0", "1"}));
}

TEST_F(MapBinding, TheShadowShaderClampsItsMap)
{
    source_.diffuse = &textures_[0];
    bound_by(3);
    EXPECT_EQ(args("SetTextureStageState"), (std::vector<std::string>{"0, 13, 3", "0, 14, 3"}));
    bound_by(2);
    EXPECT_EQ(args("SetTextureStageState"), (std::vector<std::string>{"0, 13, 1", "0, 14, 1"}));
}

TEST_F(MapBinding, SelfIlluminationShowsTheDiffuseMapWhenTheSourceHasNoOther)
{
    source_.diffuse = &textures_[0];
    EXPECT_EQ(bound_by(4), std::vector<std::string>{"0"});
    EXPECT_EQ(device().texture_count(), 1u);
    device().pixel_shader_by_id(2)->bind_textures(source_);  // the same texture: nothing new to bind
    source_.self_illumination = &textures_[2];
    EXPECT_EQ(bound_by(4), std::vector<std::string>{"0"});
    EXPECT_EQ(device().texture_count(), 2u);
}

TEST_F(MapBinding, ReflectionBindsItsCubeMapOnStageOne)
{
    MemoryImage face = MemoryImage::solid(4, 4, 0xFF00FF00);
    CubicTexture cube;
    cube.faces.fill(&face);
    source_.environment = &cube;
    EXPECT_EQ(bound_by(6), std::vector<std::string>{"1"});
    EXPECT_EQ(bound_by(11), std::vector<std::string>{"3"});
}

TEST_F(MapBinding, AMissingMapBindsNothingAndTheDrawGoesOn)
{
    device().set_immediate(true);
    TestGeometry quad({{CT_FLOAT3, VC_POSITION}, {CT_FLOAT2, VC_TEXCOORD0}}, 3);
    RenderMethod diffuse = method({kFFTransform}, 2);
    RenderItem item;
    item.primitive_type = IndexProducer::TRIANGLE_LIST;
    item.method = &diffuse;
    item.parameters = &source_;
    item.streams = {&quad};
    item.primitive_count = 1;
    device().draw(&item);
    EXPECT_EQ(back_end().count("SetTexture"), 0u);
    EXPECT_EQ(back_end().count("DrawPrimitive"), 1u);
    EXPECT_EQ(item.method, &diffuse);
}

TEST_F(MapBinding, DistortionTakesTheSourcesBumpMatrixElseTheEnvironmentsElseTheIdentity)
{
    const auto matrix_sent = [&] {
        bound_by(12);
        std::vector<std::string> sent;
        for (const std::string& call : args("SetTextureStageState")) {
            if (call.rfind("1, 7,", 0) == 0 || call.rfind("1, 8,", 0) == 0 || call.rfind("1, 9,", 0) == 0 ||
                call.rfind("1, 10,", 0) == 0) {
                sent.push_back(call);
            }
        }
        return sent;
    };
    // The identity: 1.0 on the diagonal (its bits), 0 elsewhere (the state's default).
    EXPECT_EQ(matrix_sent(), (std::vector<std::string>{"1, 7, 1065353216", "1, 10, 1065353216"}));

    TestSource environment;
    environment.has_bump = true;
    environment.bump = {0.5f, 0.0f, 0.0f, 0.5f};
    device().set_environment(&environment);
    EXPECT_EQ(matrix_sent(), (std::vector<std::string>{"1, 7, 1056964608", "1, 10, 1056964608"}));

    source_.has_bump = true;
    source_.bump = {2.0f, 0.0f, 0.0f, 0.5f};
    EXPECT_EQ(matrix_sent(), (std::vector<std::string>{"1, 7, 1073741824"}));
}

}  // namespace
}  // namespace qrn::testing
