// Vertex and pixel shaders on the real back end: the engine's twelve pixel
// programs on a quad with known textures and vertex colour, and vs.1.1
// programs transforming known vertices.

#include <gmock/gmock.h>

#include <cmath>
#include <cstring>

#include "platform/d3d8/shader/shader_assembler.h"
#include "tests/d3d8/gl_device_fixture.h"

namespace d3d8::test {
namespace {

float unit(int byte) { return float(byte) / 255.0f; }

// A vertex with a colour and four texture-coordinate sets.
struct ShaderVertex {
    float x, y, z;
    D3DCOLOR colour;
    float t[4][4];
};

class PixelShaderTest : public GlDeviceTest {
protected:
    void SetUp() override
    {
        GlDeviceTest::SetUp();
        const DWORD declaration[] = {D3DVSD_STREAM(0),
                                     D3DVSD_REG(D3DVSDE_POSITION, D3DVSDT_FLOAT3),
                                     D3DVSD_REG(D3DVSDE_DIFFUSE, D3DVSDT_D3DCOLOR),
                                     D3DVSD_REG(D3DVSDE_TEXCOORD0, D3DVSDT_FLOAT4),
                                     D3DVSD_REG(D3DVSDE_TEXCOORD1, D3DVSDT_FLOAT4),
                                     D3DVSD_REG(D3DVSDE_TEXCOORD2, D3DVSDT_FLOAT4),
                                     D3DVSD_REG(D3DVSDE_TEXCOORD3, D3DVSDT_FLOAT4),
                                     D3DVSD_END()};
        ASSERT_EQ(device_->CreateVertexShader(declaration, nullptr, &quad_shader_, 0), D3D_OK);
    }

    DWORD pixel_shader(const char* text)
    {
        const shader::AssemblyResult assembled = shader::assemble(text);
        EXPECT_TRUE(assembled.ok()) << assembled.error;
        DWORD handle = 0;
        EXPECT_EQ(device_->CreatePixelShader(assembled.tokens.data(), &handle), D3D_OK);
        return handle;
    }

    // A texture of `width` x 1 texels of the given colours.
    IDirect3DTexture8* texture(std::initializer_list<D3DCOLOR> texels)
    {
        IDirect3DTexture8* made = nullptr;
        EXPECT_EQ(device_->CreateTexture(UINT(texels.size()), 1, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &made),
                  D3D_OK);
        D3DLOCKED_RECT locked{};
        EXPECT_EQ(made->LockRect(0, &locked, nullptr, 0), D3D_OK);
        std::memcpy(locked.pBits, texels.begin(), texels.size() * 4);
        made->UnlockRect(0);
        return own(made);
    }

    // A 2x2 texture, rows top to bottom, sampled at texel centres.
    IDirect3DTexture8* texture_2x2(D3DCOLOR top_left, D3DCOLOR top_right, D3DCOLOR bottom_left, D3DCOLOR bottom_right,
                                   DWORD stage)
    {
        IDirect3DTexture8* made = nullptr;
        EXPECT_EQ(device_->CreateTexture(2, 2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &made), D3D_OK);
        D3DLOCKED_RECT locked{};
        EXPECT_EQ(made->LockRect(0, &locked, nullptr, 0), D3D_OK);
        auto* rows = static_cast<BYTE*>(locked.pBits);
        const D3DCOLOR top[2] = {top_left, top_right}, bottom[2] = {bottom_left, bottom_right};
        std::memcpy(rows, top, sizeof top);
        std::memcpy(rows + locked.Pitch, bottom, sizeof bottom);
        made->UnlockRect(0);
        point_sampling(stage);
        return own(made);
    }

    void point_sampling(DWORD stage)
    {
        device_->SetTextureStageState(stage, D3DTSS_MINFILTER, D3DTEXF_POINT);
        device_->SetTextureStageState(stage, D3DTSS_MAGFILTER, D3DTEXF_POINT);
    }

    // Clears and draws a full-screen quad with the same colour and texture
    // coordinates at every corner; presents unless told otherwise.
    void draw_quad(DWORD shader, D3DCOLOR colour, const float (&t)[4][4], bool show = true)
    {
        device_->SetVertexShader(quad_shader_);
        device_->SetPixelShader(shader);
        ShaderVertex quad[4];
        const float corners[4][2] = {{-1, 1}, {1, 1}, {-1, -1}, {1, -1}};
        for (int i = 0; i < 4; ++i) {
            quad[i] = {corners[i][0], corners[i][1], 0.5f, colour, {}};
            std::memcpy(quad[i].t, t, sizeof quad[i].t);
        }
        device_->SetStreamSource(0, vertex_buffer(quad, sizeof quad), sizeof(ShaderVertex));
        clear(0xFF000000);
        ASSERT_EQ(device_->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), D3D_OK);
        if (show) present();
    }

    DWORD quad_shader_ = 0;
    static constexpr float kNoCoordinates[4][4] = {
        {0.5f, 0.5f, 0, 1}, {0.5f, 0.5f, 0, 1}, {0.5f, 0.5f, 0, 1}, {0.5f, 0.5f, 0, 1}};
};

// Texel and vertex colours used below: A = (a 0.5) 0.5, 0.25, 1.0; B = 0.25, 0.75, 0.125; vertex (a 0.25) 1, 0.5, 0.5.
constexpr D3DCOLOR kA = 0x804040FF, kB = 0xFF40BF20, kVertex = 0x40FF8080;
const float a[3] = {unit(0x40), unit(0x40), 1.0f}, b[3] = {unit(0x40), unit(0xBF), unit(0x20)},
            v[3] = {1.0f, unit(0x80), unit(0x80)};
const float a_alpha = unit(0x80), v_alpha = unit(0x40);

TEST_F(PixelShaderTest, WhiteAndGouraud)
{
    draw_quad(pixel_shader("ps.1.0\ndef c0, 1.0, 1.0, 1.0, 1.0\nmov r0, c0\n"), kVertex, kNoCoordinates);
    EXPECT_THAT(pixel(32, 32), RgbNear(0xFFFFFFFF, 0));
    draw_quad(pixel_shader("ps.1.0\nmov r0, v0\n"), kVertex, kNoCoordinates);
    EXPECT_THAT(pixel(32, 32), RgbNear(kVertex, 1));
}

TEST_F(PixelShaderTest, TextureTimesVertexColourAndSelfIllumination)
{
    device_->SetTexture(0, texture({kA}));
    device_->SetTexture(1, texture({kB}));
    draw_quad(pixel_shader("ps.1.0\ntex t0\nmul r0, t0, v0\n"), kVertex, kNoCoordinates);
    EXPECT_THAT(pixel(32, 32), RgbNear(rgb(a[0] * v[0], a[1] * v[1], a[2] * v[2]), 1));
    draw_quad(pixel_shader("ps.1.0\ntex t0\nmov r0, t0\n"), kVertex, kNoCoordinates);
    EXPECT_THAT(pixel(32, 32), RgbNear(kA, 0));
    draw_quad(pixel_shader("ps.1.0\ntex t0\ntex t1\nmul r0, t0, v0\nadd r0, r0, t1\n"), kVertex, kNoCoordinates);
    EXPECT_THAT(pixel(32, 32), RgbNear(rgb(a[0] * v[0] + b[0], a[1] * v[1] + b[1], a[2] * v[2] + b[2]), 1));
}

TEST_F(PixelShaderTest, ReflectionCoIssuesColourAndAlpha)
{
    device_->SetTexture(1, texture({kB}));
    device_->SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
    device_->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device_->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    // Alpha comes from the vertex (0.25): a quarter of the texture over black.
    draw_quad(pixel_shader("ps.1.0\ntex t1\nmov r0.rgb, t1\n+mov r0.a, v0\n"), kVertex, kNoCoordinates);
    EXPECT_THAT(pixel(32, 32), RgbNear(rgb(b[0] * v_alpha, b[1] * v_alpha, b[2] * v_alpha), 1));
}

TEST_F(PixelShaderTest, DiffuseReflectionWeightsTheEnvironmentByDiffuseAlpha)
{
    device_->SetTexture(0, texture({kA}));
    device_->SetTexture(1, texture({kB}));
    draw_quad(pixel_shader("ps.1.0\ntex t0\ntex t1\nmul r0.rgb, v0, t0\n+mov r0.a, t0\nmad r0.rgb, t1, r0.a, r0\n"),
              kVertex, kNoCoordinates);
    EXPECT_THAT(
        pixel(32, 32),
        RgbNear(rgb(v[0] * a[0] + b[0] * a_alpha, v[1] * a[1] + b[1] * a_alpha, v[2] * a[2] + b[2] * a_alpha), 1));
}

TEST_F(PixelShaderTest, TextureBlendFollowsVertexAlpha)
{
    device_->SetTexture(0, texture({kA}));
    device_->SetTexture(1, texture({kB}));
    draw_quad(pixel_shader("ps.1.0\ntex t0\ntex t1\nmul r0, t1, v0\nmul r1, t0, v0\nlrp r0, v0.a, r0, r1\n"), kVertex,
              kNoCoordinates);
    auto expected = [&](int c) { return v_alpha * b[c] * v[c] + (1 - v_alpha) * a[c] * v[c]; };
    EXPECT_THAT(pixel(32, 32), RgbNear(rgb(expected(0), expected(1), expected(2)), 1));
}

TEST_F(PixelShaderTest, PerPixelDiffuseDotsTheNormalMapWithTheLightInTexcoord2)
{
    device_->SetTexture(0, texture({0xFFFFFFFF}));
    device_->SetTexture(1, texture({0xFF8080FF}));  // normal (0, 0, 1) after _bx2
    const float coordinates[4][4] = {{0.5f, 0.5f, 0, 1}, {0.5f, 0.5f, 0, 1}, {0.2f, 0.4f, 0.8f, 1}, {0, 0, 0, 1}};
    draw_quad(pixel_shader("ps.1.1\ntex t0\ntex t1\ntexcoord t2\nmov r0, t1_bx2\ndp3_sat r0.rgb, r0, t2\nmul r0, "
                           "r0, t0\n"),
              kVertex, coordinates);
    const float n = 2 * unit(0x80) - 1, dot = n * 0.2f + n * 0.4f + 1.0f * 0.8f;
    EXPECT_THAT(pixel(32, 32), RgbNear(rgb(dot, dot, dot), 2));
}

TEST_F(PixelShaderTest, CubicReflectionReflectsTheEyeVectorAboutTheNormal)
{
    const D3DCOLOR faces[6] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFF00, 0xFF00FFFF, 0xFFFF00FF};
    IDirect3DCubeTexture8* cube = cube_texture(faces);
    ASSERT_NE(cube, nullptr);
    device_->SetTexture(0, texture({0xFF8080FF}));  // normal (0, 0, 1)
    device_->SetTexture(3, cube);
    // Identity rows, eye vector (0.8, 0, 0.6) in the w components: R = (-0.8, 0, 0.6), the -x face.
    const float coordinates[4][4] = {{0.5f, 0.5f, 0, 1}, {1, 0, 0, 0.8f}, {0, 1, 0, 0}, {0, 0, 1, 0.6f}};
    const DWORD shader = pixel_shader(
        "ps.1.0\ntex t0\ntexm3x3pad t1, t0_bx2\ntexm3x3pad t2, t0_bx2\ntexm3x3vspec t3, t0_bx2\nmov r0, t3\n");
    draw_quad(shader, kVertex, coordinates);
    EXPECT_THAT(pixel(32, 32), RgbNear(faces[D3DCUBEMAP_FACE_NEGATIVE_X], 0));
    const float straight[4][4] = {{0.5f, 0.5f, 0, 1}, {1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 1}};
    draw_quad(shader, kVertex, straight);
    EXPECT_THAT(pixel(32, 32), RgbNear(faces[D3DCUBEMAP_FACE_POSITIVE_Z], 0));
}

TEST_F(PixelShaderTest, BumpEnvironmentOffsetsTheNextLookUp)
{
    device_->SetTexture(0, texture({0xFFBF8000}));  // du 0.75 -> +0.5, dv 0.5 -> 0
    device_->SetTexture(1, texture({0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF}));
    device_->SetTextureStageState(1, D3DTSS_MINFILTER, D3DTEXF_POINT);
    device_->SetTextureStageState(1, D3DTSS_MAGFILTER, D3DTEXF_POINT);
    const float coordinates[4][4] = {{0.5f, 0.5f, 0, 1}, {0.125f, 0.5f, 0, 1}, {0, 0, 0, 1}, {0, 0, 0, 1}};
    const DWORD shader = pixel_shader("ps.1.0\ntex t0\ntexbem t1, t0\nmov r0, t1\n");
    draw_quad(shader, kVertex, coordinates);
    EXPECT_THAT(pixel(32, 32), RgbNear(0xFFFF0000, 0));  // a zero matrix moves nothing
    device_->SetTextureStageState(1, D3DTSS_BUMPENVMAT00, float_bits(0.5f));
    device_->SetTextureStageState(1, D3DTSS_BUMPENVMAT11, float_bits(0.5f));
    draw_quad(shader, kVertex, coordinates);
    EXPECT_THAT(pixel(32, 32), RgbNear(0xFF00FF00, 0));  // u 0.125 + 0.25 lands on the second texel
}

// Colours of a 2x2 look-up texture, and the texels that address it.
constexpr D3DCOLOR kTopLeft = 0xFFFF0000, kTopRight = 0xFF00FF00, kBottomLeft = 0xFF0000FF, kBottomRight = 0xFFFFFF00;

TEST_F(PixelShaderTest, DependentReadsTakeTheirCoordinatesFromAnotherTextureRegister)
{
    struct Case {
        const char* program;
        D3DCOLOR address;  // the texel of stage 0 whose channels become stage 1's coordinates
        D3DCOLOR expected;
    };
    const Case cases[] = {
        // u from alpha, v from red.
        {"ps.1.0\ntex t0\ntexreg2ar t1, t0\nmov r0, t1\n", 0xC0400000, kTopRight},
        {"ps.1.0\ntex t0\ntexreg2ar t1, t0\nmov r0, t1\n", 0x40C00000, kBottomLeft},
        // u from green, v from blue.
        {"ps.1.1\ntex t0\ntexreg2gb t1, t0\nmov r0, t1\n", 0xFF00C0C0, kBottomRight},
        {"ps.1.1\ntex t0\ntexreg2gb t1, t0\nmov r0, t1\n", 0xFF0040C0, kBottomLeft},
        // u from red, v from green.
        {"ps.1.2\ntex t0\ntexreg2rgb t1, t0\nmov r0, t1\n", 0xFFC04000, kTopRight},
        {"ps.1.3\ntex t0\ntexreg2rgb t1, t0\nmov r0, t1\n", 0xFF40C0FF, kBottomLeft},
    };
    device_->SetTexture(1, texture_2x2(kTopLeft, kTopRight, kBottomLeft, kBottomRight, 1));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        device_->SetTexture(0, texture({c.address}));
        draw_quad(pixel_shader(c.program), kVertex, kNoCoordinates);
        EXPECT_THAT(pixel(32, 32), RgbNear(c.expected, 0));
    }
}

TEST_F(PixelShaderTest, DotProductOfTheCoordinatesWithATextureRegister)
{
    device_->SetTexture(0, texture({0xFFFF8000}));  // (1, 0.5, 0)
    device_->SetTexture(1, texture({0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF}));
    point_sampling(1);
    // texdp3tex: u = (0.3, 0.6, 0.9) . (1, 0.5, 0) = 0.6, the third texel of the row.
    const float third[4][4] = {{0.5f, 0.5f, 0, 1}, {0.3f, 0.6f, 0.9f, 1}, {0, 0, 0, 1}, {0, 0, 0, 1}};
    draw_quad(pixel_shader("ps.1.2\ntex t0\ntexdp3tex t1, t0\nmov r0, t1\n"), kVertex, third);
    EXPECT_THAT(pixel(32, 32), RgbNear(0xFF0000FF, 0));
    const float first[4][4] = {{0.5f, 0.5f, 0, 1}, {0.1f, 0.1f, 0.5f, 1}, {0, 0, 0, 1}, {0, 0, 0, 1}};
    draw_quad(pixel_shader("ps.1.2\ntex t0\ntexdp3tex t1, t0\nmov r0, t1\n"), kVertex, first);
    EXPECT_THAT(pixel(32, 32), RgbNear(0xFFFF0000, 0));
    // texdp3: the dot product itself in every channel, 0.25 + 0.5 * 0.5 = 0.5.
    const float half[4][4] = {{0.5f, 0.5f, 0, 1}, {0.25f, 0.5f, 0.7f, 1}, {0, 0, 0, 1}, {0, 0, 0, 1}};
    draw_quad(pixel_shader("ps.1.2\ntex t0\ntexdp3 t1, t0\nmov r0, t1\n"), kVertex, half);
    const float dot = 0.25f + 0.5f * unit(0x80);
    EXPECT_THAT(pixel(32, 32), RgbNear(rgb(dot, dot, dot), 1));
}

TEST_F(PixelShaderTest, ThreeByThreeMatrixProductBecomesTheRegisterValue)
{
    device_->SetTexture(0, texture({0xFF4080FF}));  // (0.25, 0.5, 1)
    // Rows pick x, y and three quarters of z.
    const float rows[4][4] = {{0.5f, 0.5f, 0, 1}, {1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 0.75f, 1}};
    draw_quad(pixel_shader("ps.1.2\ntex t0\ntexm3x3pad t1, t0\ntexm3x3pad t2, t0\ntexm3x3 t3, t0\nmov r0, t3\n"),
              kVertex, rows);
    EXPECT_THAT(pixel(32, 32), RgbNear(rgb(unit(0x40), unit(0x80), 0.75f), 1));
}

TEST_F(PixelShaderTest, MatrixDepthReplacesThePixelDepth)
{
    device_->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
    device_->SetRenderState(D3DRS_ZWRITEENABLE, 1);
    device_->SetTexture(0, texture({0xFFFFFFFF}));  // (1, 1, 1)
    const DWORD shader = pixel_shader("ps.1.3\ntex t0\ntexm3x2pad t1, t0\ntexm3x2depth t2, t0\nmov r0, v0\n");
    struct Case {
        float z;  // first row: depth = z / 1
        D3DCOLOR expected;
    };
    // A green quad at depth 0.5 drawn afterwards with "less" shows only over the farther depth.
    for (const Case c : {Case{0.25f, kVertex}, Case{0.75f, 0xFF00FF00}}) {
        const float rows[4][4] = {{0.5f, 0.5f, 0, 1}, {c.z, 0, 0, 1}, {1, 0, 0, 1}, {0, 0, 0, 1}};
        device_->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
        draw_quad(shader, kVertex, rows, false);
        device_->SetPixelShader(0);
        device_->SetVertexShader(shader_);
        device_->SetTexture(0, nullptr);
        device_->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESS);
        draw_rect(-1, 1, 1, -1, 0.5f, 0xFF00FF00);
        present();
        EXPECT_THAT(pixel(32, 32), RgbNear(c.expected, 1)) << c.z;
        device_->SetTexture(0, texture({0xFFFFFFFF}));
    }
}

TEST_F(PixelShaderTest, RefusesWhatTheCapsDoNotOffer)
{
    const shader::AssemblyResult ps14 = shader::assemble("ps.1.3\nmov r0, v0\n");
    ASSERT_TRUE(ps14.ok());
    DWORD handle = 0;
    EXPECT_EQ(device_->CreatePixelShader(ps14.tokens.data(), &handle), D3D_OK);
    const DWORD garbage[] = {0xFFFF0101, 0x12345678, 0x0000FFFF};
    EXPECT_EQ(device_->CreatePixelShader(garbage, &handle), D3DERR_INVALIDCALL);
    EXPECT_EQ(handle, 0u);
    const shader::AssemblyResult vs = shader::assemble("vs.1.1\nmov oPos, v0\n");
    EXPECT_EQ(device_->CreatePixelShader(vs.tokens.data(), &handle), D3DERR_INVALIDCALL);
    EXPECT_EQ(device_->SetPixelShader(99), D3DERR_INVALIDCALL);
}

class VertexShaderTest : public GlDeviceTest {
protected:
    DWORD vertex_shader(const char* text)
    {
        const shader::AssemblyResult assembled = shader::assemble(text);
        EXPECT_TRUE(assembled.ok()) << assembled.error;
        const DWORD declaration[] = {D3DVSD_STREAM(0), D3DVSD_REG(0, D3DVSDT_FLOAT3), D3DVSD_REG(1, D3DVSDT_D3DCOLOR),
                                     D3DVSD_SKIP(2), D3DVSD_END()};
        DWORD handle = 0;
        EXPECT_EQ(device_->CreateVertexShader(declaration, assembled.tokens.data(), &handle, 0), D3D_OK);
        return handle;
    }
};

TEST_F(VertexShaderTest, TransformsByConstantColumnsAndReadsColours)
{
    // c0..c3: columns of a matrix that halves x and y and moves x right by 0.5.
    const float columns[4][4] = {{0.5f, 0, 0, 0.5f}, {0, 0.5f, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    device_->SetVertexShaderConstant(0, columns, 4);
    const DWORD shader = vertex_shader("vs.1.1\nm4x4 oPos, v0, c0\nmov oD0, v1\n");
    device_->SetVertexShader(shader);
    clear(0xFF000000);
    draw_rect(-1, 1, 1, -1, 0.5f, 0xFF00FF00);  // lands on clip x 0..1, y -0.5..0.5
    present();
    EXPECT_THAT(pixel(48, 32), RgbNear(0xFF00FF00, 0));
    EXPECT_THAT(pixel(16, 32), RgbNear(0xFF000000, 0));
    EXPECT_THAT(pixel(48, 8), RgbNear(0xFF000000, 0));
}

TEST_F(VertexShaderTest, ArithmeticAndRelativeAddressing)
{
    // a0.x from c4.x (2.0) picks c[a0.x + 5] = c7 as the colour; rcp of c4.w scales it by 0.25.
    const float constants[5][4] = {{2, 0, 0, 4}, {0, 0, 0, 0}, {0.5f, 0.25f, 0.75f, 1}, {1, 0, 0, 1}, {0, 0, 1, 1}};
    device_->SetVertexShaderConstant(4, constants, 5);
    const DWORD shader = vertex_shader(
        "vs.1.1\nmov oPos, v0\nmov a0.x, c4.x\nmov r0, c[a0.x + 5]\nrcp r1.x, c4.w\nmul r0.xyz, r0, r1.x\n"
        "add r0.z, r0.z, c4.x\nmov oD0, r0\n");
    device_->SetVertexShader(shader);
    clear(0xFF000000);
    draw_rect(-1, 1, 1, -1, 0.5f, 0xFF00FF00);
    present();
    // c7 = (1, 0, 0, 1); x 0.25 gives red 0.25; blue 0 + 2 saturates to 1.
    EXPECT_THAT(pixel(32, 32), RgbNear(rgb(0.25f, 0.0f, 1.0f), 1));
}

TEST_F(VertexShaderTest, InvalidTokensAreRefusedWithHandleZero)
{
    const DWORD declaration[] = {D3DVSD_STREAM(0), D3DVSD_REG(0, D3DVSDT_FLOAT3), D3DVSD_END()};
    const DWORD truncated[] = {0xFFFE0101, 1, 0x800F0000, 0x12345678};  // a source that is no parameter
    DWORD handle = 7;
    EXPECT_EQ(device_->CreateVertexShader(declaration, truncated, &handle, 0), D3DERR_INVALIDCALL);
    EXPECT_EQ(handle, 0u);
    const shader::AssemblyResult pixel_program = shader::assemble("ps.1.1\nmov r0, v0\n");
    EXPECT_EQ(device_->CreateVertexShader(declaration, pixel_program.tokens.data(), &handle, 0), D3DERR_INVALIDCALL);
}

}  // namespace
}  // namespace d3d8::test
