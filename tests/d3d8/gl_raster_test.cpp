// Rasterisation on the real back end: clearing, viewports, culling, depth,
// blending, primitive types and the read-back orientation.

#include <gmock/gmock.h>

#include <cstdint>

#include "tests/d3d8/gl_device_fixture.h"

namespace d3d8::test {
namespace {

using ::testing::Each;

TEST_F(GlDeviceTest, ClearFillsTheViewportFromTheTopLeftCorner)
{
    clear(kBlue);
    const D3DVIEWPORT8 top_left{0, 0, 32, 16, 0.0f, 1.0f};
    ASSERT_EQ(device_->SetViewport(&top_left), D3D_OK);
    clear(kRed);
    present();
    EXPECT_THAT(pixel(0, 0), RgbNear(kRed, 0));
    EXPECT_THAT(pixel(31, 15), RgbNear(kRed, 0));
    EXPECT_THAT(pixel(32, 0), RgbNear(kBlue, 0));
    EXPECT_THAT(pixel(0, 16), RgbNear(kBlue, 0));
    EXPECT_THAT(pixel(63, 63), RgbNear(kBlue, 0));
}

TEST_F(GlDeviceTest, ClearWithRectanglesTouchesOnlyThem)
{
    clear(kBlue);
    const D3DRECT rects[] = {{0, 0, 8, 8}, {56, 56, 64, 64}};
    ASSERT_EQ(device_->Clear(2, rects, D3DCLEAR_TARGET, kGreen, 1.0f, 0), D3D_OK);
    present();
    EXPECT_THAT(pixel(0, 0), RgbNear(kGreen, 0));
    EXPECT_THAT(pixel(63, 63), RgbNear(kGreen, 0));
    EXPECT_THAT(pixel(32, 32), RgbNear(kBlue, 0));
}

TEST_F(GlDeviceTest, DrawingLandsInTheViewportWithTheTopLeftOrigin)
{
    clear(kBlue);
    const D3DVIEWPORT8 bottom_right{32, 32, 32, 32, 0.0f, 1.0f};
    ASSERT_EQ(device_->SetViewport(&bottom_right), D3D_OK);
    // The upper half of the viewport in clip space (y up) is the upper half on screen.
    draw_rect(-1, 1, 1, 0, 0.5f, kRed);
    present();
    EXPECT_THAT(pixel(40, 36), RgbNear(kRed, 0));
    EXPECT_THAT(pixel(40, 60), RgbNear(kBlue, 0));
    EXPECT_THAT(pixel(10, 10), RgbNear(kBlue, 0));
}

TEST_F(GlDeviceTest, ScreenshotRowsRunTopDown)
{
    clear(kBlue);
    draw_rect(-1, 1, 1, 0.5f, 0.5f, kRed);  // the top quarter
    present();
    EXPECT_THAT(pixel(32, 2), RgbNear(kRed, 0));
    EXPECT_THAT(pixel(32, 61), RgbNear(kBlue, 0));
}

// A triangle whose corners run clockwise on screen (y down), and its mirror.
const std::vector<Vertex> kClockwise = {
    {-1, 1, 0.5f, kRed, 0, 0}, {1, 1, 0.5f, kRed, 0, 0}, {-1, -1, 0.5f, kRed, 0, 0}};
const std::vector<Vertex> kCounterClockwise = {
    {-1, 1, 0.5f, kGreen, 0, 0}, {-1, -1, 0.5f, kGreen, 0, 0}, {1, 1, 0.5f, kGreen, 0, 0}};

struct CullCase {
    DWORD mode;
    bool clockwise_drawn;
    bool counter_clockwise_drawn;
};

void PrintTo(const CullCase& c, std::ostream* out) { *out << "cull mode " << c.mode; }

class CullTest : public GlDeviceTest, public ::testing::WithParamInterface<CullCase> {};

TEST_P(CullTest, CullsTrianglesByTheirWindingOnScreen)
{
    const CullCase c = GetParam();
    device_->SetRenderState(D3DRS_CULLMODE, c.mode);
    clear(kBlue);
    draw(D3DPT_TRIANGLELIST, kClockwise, 1);
    present();
    EXPECT_THAT(pixel(4, 4), RgbNear(c.clockwise_drawn ? kRed : kBlue, 0));
    clear(kBlue);
    draw(D3DPT_TRIANGLELIST, kCounterClockwise, 1);
    present();
    EXPECT_THAT(pixel(4, 4), RgbNear(c.counter_clockwise_drawn ? kGreen : kBlue, 0));
}

INSTANTIATE_TEST_SUITE_P(Modes, CullTest,
                         ::testing::Values(CullCase{D3DCULL_NONE, true, true}, CullCase{D3DCULL_CW, false, true},
                                           CullCase{D3DCULL_CCW, true, false}),
                         [](const auto& info) { return std::to_string(info.param.mode); });

TEST_F(GlDeviceTest, DepthTestUsesTheZeroToOneRange)
{
    device_->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
    device_->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
    clear(kBlue);
    draw_rect(-1, 1, 0, -1, 0.2f, kRed);      // left half near
    draw_rect(-1, 1, 1, -1, 0.8f, kGreen);    // whole screen far: loses on the left
    draw_rect(0.5f, 1, 1, -1, 0.0f, kWhite);  // z 0 is the near plane and is drawn
    present();
    EXPECT_THAT(pixel(10, 32), RgbNear(kRed, 0));
    EXPECT_THAT(pixel(40, 32), RgbNear(kGreen, 0));
    EXPECT_THAT(pixel(60, 32), RgbNear(kWhite, 0));

    // Without depth writes the far rectangle does not protect what lies behind it.
    clear(kBlue);
    device_->SetRenderState(D3DRS_ZWRITEENABLE, 0);
    draw_rect(-1, 1, 1, -1, 0.3f, kRed);
    draw_rect(-1, 1, 1, -1, 0.9f, kGreen);
    present();
    EXPECT_THAT(pixel(32, 32), RgbNear(kGreen, 0));
}

struct BlendCase {
    const char* name;
    DWORD source;
    DWORD destination;
    D3DCOLOR expected;  // drawing 50%-alpha red over blue
};

void PrintTo(const BlendCase& c, std::ostream* out) { *out << c.name; }

class BlendTest : public GlDeviceTest, public ::testing::WithParamInterface<BlendCase> {};

TEST_P(BlendTest, BlendsSourceOverDestination)
{
    const BlendCase c = GetParam();
    clear(kBlue);
    device_->SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
    device_->SetRenderState(D3DRS_SRCBLEND, c.source);
    device_->SetRenderState(D3DRS_DESTBLEND, c.destination);
    draw_rect(-1, 1, 1, -1, 0.5f, 0x80FF0000);
    present();
    EXPECT_THAT(pixel(32, 32), RgbNear(c.expected, 2));
}

INSTANTIATE_TEST_SUITE_P(Pairs, BlendTest,
                         ::testing::Values(BlendCase{"OneZero", D3DBLEND_ONE, D3DBLEND_ZERO, 0xFF0000},
                                           BlendCase{"AlphaBlend", D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, 0x80007F},
                                           BlendCase{"Additive", D3DBLEND_ONE, D3DBLEND_ONE, 0xFF00FF},
                                           BlendCase{"AdditiveByAlpha", D3DBLEND_SRCALPHA, D3DBLEND_ONE, 0x8000FF},
                                           BlendCase{"Premultiplied", D3DBLEND_ONE, D3DBLEND_INVSRCALPHA, 0xFF007F},
                                           BlendCase{"Darkening", D3DBLEND_ZERO, D3DBLEND_INVSRCCOLOR, 0x0000FF}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(GlDeviceTest, DrawsEachPrimitiveType)
{
    struct Case {
        D3DPRIMITIVETYPE type;
        std::vector<Vertex> vertices;
        UINT primitives;
        std::vector<std::pair<UINT, UINT>> lit;  // pixels the primitive covers
    };
    const float px = 2.0f / kSize;  // one pixel in clip space
    auto at = [&](float x, float y) { return Vertex{-1 + (x + 0.5f) * px, 1 - (y + 0.5f) * px, 0.5f, kWhite, 0, 0}; };
    const std::vector<Case> cases = {
        {D3DPT_POINTLIST, {at(5, 5), at(20, 30)}, 2, {{5, 5}, {20, 30}}},
        {D3DPT_LINELIST, {at(2, 10), at(60, 10), at(2, 40), at(60, 40)}, 2, {{30, 10}, {30, 40}}},
        {D3DPT_LINESTRIP, {at(2, 10), at(60, 10), at(60, 50)}, 2, {{30, 10}, {60, 30}}},
        {D3DPT_TRIANGLELIST,
         {at(0, 0), at(20, 0), at(0, 20), at(40, 40), at(63, 40), at(40, 63)},
         2,
         {{3, 3}, {43, 43}}},
        {D3DPT_TRIANGLESTRIP, {at(0, 0), at(63, 0), at(0, 31), at(63, 31)}, 2, {{3, 28}, {60, 3}, {32, 16}}},
        {D3DPT_TRIANGLEFAN, {at(32, 32), at(0, 0), at(63, 0), at(63, 63)}, 2, {{32, 5}, {58, 32}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        clear(0xFF000000);
        draw(c.type, c.vertices, c.primitives);
        present();
        for (auto [x, y] : c.lit) EXPECT_THAT(pixel(x, y), RgbNear(kWhite, 0)) << x << "," << y;
        EXPECT_THAT(pixel(10, 55), RgbNear(0xFF000000, 0));
    }
}

TEST_F(GlDeviceTest, IndexedDrawsAddTheBaseVertex)
{
    std::vector<Vertex> vertices(8, Vertex{0, 0, 0.5f, kRed, 0, 0});
    // Vertices 4..7 form a green full-screen quad.
    vertices[4] = {-1, 1, 0.5f, kGreen, 0, 0};
    vertices[5] = {1, 1, 0.5f, kGreen, 0, 0};
    vertices[6] = {-1, -1, 0.5f, kGreen, 0, 0};
    vertices[7] = {1, -1, 0.5f, kGreen, 0, 0};
    IDirect3DVertexBuffer8* buffer = vertex_buffer(vertices.data(), UINT(vertices.size() * sizeof(Vertex)));
    IDirect3DIndexBuffer8* indices = nullptr;
    ASSERT_EQ(device_->CreateIndexBuffer(12, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_MANAGED, &indices), D3D_OK);
    own(indices);
    BYTE* data = nullptr;
    ASSERT_EQ(indices->Lock(0, 0, &data, 0), D3D_OK);
    const WORD list[] = {0, 1, 2, 2, 1, 3};
    std::memcpy(data, list, sizeof list);
    indices->Unlock();
    device_->SetStreamSource(0, buffer, sizeof(Vertex));
    device_->SetIndices(indices, 4);
    clear(kBlue);
    ASSERT_EQ(device_->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 4, 0, 2), D3D_OK);
    present();
    EXPECT_THAT(pixel(5, 5), RgbNear(kGreen, 0));
    EXPECT_THAT(pixel(60, 60), RgbNear(kGreen, 0));
}

TEST_F(GlDeviceTest, DrawsPastTheEndOfABufferAreRefused)
{
    std::vector<Vertex> vertices(3, Vertex{0, 0, 0.5f, kRed, 0, 0});
    IDirect3DVertexBuffer8* buffer = vertex_buffer(vertices.data(), UINT(vertices.size() * sizeof(Vertex)));
    device_->SetStreamSource(0, buffer, sizeof(Vertex));
    EXPECT_EQ(device_->DrawPrimitive(D3DPT_TRIANGLELIST, 1, 1), D3DERR_INVALIDCALL);
    EXPECT_EQ(device_->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1), D3D_OK);
    EXPECT_EQ(device_->DrawPrimitive(D3DPRIMITIVETYPE(9), 0, 1), D3DERR_INVALIDCALL);
    device_->SetVertexShader(0);
    EXPECT_EQ(device_->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1), D3DERR_INVALIDCALL);
}

}  // namespace
}  // namespace d3d8::test

namespace d3d8::test {
namespace {

TEST_F(GlDeviceTest, ShortPositionsAndTextureCoordinatesReadAsIntegers)
{
    // Positions as SHORT4 (x, y, z, w) scaled by the world matrix; texture coordinates as SHORT2.
    struct ShortVertex {
        std::int16_t x, y, z, w;
        D3DCOLOR colour;
        std::int16_t u, v;
    };
    const DWORD declaration[] = {D3DVSD_STREAM(0), D3DVSD_REG(D3DVSDE_POSITION, D3DVSDT_SHORT4),
                                 D3DVSD_REG(D3DVSDE_DIFFUSE, D3DVSDT_D3DCOLOR),
                                 D3DVSD_REG(D3DVSDE_TEXCOORD0, D3DVSDT_SHORT2), D3DVSD_END()};
    DWORD shader = 0;
    ASSERT_EQ(device_->CreateVertexShader(declaration, nullptr, &shader, 0), D3D_OK);
    device_->SetVertexShader(shader);
    D3DMATRIX world{};
    world.m[0][0] = world.m[1][1] = 0.01f;
    world.m[2][2] = world.m[3][3] = 1.0f;
    device_->SetTransform(D3DTS_WORLD, &world);
    IDirect3DTexture8* texture = nullptr;
    ASSERT_EQ(device_->CreateTexture(2, 1, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture), D3D_OK);
    own(texture);
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
    static_cast<DWORD*>(locked.pBits)[0] = 0xFFFF0000;
    static_cast<DWORD*>(locked.pBits)[1] = 0xFF00FF00;
    texture->UnlockRect(0);
    device_->SetTexture(0, texture);
    device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    device_->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    // The bottom-right quadrant, u from 0 to 1.
    const ShortVertex quad[4] = {{0, 0, 0, 1, 0xFFFFFFFF, 0, 0},
                                 {100, 0, 0, 1, 0xFFFFFFFF, 1, 0},
                                 {0, -100, 0, 1, 0xFFFFFFFF, 0, 1},
                                 {100, -100, 0, 1, 0xFFFFFFFF, 1, 1}};
    device_->SetStreamSource(0, vertex_buffer(quad, sizeof quad), sizeof(ShortVertex));
    clear(0xFF0000FF);
    ASSERT_EQ(device_->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), D3D_OK);
    present();
    EXPECT_THAT(pixel(40, 48), RgbNear(0xFFFF0000, 0));
    EXPECT_THAT(pixel(56, 48), RgbNear(0xFF00FF00, 0));
    EXPECT_THAT(pixel(16, 16), RgbNear(0xFF0000FF, 0));
    device_->SetVertexShader(shader_);
}

TEST_F(GlDeviceTest, MipFilteringPicksTheLevelForTheFootprint)
{
    // 64x64 level 0 red, 32x32 level 1 green, ...; drawn at 32x32 pixels, point mip filtering takes level 1.
    IDirect3DTexture8* texture = nullptr;
    ASSERT_EQ(device_->CreateTexture(64, 64, 2, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, &texture), D3D_OK);
    own(texture);
    const DWORD colours[2] = {0xFFFF0000, 0xFF00FF00};
    for (UINT level = 0; level < 2; ++level) {
        D3DLOCKED_RECT locked{};
        ASSERT_EQ(texture->LockRect(level, &locked, nullptr, 0), D3D_OK);
        const UINT side = 64 >> level;
        for (UINT i = 0; i < side * side; ++i) static_cast<DWORD*>(locked.pBits)[i] = colours[level];
        texture->UnlockRect(level);
    }
    device_->SetTexture(0, texture);
    device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    device_->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device_->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_POINT);
    device_->SetTextureStageState(0, D3DTSS_MIPFILTER, D3DTEXF_NONE);
    clear(0xFF000000);
    draw_rect(-1, 1, 0, 0, 0.5f, 0xFFFFFFFF);
    present();
    EXPECT_THAT(pixel(16, 16), RgbNear(0xFFFF0000, 0));  // no mip filter: level 0 only
    device_->SetTextureStageState(0, D3DTSS_MIPFILTER, D3DTEXF_POINT);
    draw_rect(-1, 1, 0, 0, 0.5f, 0xFFFFFFFF);
    present();
    EXPECT_THAT(pixel(16, 16), RgbNear(0xFF00FF00, 0));
}

}  // namespace
}  // namespace d3d8::test
