// Textures, surfaces, render targets and buffers on the real back end.

#include <gmock/gmock.h>

#include <array>
#include <cstring>

#include "tests/d3d8/gl_device_fixture.h"

namespace d3d8::test {
namespace {

// Stage 0 shows its texture's colour, or its alpha as grey.
void show_texture(IDirect3DDevice8* device, bool alpha)
{
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE | (alpha ? D3DTA_ALPHAREPLICATE : 0));
}

IDirect3DTexture8* make_texture(IDirect3DDevice8* device, UINT width, UINT height, D3DFORMAT format,
                                const std::vector<BYTE>& level0, UINT levels = 1)
{
    IDirect3DTexture8* texture = nullptr;
    EXPECT_EQ(device->CreateTexture(width, height, levels, 0, format, D3DPOOL_MANAGED, &texture), D3D_OK);
    if (!texture) return nullptr;
    D3DLOCKED_RECT locked{};
    EXPECT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
    if (locked.pBits) std::memcpy(locked.pBits, level0.data(), level0.size());
    EXPECT_EQ(texture->UnlockRect(0), D3D_OK);
    return texture;
}

// A 4x4 image whose two left columns hold `left` and two right columns `right`
// (each one texel's bytes).
std::vector<BYTE> halves(const std::vector<BYTE>& left, const std::vector<BYTE>& right)
{
    std::vector<BYTE> pixels;
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x)
            pixels.insert(pixels.end(), (x < 2 ? left : right).begin(), (x < 2 ? left : right).end());
    }
    return pixels;
}

std::vector<BYTE> u16(WORD value) { return {BYTE(value), BYTE(value >> 8)}; }
std::vector<BYTE> u32(DWORD value) { return {BYTE(value), BYTE(value >> 8), BYTE(value >> 16), BYTE(value >> 24)}; }

// One 4x4 DXT colour block: red (index 0) on the left two columns, blue (index 1) on the right.
std::vector<BYTE> dxt_colour_block() { return {0x00, 0xF8, 0x1F, 0x00, 0x50, 0x50, 0x50, 0x50}; }

struct FormatCase {
    const char* name;
    D3DFORMAT format;
    std::vector<BYTE> pixels;
    D3DCOLOR left, right;  // expected RGB
    int left_alpha, right_alpha;
};

void PrintTo(const FormatCase& c, std::ostream* out) { *out << c.name; }

std::vector<FormatCase> format_cases()
{
    std::vector<BYTE> dxt3 = {0x88, 0xFF, 0x88, 0xFF, 0x88, 0xFF, 0x88, 0xFF};
    for (BYTE b : dxt_colour_block()) dxt3.push_back(b);
    // DXT5 alpha: endpoints 255 and 0; index 1 (alpha 0) on the left, index 0 (255) on the right.
    const std::uint64_t indices = 9ull | 9ull << 12 | 9ull << 24 | 9ull << 36;
    std::vector<BYTE> dxt5 = {0xFF, 0x00};
    for (int i = 0; i < 6; ++i) dxt5.push_back(BYTE(indices >> (8 * i)));
    for (BYTE b : dxt_colour_block()) dxt5.push_back(b);
    return {
        {"A8R8G8B8", D3DFMT_A8R8G8B8, halves(u32(0x80FF0000), u32(0xFF00FF00)), kRed, kGreen, 0x80, 0xFF},
        {"X8R8G8B8", D3DFMT_X8R8G8B8, halves(u32(0x00FF0000), u32(0x000000FF)), kRed, kBlue, 0xFF, 0xFF},
        {"R8G8B8", D3DFMT_R8G8B8, halves({0x00, 0x00, 0xFF}, {0xFF, 0x00, 0x00}), kRed, kBlue, 0xFF, 0xFF},
        {"R5G6B5", D3DFMT_R5G6B5, halves(u16(0xF800), u16(0x07E0)), kRed, kGreen, 0xFF, 0xFF},
        {"X1R5G5B5", D3DFMT_X1R5G5B5, halves(u16(0x7C00), u16(0x001F)), kRed, kBlue, 0xFF, 0xFF},
        {"A1R5G5B5", D3DFMT_A1R5G5B5, halves(u16(0x7C00), u16(0x83E0)), kRed, kGreen, 0x00, 0xFF},
        {"A4R4G4B4", D3DFMT_A4R4G4B4, halves(u16(0x8F00), u16(0xF0F0)), kRed, kGreen, 0x88, 0xFF},
        {"X4R4G4B4", D3DFMT_X4R4G4B4, halves(u16(0x0F00), u16(0x000F)), kRed, kBlue, 0xFF, 0xFF},
        {"R3G3B2", D3DFMT_R3G3B2, halves({0xE0}, {0x03}), kRed, kBlue, 0xFF, 0xFF},
        {"A8", D3DFMT_A8, halves({0x40}, {0xFF}), 0xFF000000, 0xFF000000, 0x40, 0xFF},
        {"DXT1", D3DFMT_DXT1, dxt_colour_block(), kRed, kBlue, 0xFF, 0xFF},
        {"DXT2", D3DFMT_DXT2, dxt3, kRed, kBlue, 0x88, 0xFF},
        {"DXT3", D3DFMT_DXT3, dxt3, kRed, kBlue, 0x88, 0xFF},
        {"DXT4", D3DFMT_DXT4, dxt5, kRed, kBlue, 0x00, 0xFF},
        {"DXT5", D3DFMT_DXT5, dxt5, kRed, kBlue, 0x00, 0xFF},
    };
}

class TextureFormatTest : public GlDeviceTest, public ::testing::WithParamInterface<FormatCase> {};

TEST_P(TextureFormatTest, UploadsAndSamplesEachTexel)
{
    const FormatCase& c = GetParam();
    IDirect3DTexture8* texture = own(make_texture(device_, 4, 4, c.format, c.pixels));
    ASSERT_NE(texture, nullptr);
    device_->SetTexture(0, texture);
    show_texture(device_, false);
    clear(0xFF202020);
    draw_rect(-1, 1, 1, -1, 0.5f, kRed);
    present();
    EXPECT_THAT(pixel(8, 32), RgbNear(c.left, 1));
    EXPECT_THAT(pixel(56, 32), RgbNear(c.right, 1));
    show_texture(device_, true);
    draw_rect(-1, 1, 1, -1, 0.5f, kRed);
    present();
    EXPECT_NEAR(red(pixel(8, 32)), c.left_alpha, 1);
    EXPECT_NEAR(red(pixel(56, 32)), c.right_alpha, 1);
}

INSTANTIATE_TEST_SUITE_P(Formats, TextureFormatTest, ::testing::ValuesIn(format_cases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(GlDeviceTest, WrapRepeatsAndClampStretchesTheEdge)
{
    // Two texels, red then green; u runs 0..2 across the screen.
    IDirect3DTexture8* texture =
        own(make_texture(device_, 2, 1, D3DFMT_A8R8G8B8, {0x00, 0x00, 0xFF, 0xFF, 0x00, 0xFF, 0x00, 0xFF}));
    device_->SetTexture(0, texture);
    show_texture(device_, false);
    struct Case {
        DWORD mode;
        D3DCOLOR at_40;
    };
    for (const Case c : {Case{D3DTADDRESS_WRAP, kRed}, Case{D3DTADDRESS_CLAMP, kGreen}}) {
        device_->SetTextureStageState(0, D3DTSS_ADDRESSU, c.mode);
        clear(kBlue);
        draw_rect(-1, 1, 1, -1, 0.5f, kRed, 0, 0, 2, 1);
        present();
        EXPECT_THAT(pixel(8, 32), RgbNear(kRed, 0)) << c.mode;
        EXPECT_THAT(pixel(24, 32), RgbNear(kGreen, 0)) << c.mode;
        EXPECT_THAT(pixel(40, 32), RgbNear(c.at_40, 0)) << c.mode;
    }
}

TEST_F(GlDeviceTest, MipLevelsAreSeparateAndLocksReadBack)
{
    IDirect3DTexture8* texture = nullptr;
    ASSERT_EQ(device_->CreateTexture(8, 4, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture), D3D_OK);
    own(texture);
    EXPECT_EQ(texture->GetLevelCount(), 4u);  // 8x4, 4x2, 2x1, 1x1
    D3DSURFACE_DESC desc{};
    ASSERT_EQ(texture->GetLevelDesc(1, &desc), D3D_OK);
    EXPECT_EQ(desc.Width, 4u);
    EXPECT_EQ(desc.Height, 2u);
    EXPECT_EQ(desc.Size, 32u);
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(texture->LockRect(1, &locked, nullptr, 0), D3D_OK);
    EXPECT_EQ(locked.Pitch, 16);
    for (int i = 0; i < 8; ++i) static_cast<DWORD*>(locked.pBits)[i] = 0xFF000000u | DWORD(i);
    ASSERT_EQ(texture->UnlockRect(1), D3D_OK);
    ASSERT_EQ(texture->LockRect(1, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    EXPECT_EQ(static_cast<DWORD*>(locked.pBits)[5], 0xFF000005u);
    EXPECT_EQ(texture->UnlockRect(1), D3D_OK);
    EXPECT_EQ(texture->UnlockRect(1), D3DERR_INVALIDCALL);
    EXPECT_EQ(texture->LockRect(4, &locked, nullptr, 0), D3DERR_INVALIDCALL);
}

TEST_F(GlDeviceTest, RenderTargetTexturesSampleUpright)
{
    IDirect3DTexture8* target = nullptr;
    ASSERT_EQ(device_->CreateTexture(kSize, kSize, 1, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT, &target),
              D3D_OK);
    own(target);
    IDirect3DSurface8* level = nullptr;
    ASSERT_EQ(target->GetSurfaceLevel(0, &level), D3D_OK);
    IDirect3DSurface8* back = nullptr;
    IDirect3DSurface8* depth = nullptr;
    ASSERT_EQ(device_->GetRenderTarget(&back), D3D_OK);
    ASSERT_EQ(device_->GetDepthStencilSurface(&depth), D3D_OK);
    ASSERT_EQ(device_->SetRenderTarget(level, nullptr), D3D_OK);
    level->Release();
    ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET, kBlue, 1.0f, 0), D3D_OK);
    draw_rect(-1, 1, 1, 0, 0.5f, kRed);  // the top half of the target
    ASSERT_EQ(device_->SetRenderTarget(back, depth), D3D_OK);
    back->Release();
    depth->Release();

    device_->SetTexture(0, target);
    show_texture(device_, false);
    clear(kGreen);
    draw_rect(-1, 1, 1, -1, 0.5f, kGreen);
    present();
    EXPECT_THAT(pixel(32, 8), RgbNear(kRed, 0));
    EXPECT_THAT(pixel(32, 56), RgbNear(kBlue, 0));
}

TEST_F(GlDeviceTest, CubeTexturesFillThroughAStagingCopy)
{
    const D3DCOLOR faces[6] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFF00, 0xFF00FFFF, 0xFFFF00FF};
    IDirect3DCubeTexture8* staging = nullptr;
    ASSERT_EQ(device_->CreateCubeTexture(4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &staging), D3D_OK);
    own(staging);
    for (DWORD face = 0; face < 6; ++face) {
        IDirect3DSurface8* surface = nullptr;
        ASSERT_EQ(staging->GetCubeMapSurface(D3DCUBEMAP_FACES(face), 0, &surface), D3D_OK);
        D3DLOCKED_RECT locked{};
        ASSERT_EQ(surface->LockRect(&locked, nullptr, 0), D3D_OK);
        for (int i = 0; i < 16; ++i) static_cast<DWORD*>(locked.pBits)[i] = faces[face];
        surface->UnlockRect();
        surface->Release();
    }
    IDirect3DCubeTexture8* cube = nullptr;
    ASSERT_EQ(device_->CreateCubeTexture(4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &cube), D3D_OK);
    own(cube);
    ASSERT_EQ(device_->UpdateTexture(staging, cube), D3D_OK);

    struct CubeVertex {
        float x, y, z;
        float s, t, r;
    };
    const DWORD declaration[] = {D3DVSD_STREAM(0), D3DVSD_REG(D3DVSDE_POSITION, D3DVSDT_FLOAT3),
                                 D3DVSD_REG(D3DVSDE_TEXCOORD0, D3DVSDT_FLOAT3), D3DVSD_END()};
    DWORD shader = 0;
    ASSERT_EQ(device_->CreateVertexShader(declaration, nullptr, &shader, 0), D3D_OK);
    device_->SetVertexShader(shader);
    device_->SetTexture(0, cube);
    show_texture(device_, false);
    const float directions[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (int face = 0; face < 6; ++face) {
        const float* d = directions[face];
        const CubeVertex quad[4] = {{-1, 1, 0.5f, d[0], d[1], d[2]},
                                    {1, 1, 0.5f, d[0], d[1], d[2]},
                                    {-1, -1, 0.5f, d[0], d[1], d[2]},
                                    {1, -1, 0.5f, d[0], d[1], d[2]}};
        device_->SetStreamSource(0, vertex_buffer(quad, sizeof quad), sizeof(CubeVertex));
        clear(0xFF000000);
        ASSERT_EQ(device_->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), D3D_OK);
        present();
        EXPECT_THAT(pixel(32, 32), RgbNear(faces[face], 0)) << "face " << face;
    }
    device_->SetVertexShader(shader_);
    device_->DeleteVertexShader(shader);
}

TEST_F(GlDeviceTest, DynamicBuffersKeepDrawnDataAcrossDiscardAndNoOverwrite)
{
    IDirect3DVertexBuffer8* buffer = nullptr;
    ASSERT_EQ(device_->CreateVertexBuffer(8 * sizeof(Vertex), D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, 0, D3DPOOL_DEFAULT,
                                          &buffer),
              D3D_OK);
    own(buffer);
    device_->SetStreamSource(0, buffer, sizeof(Vertex));
    auto quad = [](float x1, float x2, D3DCOLOR colour) {
        return std::array<Vertex, 4>{Vertex{x1, 1, 0.5f, colour, 0, 0}, Vertex{x2, 1, 0.5f, colour, 0, 0},
                                     Vertex{x1, -1, 0.5f, colour, 0, 0}, Vertex{x2, -1, 0.5f, colour, 0, 0}};
    };
    auto write = [&](UINT first, const std::array<Vertex, 4>& vertices, DWORD flags) {
        BYTE* data = nullptr;
        ASSERT_EQ(buffer->Lock(first * sizeof(Vertex), sizeof vertices, &data, flags | D3DLOCK_NOSYSLOCK), D3D_OK);
        std::memcpy(data, vertices.data(), sizeof vertices);
        ASSERT_EQ(buffer->Unlock(), D3D_OK);
    };
    clear(0xFF000000);
    write(0, quad(-1.0f, -0.5f, kRed), D3DLOCK_DISCARD);
    ASSERT_EQ(device_->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), D3D_OK);
    write(4, quad(-0.5f, 0.0f, kGreen), D3DLOCK_NOOVERWRITE);
    ASSERT_EQ(device_->DrawPrimitive(D3DPT_TRIANGLESTRIP, 4, 2), D3D_OK);
    // Full: start again at 0; the draws made so far keep what they drew.
    write(0, quad(0.0f, 0.5f, kBlue), D3DLOCK_DISCARD);
    ASSERT_EQ(device_->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), D3D_OK);
    write(4, quad(0.5f, 1.0f, 0xFFFFFFFF), D3DLOCK_NOOVERWRITE);
    ASSERT_EQ(device_->DrawPrimitive(D3DPT_TRIANGLESTRIP, 4, 2), D3D_OK);
    present();
    EXPECT_THAT(pixel(8, 32), RgbNear(kRed, 0));
    EXPECT_THAT(pixel(24, 32), RgbNear(kGreen, 0));
    EXPECT_THAT(pixel(40, 32), RgbNear(kBlue, 0));
    EXPECT_THAT(pixel(56, 32), RgbNear(0xFFFFFFFF, 0));
}

TEST_F(GlDeviceTest, BuffersRefuseBadLocks)
{
    IDirect3DVertexBuffer8* buffer = nullptr;
    ASSERT_EQ(device_->CreateVertexBuffer(64, D3DUSAGE_WRITEONLY, 0, D3DPOOL_MANAGED, &buffer), D3D_OK);
    own(buffer);
    BYTE* data = nullptr;
    EXPECT_EQ(buffer->Lock(60, 8, &data, 0), D3DERR_INVALIDCALL);
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(buffer->Lock(65, 0, &data, 0), D3DERR_INVALIDCALL);
    ASSERT_EQ(buffer->Lock(32, 0, &data, 0), D3D_OK);             // to the end
    EXPECT_EQ(buffer->Lock(0, 0, &data, 0), D3DERR_INVALIDCALL);  // already locked
    EXPECT_EQ(buffer->Unlock(), D3D_OK);
    EXPECT_EQ(buffer->Unlock(), D3DERR_INVALIDCALL);
    IDirect3DVertexBuffer8* empty = nullptr;
    EXPECT_EQ(device_->CreateVertexBuffer(0, 0, 0, D3DPOOL_MANAGED, &empty), D3DERR_INVALIDCALL);
    EXPECT_EQ(empty, nullptr);
}

TEST_F(GlDeviceTest, TexturesRefuseUnsupportedRequests)
{
    IDirect3DTexture8* texture = reinterpret_cast<IDirect3DTexture8*>(1);
    EXPECT_EQ(device_->CreateTexture(4, 4, 1, 0, D3DFMT_P8, D3DPOOL_MANAGED, &texture), D3DERR_INVALIDCALL);
    EXPECT_EQ(texture, nullptr);
    EXPECT_EQ(device_->CreateTexture(0, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture), D3DERR_INVALIDCALL);
    EXPECT_EQ(device_->CreateTexture(1u << 20, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture),
              D3DERR_INVALIDCALL);
    // A default-pool texture cannot be locked.
    ASSERT_EQ(device_->CreateTexture(4, 4, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &texture),
              D3D_OK);
    own(texture);
    D3DLOCKED_RECT locked{};
    EXPECT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3DERR_INVALIDCALL);
}

}  // namespace
}  // namespace d3d8::test
