// The OpenGL back end's Direct3D object: adapters, formats, caps and device creation.

#include <SDL.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "platform/d3d8/caps.h"
#include "platform/d3d8/d3d8.h"

namespace d3d8 {
namespace {

class GlObjectTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
        d3d_ = Direct3DCreate8(D3D_SDK_VERSION);
        ASSERT_NE(d3d_, nullptr);
    }
    void TearDown() override
    {
        if (d3d_) d3d_->Release();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    IDirect3D8* d3d_ = nullptr;
};

TEST_F(GlObjectTest, RefusesAnotherSdkVersion) { EXPECT_EQ(Direct3DCreate8(120), nullptr); }

TEST_F(GlObjectTest, AdapterIdentifierIsStableForTheSameRenderer)
{
    ASSERT_GE(d3d_->GetAdapterCount(), 1u);
    D3DADAPTER_IDENTIFIER8 first{}, second{};
    ASSERT_EQ(d3d_->GetAdapterIdentifier(0, 0, &first), D3D_OK);
    IDirect3D8* other = Direct3DCreate8(D3D_SDK_VERSION);
    ASSERT_NE(other, nullptr);
    ASSERT_EQ(other->GetAdapterIdentifier(0, 0, &second), D3D_OK);
    other->Release();
    EXPECT_GT(std::strlen(first.Description), 0u);
    EXPECT_STREQ(first.Description, second.Description);
    EXPECT_EQ(std::memcmp(&first.DeviceIdentifier, &second.DeviceIdentifier, sizeof(GUID)), 0);
    EXPECT_EQ(d3d_->GetAdapterIdentifier(d3d_->GetAdapterCount(), 0, &first), D3DERR_INVALIDCALL);
}

TEST_F(GlObjectTest, ListsModesInBothColourDepths)
{
    const UINT count = d3d_->GetAdapterModeCount(0);
    ASSERT_GE(count, 2u);
    bool x8r8g8b8 = false, r5g6b5 = false;
    for (UINT i = 0; i < count; ++i) {
        D3DDISPLAYMODE mode{};
        ASSERT_EQ(d3d_->EnumAdapterModes(0, i, &mode), D3D_OK);
        EXPECT_GT(mode.Width, 0u);
        x8r8g8b8 |= mode.Format == D3DFMT_X8R8G8B8;
        r5g6b5 |= mode.Format == D3DFMT_R5G6B5;
    }
    EXPECT_TRUE(x8r8g8b8 && r5g6b5);
    D3DDISPLAYMODE desktop{};
    ASSERT_EQ(d3d_->GetAdapterDisplayMode(0, &desktop), D3D_OK);
    EXPECT_EQ(d3d_->CheckDeviceType(0, D3DDEVTYPE_HAL, desktop.Format, D3DFMT_A8R8G8B8, 1), D3D_OK);
    EXPECT_EQ(d3d_->CheckDeviceType(0, D3DDEVTYPE_REF, desktop.Format, D3DFMT_A8R8G8B8, 1), D3DERR_NOTAVAILABLE);
    EXPECT_EQ(d3d_->CheckDeviceType(0, D3DDEVTYPE_HAL, D3DFMT_R5G6B5, D3DFMT_R5G6B5, 0), D3D_OK);
}

TEST_F(GlObjectTest, CheckDeviceFormatSeparatesSupportedFromUnavailable)
{
    struct Case {
        DWORD usage;
        D3DRESOURCETYPE type;
        D3DFORMAT format;
        HRESULT expected;
    };
    const Case cases[] = {
        {0, D3DRTYPE_TEXTURE, D3DFMT_A8R8G8B8, D3D_OK},
        {0, D3DRTYPE_TEXTURE, D3DFMT_R3G3B2, D3D_OK},
        {0, D3DRTYPE_CUBETEXTURE, D3DFMT_DXT5, D3D_OK},
        {0, D3DRTYPE_TEXTURE, D3DFMT_P8, D3DERR_NOTAVAILABLE},
        {0, D3DRTYPE_TEXTURE, D3DFMT_A8R3G3B2, D3DERR_NOTAVAILABLE},
        {D3DUSAGE_RENDERTARGET, D3DRTYPE_TEXTURE, D3DFMT_X8R8G8B8, D3D_OK},
        {D3DUSAGE_RENDERTARGET, D3DRTYPE_TEXTURE, D3DFMT_DXT1, D3DERR_NOTAVAILABLE},
        {D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, D3DFMT_D24S8, D3D_OK},
        {D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, D3DFMT_D16, D3D_OK},
        {D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_TEXTURE, D3DFMT_D16, D3DERR_NOTAVAILABLE},
        {D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, D3DFMT_A8R8G8B8, D3DERR_NOTAVAILABLE},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(d3d_->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, c.usage, c.type, c.format), c.expected)
            << c.usage << " " << c.type << " " << c.format;
    }
    EXPECT_EQ(d3d_->CheckDeviceFormat(9, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, 0, D3DRTYPE_TEXTURE, D3DFMT_A8R8G8B8),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(d3d_->CheckDepthStencilMatch(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_D32), D3D_OK);
    EXPECT_EQ(d3d_->CheckDeviceMultiSampleType(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, 1, 0), D3D_OK);
    EXPECT_EQ(d3d_->CheckDeviceMultiSampleType(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, 1, 16), D3DERR_NOTAVAILABLE);
}

TEST_F(GlObjectTest, CapsDescribeTheEmulation)
{
    D3DCAPS8 caps{};
    ASSERT_EQ(d3d_->GetDeviceCaps(0, D3DDEVTYPE_HAL, &caps), D3D_OK);
    EXPECT_EQ(caps.MaxTextureBlendStages, 8u);
    EXPECT_EQ(caps.MaxActiveLights, 8u);
    EXPECT_GE(caps.MaxVertexShaderConst, 96u);
    EXPECT_TRUE(caps.TextureCaps & D3DPTEXTURECAPS_CUBEMAP);
    EXPECT_FALSE(caps.TextureCaps & (D3DPTEXTURECAPS_POW2 | D3DPTEXTURECAPS_SQUAREONLY));
    EXPECT_TRUE(caps.TextureOpCaps & D3DTEXOPCAPS_BLENDDIFFUSEALPHA);
    EXPECT_TRUE(caps.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT);
    EXPECT_GE(caps.MaxTextureWidth, 2048u);
    EXPECT_EQ(caps.VertexShaderVersion, D3DVS_VERSION(1, 1));
    EXPECT_EQ(caps.PixelShaderVersion, D3DPS_VERSION(1, 3));
}

TEST(CapsLowering, LowersOnlyWhatTheSpecificationNames)
{
    D3DCAPS8 caps = emulated_caps(4096, true);
    bool dxt = true;
    std::string error;
    lower_caps("ps=1.1, lights=3,cubemap=0,dxt=0,pow2=1,vs=2.0,bogus=1,stages=x", caps, dxt, error);
    EXPECT_EQ(caps.PixelShaderVersion & 0xFFFF, 0x0101u);
    EXPECT_EQ(caps.VertexShaderVersion & 0xFFFF, 0x0101u);  // never raised
    EXPECT_EQ(caps.MaxActiveLights, 3u);
    EXPECT_FALSE(caps.TextureCaps & D3DPTEXTURECAPS_CUBEMAP);
    EXPECT_TRUE(caps.TextureCaps & D3DPTEXTURECAPS_POW2);
    EXPECT_FALSE(dxt);
    EXPECT_EQ(caps.MaxTextureBlendStages, 8u);
    EXPECT_THAT(error, ::testing::HasSubstr("\"bogus=1\""));
    EXPECT_THAT(error, ::testing::HasSubstr("\"stages=x\""));
}

TEST(CapsLowering, EnvironmentLowersTheGlCaps)
{
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0);
    ::setenv("CORVANE_D3D_CAPS", "ps=0,dxt=0,lights=2", 1);
    IDirect3D8* d3d = Direct3DCreate8(D3D_SDK_VERSION);
    ::unsetenv("CORVANE_D3D_CAPS");
    ASSERT_NE(d3d, nullptr);
    D3DCAPS8 caps{};
    ASSERT_EQ(d3d->GetDeviceCaps(0, D3DDEVTYPE_HAL, &caps), D3D_OK);
    EXPECT_EQ(caps.PixelShaderVersion & 0xFFFF, 0u);
    EXPECT_EQ(caps.MaxActiveLights, 2u);
    EXPECT_EQ(d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, 0, D3DRTYPE_TEXTURE, D3DFMT_DXT1),
              D3DERR_NOTAVAILABLE);
    d3d->Release();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

TEST_F(GlObjectTest, CreateDeviceNeedsAnOpenGlWindow)
{
    SDL_Window* window = SDL_CreateWindow("plain", 0, 0, 32, 32, SDL_WINDOW_HIDDEN);
    ASSERT_NE(window, nullptr);
    D3DPRESENT_PARAMETERS parameters{};
    parameters.BackBufferFormat = D3DFMT_X8R8G8B8;
    parameters.Windowed = 1;
    IDirect3DDevice8* device = reinterpret_cast<IDirect3DDevice8*>(1);
    EXPECT_EQ(d3d_->CreateDevice(0, D3DDEVTYPE_HAL, window, 0, &parameters, &device), D3DERR_INVALIDCALL);
    EXPECT_EQ(device, nullptr);
    EXPECT_EQ(d3d_->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, 0, &parameters, &device), D3DERR_INVALIDCALL);
    SDL_DestroyWindow(window);
}

TEST_F(GlObjectTest, WindowedDevicesTakeTheClientSizeAndResetChangesIt)
{
    SDL_Window* window = SDL_CreateWindow("sized", 0, 0, 40, 24, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    ASSERT_NE(window, nullptr);
    D3DPRESENT_PARAMETERS parameters{};
    parameters.BackBufferFormat = D3DFMT_R5G6B5;
    parameters.Windowed = 1;
    parameters.SwapEffect = D3DSWAPEFFECT_DISCARD;
    parameters.EnableAutoDepthStencil = 1;
    parameters.AutoDepthStencilFormat = D3DFMT_D16;
    IDirect3DDevice8* device = nullptr;
    ASSERT_EQ(d3d_->CreateDevice(0, D3DDEVTYPE_HAL, window, 0, &parameters, &device), D3D_OK);
    EXPECT_EQ(parameters.BackBufferWidth, 40u);
    EXPECT_EQ(parameters.BackBufferHeight, 24u);
    IDirect3DSurface8* back = nullptr;
    ASSERT_EQ(device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
    D3DSURFACE_DESC desc{};
    back->GetDesc(&desc);
    EXPECT_EQ(desc.Format, D3DFMT_R5G6B5);
    EXPECT_EQ(desc.Width, 40u);
    back->Release();

    parameters.BackBufferWidth = 20;
    parameters.BackBufferHeight = 10;
    ASSERT_EQ(device->Reset(&parameters), D3D_OK);
    EXPECT_EQ(device->TestCooperativeLevel(), D3D_OK);
    ASSERT_EQ(device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
    back->GetDesc(&desc);
    EXPECT_EQ(desc.Width, 20u);
    back->Release();
    D3DVIEWPORT8 viewport{};
    device->GetViewport(&viewport);
    EXPECT_EQ(viewport.Width, 20u);
    EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    EXPECT_EQ(device->Release(), 0u);
    SDL_DestroyWindow(window);
}

}  // namespace
}  // namespace d3d8
