// Fixed-function emulation on the real back end: lighting, fog, texture
// coordinate generation and the texture-stage combiners.

#include <gmock/gmock.h>

#include <cmath>
#include <cstring>

#include "tests/d3d8/gl_device_fixture.h"

namespace d3d8::test {
namespace {

// Positions and normals, drawn with identity transforms (camera space = clip space).
struct LitVertex {
    float x, y, z;
    float nx, ny, nz;
};

class LightingTest : public GlDeviceTest {
protected:
    void SetUp() override
    {
        GlDeviceTest::SetUp();
        const DWORD declaration[] = {D3DVSD_STREAM(0), D3DVSD_REG(D3DVSDE_POSITION, D3DVSDT_FLOAT3),
                                     D3DVSD_REG(D3DVSDE_NORMAL, D3DVSDT_FLOAT3), D3DVSD_END()};
        ASSERT_EQ(device_->CreateVertexShader(declaration, nullptr, &lit_shader_, 0), D3D_OK);
        device_->SetVertexShader(lit_shader_);
        device_->SetRenderState(D3DRS_LIGHTING, 1);
        device_->SetRenderState(D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_MATERIAL);
        D3DMATERIAL8 material{};
        material.Diffuse = {1.0f, 1.0f, 1.0f, 1.0f};
        material.Ambient = {1.0f, 1.0f, 1.0f, 1.0f};
        device_->SetMaterial(&material);
    }

    // A small triangle around the screen centre facing the camera, so that the
    // per-vertex lighting is the lighting at the centre.
    void draw_centre_triangle(float z)
    {
        const LitVertex triangle[3] = {
            {-0.1f, 0.1f, z, 0, 0, -1}, {0.1f, 0.1f, z, 0, 0, -1}, {0.0f, -0.1f, z, 0, 0, -1}};
        device_->SetStreamSource(0, vertex_buffer(triangle, sizeof triangle), sizeof(LitVertex));
        ASSERT_EQ(device_->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1), D3D_OK);
    }

    // The engine's point light: Range 8 x range, attenuation 1, 40 / (8 x range), 0.
    D3DLIGHT8 point_light(float range) const
    {
        D3DLIGHT8 light{};
        light.Type = D3DLIGHT_POINT;
        light.Diffuse = {1.0f, 0.5f, 0.25f, 0.0f};
        light.Specular = {1.0f, 1.0f, 1.0f, 0.0f};
        light.Position = {0.0f, 0.0f, -1.5f};
        light.Range = 8.0f * range;
        light.Attenuation0 = 1.0f;
        light.Attenuation1 = 40.0f / (8.0f * range);
        light.Falloff = 1.0f;
        return light;
    }

    DWORD lit_shader_ = 0;
};

TEST_F(LightingTest, PointLightFollowsTheAttenuationRule)
{
    const D3DLIGHT8 light = point_light(100.0f);  // Range 800, linear attenuation 0.05
    ASSERT_EQ(device_->SetLight(5, &light), D3D_OK);
    ASSERT_EQ(device_->LightEnable(5, 1), D3D_OK);
    clear(0xFF000000);
    draw_centre_triangle(0.5f);
    present();
    // Distance 2 along the normal: N.L = 1, attenuation 1 / (1 + 0.05 x 2).
    const float attenuation = 1.0f / (1.0f + 0.05f * 2.0f);
    EXPECT_THAT(pixel(32, 32), RgbNear(rgb(attenuation, 0.5f * attenuation, 0.25f * attenuation), 2));
}

TEST_F(LightingTest, LightsReachNothingBeyondTheirRange)
{
    const D3DLIGHT8 light = point_light(0.2f);  // Range 1.6 < distance 2
    device_->SetLight(0, &light);
    device_->LightEnable(0, 1);
    device_->SetRenderState(D3DRS_AMBIENT, 0xFF404040);
    clear(0xFF0000FF);
    draw_centre_triangle(0.5f);
    present();
    EXPECT_THAT(pixel(32, 32), RgbNear(0xFF404040, 1));  // ambient only
}

TEST_F(LightingTest, DirectionalLightAndEmissiveAdd)
{
    D3DLIGHT8 light{};
    light.Type = D3DLIGHT_DIRECTIONAL;
    light.Diffuse = {0.0f, 0.5f, 0.0f, 0.0f};
    light.Direction = {0.0f, 0.0f, 1.0f};  // shining into the screen, onto the camera-facing triangle
    device_->SetLight(0, &light);
    device_->LightEnable(0, 1);
    D3DMATERIAL8 material{};
    material.Diffuse = {1.0f, 1.0f, 1.0f, 1.0f};
    material.Emissive = {0.25f, 0.0f, 0.0f, 0.0f};
    device_->SetMaterial(&material);
    clear(0xFF000000);
    draw_centre_triangle(0.5f);
    present();
    EXPECT_THAT(pixel(32, 32), RgbNear(rgb(0.25f, 0.5f, 0.0f), 2));
    // Switched off, only the emissive colour stays.
    device_->LightEnable(0, 0);
    clear(0xFF000000);
    draw_centre_triangle(0.5f);
    present();
    EXPECT_THAT(pixel(32, 32), RgbNear(rgb(0.25f, 0.0f, 0.0f), 2));
}

TEST_F(LightingTest, AtMostMaxActiveLightsAreOn)
{
    D3DCAPS8 caps{};
    device_->GetDeviceCaps(&caps);
    const D3DLIGHT8 light = point_light(100.0f);
    for (DWORD i = 0; i < caps.MaxActiveLights; ++i) {
        ASSERT_EQ(device_->SetLight(100 + i, &light), D3D_OK);  // indices need not be small
        ASSERT_EQ(device_->LightEnable(100 + i, 1), D3D_OK);
    }
    EXPECT_EQ(device_->LightEnable(7, 1), D3DERR_INVALIDCALL);
    ASSERT_EQ(device_->LightEnable(100, 0), D3D_OK);
    EXPECT_EQ(device_->LightEnable(7, 1), D3D_OK);
    BOOL enabled = 0;
    ASSERT_EQ(device_->GetLightEnable(7, &enabled), D3D_OK);
    EXPECT_TRUE(enabled);
}

TEST_F(GlDeviceTest, Exp2FogAtAKnownDepth)
{
    device_->SetRenderState(D3DRS_FOGENABLE, 1);
    device_->SetRenderState(D3DRS_FOGVERTEXMODE, D3DFOG_EXP2);
    device_->SetRenderState(D3DRS_FOGDENSITY, float_bits(2.0f));
    device_->SetRenderState(D3DRS_FOGCOLOR, 0xFFFFFFFF);
    clear(0xFF0000FF);
    draw_rect(-1, 1, 1, -1, 0.5f, 0xFF000000);
    present();
    // f = exp(-(0.5 x 2)^2); the colour is f x black + (1 - f) x white.
    const float f = std::exp(-1.0f);
    EXPECT_THAT(pixel(32, 32), RgbNear(rgb(1 - f, 1 - f, 1 - f), 2));
    device_->SetRenderState(D3DRS_FOGENABLE, 0);
    draw_rect(-1, 1, 1, -1, 0.5f, 0xFF000000);
    present();
    EXPECT_THAT(pixel(32, 32), RgbNear(0xFF000000, 0));
}

// Stage 0 combines a solid texture with the vertex colour.
struct CombinerCase {
    const char* name;
    DWORD op;
    DWORD arg1, arg2;
    D3DCOLOR expected;
};

void PrintTo(const CombinerCase& c, std::ostream* out) { *out << c.name; }

constexpr D3DCOLOR kTexel = 0x80C06020;    // alpha 0.5
constexpr D3DCOLOR kDiffuse = 0x40408080;  // alpha 0.25

class CombinerTest : public GlDeviceTest, public ::testing::WithParamInterface<CombinerCase> {};

TEST_P(CombinerTest, CombinesTextureAndVertexColour)
{
    const CombinerCase c = GetParam();
    IDirect3DTexture8* texture = nullptr;
    ASSERT_EQ(device_->CreateTexture(1, 1, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture), D3D_OK);
    own(texture);
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
    *static_cast<DWORD*>(locked.pBits) = kTexel;
    texture->UnlockRect(0);
    device_->SetTexture(0, texture);
    device_->SetRenderState(D3DRS_TEXTUREFACTOR, 0xFF102030);
    device_->SetTextureStageState(0, D3DTSS_COLOROP, c.op);
    device_->SetTextureStageState(0, D3DTSS_COLORARG1, c.arg1);
    device_->SetTextureStageState(0, D3DTSS_COLORARG2, c.arg2);
    device_->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    clear(0xFF000000);
    draw_rect(-1, 1, 1, -1, 0.5f, kDiffuse);
    present();
    EXPECT_THAT(pixel(32, 32), RgbNear(c.expected, 2));
}

// Texel (0.75, 0.375, 0.125, a 0.5); diffuse (0.25, 0.5, 0.5, a 0.25); factor (0.063, 0.125, 0.188).
INSTANTIATE_TEST_SUITE_P(
    Operations, CombinerTest,
    ::testing::Values(
        CombinerCase{"Disable", D3DTOP_DISABLE, D3DTA_TEXTURE, D3DTA_DIFFUSE, rgb(0.25f, 0.5f, 0.5f)},
        CombinerCase{"SelectArg1", D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_DIFFUSE, rgb(0.75f, 0.375f, 0.125f)},
        CombinerCase{"SelectArg2", D3DTOP_SELECTARG2, D3DTA_TEXTURE, D3DTA_DIFFUSE, rgb(0.25f, 0.5f, 0.5f)},
        CombinerCase{"SelectFactor", D3DTOP_SELECTARG2, D3DTA_TEXTURE, D3DTA_TFACTOR, 0xFF102030},
        CombinerCase{"Modulate", D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE,
                     rgb(0.75f * 0.25f, 0.375f * 0.5f, 0.125f * 0.5f)},
        CombinerCase{"Add", D3DTOP_ADD, D3DTA_TEXTURE, D3DTA_DIFFUSE, rgb(1.0f, 0.875f, 0.625f)},
        CombinerCase{"ModulateAlphaAddColor", D3DTOP_MODULATEALPHA_ADDCOLOR, D3DTA_TEXTURE, D3DTA_DIFFUSE,
                     rgb(0.75f + 0.5f * 0.25f, 0.375f + 0.5f * 0.5f, 0.125f + 0.5f * 0.5f)},
        CombinerCase{"BlendDiffuseAlpha", D3DTOP_BLENDDIFFUSEALPHA, D3DTA_TEXTURE, D3DTA_DIFFUSE,
                     rgb(0.75f * 0.25f + 0.25f * 0.75f, 0.375f * 0.25f + 0.5f * 0.75f, 0.125f * 0.25f + 0.5f * 0.75f)},
        CombinerCase{"ComplementArgument", D3DTOP_SELECTARG1, D3DTA_TEXTURE | D3DTA_COMPLEMENT, D3DTA_DIFFUSE,
                     rgb(0.25f, 0.625f, 0.875f)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(GlDeviceTest, StagesChainThroughTheCurrentColour)
{
    // Stage 0: texture x diffuse; stage 1: + texture factor; stage 2 off.
    IDirect3DTexture8* texture = nullptr;
    ASSERT_EQ(device_->CreateTexture(1, 1, 1, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, &texture), D3D_OK);
    own(texture);
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
    *static_cast<DWORD*>(locked.pBits) = 0xFF808080;
    texture->UnlockRect(0);
    device_->SetTexture(0, texture);
    device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    device_->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device_->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    device_->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_ADD);
    device_->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TFACTOR);
    device_->SetTextureStageState(1, D3DTSS_COLORARG2, D3DTA_CURRENT);
    device_->SetRenderState(D3DRS_TEXTUREFACTOR, 0xFF000040);
    clear(0xFF000000);
    draw_rect(-1, 1, 1, -1, 0.5f, 0xFFFF0000);
    present();
    EXPECT_THAT(pixel(32, 32), RgbNear(0xFF800040, 2));
}

TEST_F(GlDeviceTest, ReflectionVectorsLookUpACubeMapThroughTheTextureTransform)
{
    const D3DCOLOR faces[6] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFF00, 0xFF00FFFF, 0xFFFF00FF};
    IDirect3DCubeTexture8* cube = cube_texture(faces);
    ASSERT_NE(cube, nullptr);
    const DWORD declaration[] = {D3DVSD_STREAM(0), D3DVSD_REG(D3DVSDE_POSITION, D3DVSDT_FLOAT3),
                                 D3DVSD_REG(D3DVSDE_NORMAL, D3DVSDT_FLOAT3), D3DVSD_END()};
    DWORD shader = 0;
    ASSERT_EQ(device_->CreateVertexShader(declaration, nullptr, &shader, 0), D3D_OK);
    device_->SetVertexShader(shader);
    device_->SetRenderState(D3DRS_LIGHTING, 0);
    device_->SetTexture(0, cube);
    device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    device_->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device_->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR);
    device_->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT3);
    const LitVertex triangle[3] = {
        {-0.1f, 0.1f, 0.5f, 0, 0, -1}, {0.1f, 0.1f, 0.5f, 0, 0, -1}, {0, -0.1f, 0.5f, 0, 0, -1}};
    device_->SetStreamSource(0, vertex_buffer(triangle, sizeof triangle), sizeof(LitVertex));

    // Looking straight at a surface facing the camera reflects back along -z.
    clear(0xFF000000);
    ASSERT_EQ(device_->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1), D3D_OK);
    present();
    EXPECT_THAT(pixel(32, 32), RgbNear(faces[D3DCUBEMAP_FACE_NEGATIVE_Z], 0));

    // A transform that turns -z into +x (row vectors: the z row is (-1, 0, 0)).
    D3DMATRIX turn{};
    turn.m[0][2] = 1.0f;
    turn.m[1][1] = 1.0f;
    turn.m[2][0] = -1.0f;
    turn.m[3][3] = 1.0f;
    ASSERT_EQ(device_->SetTransform(D3DTS_TEXTURE0, &turn), D3D_OK);
    clear(0xFF000000);
    ASSERT_EQ(device_->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1), D3D_OK);
    present();
    EXPECT_THAT(pixel(32, 32), RgbNear(faces[D3DCUBEMAP_FACE_POSITIVE_X], 0));
    device_->SetVertexShader(shader_);
}

TEST_F(GlDeviceTest, TransformsUseRowVectors)
{
    // World moves right by 1, view scales by 0.5: (0,0) lands at x = 0.5 in clip space.
    D3DMATRIX world{}, view{};
    for (int i = 0; i < 4; ++i) world.m[i][i] = view.m[i][i] = 1.0f;
    world.m[3][0] = 1.0f;
    view.m[0][0] = view.m[1][1] = 0.5f;
    device_->SetTransform(D3DTS_WORLD, &world);
    device_->SetTransform(D3DTS_VIEW, &view);
    clear(0xFF000000);
    draw_rect(-0.2f, 0.2f, 0.2f, -0.2f, 0.5f, 0xFFFFFFFF);  // covers clip x 0.4..0.6 after transform
    present();
    EXPECT_THAT(pixel(48, 32), RgbNear(0xFFFFFFFF, 0));
    EXPECT_THAT(pixel(32, 32), RgbNear(0xFF000000, 0));
}

TEST_F(GlDeviceTest, AlphaTestDiscardsByReference)
{
    device_->SetRenderState(D3DRS_ALPHATESTENABLE, 1);
    device_->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
    device_->SetRenderState(D3DRS_ALPHAREF, 0x80);
    clear(0xFF0000FF);
    draw_rect(-1, 1, 0, -1, 0.5f, 0x7FFF0000);  // below the reference: dropped
    draw_rect(0, 1, 1, -1, 0.5f, 0x80FF0000);   // equal: kept
    present();
    EXPECT_THAT(pixel(16, 32), RgbNear(0xFF0000FF, 0));
    EXPECT_THAT(pixel(48, 32), RgbNear(0xFFFF0000, 0));
}

TEST_F(GlDeviceTest, ValidateDeviceAcceptsWhatCanBeDrawn)
{
    DWORD passes = 0;
    EXPECT_EQ(device_->ValidateDevice(&passes), D3D_OK);
    EXPECT_EQ(passes, 1u);
    device_->SetVertexShader(0);
    EXPECT_EQ(device_->ValidateDevice(&passes), D3DERR_INVALIDCALL);
}

}  // namespace
}  // namespace d3d8::test
