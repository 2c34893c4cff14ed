#pragma once

// A real OpenGL device on a hidden 64x64 SDL window (SDL's offscreen driver
// in headless runs), with helpers to draw and to read the presented frame.

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "platform/d3d8/d3d8.h"

namespace d3d8::test {

// The vertex most tests draw: a position, a diffuse colour, one 2D texture coordinate.
struct Vertex {
    float x, y, z;
    D3DCOLOR colour;
    float u, v;
};

inline const DWORD kVertexDeclaration[] = {D3DVSD_STREAM(0), D3DVSD_REG(D3DVSDE_POSITION, D3DVSDT_FLOAT3),
                                           D3DVSD_REG(D3DVSDE_DIFFUSE, D3DVSDT_D3DCOLOR),
                                           D3DVSD_REG(D3DVSDE_TEXCOORD0, D3DVSDT_FLOAT2), D3DVSD_END()};

// Channels of an A8R8G8B8 colour.
inline int red(D3DCOLOR c) { return int((c >> 16) & 0xFF); }
inline int green(D3DCOLOR c) { return int((c >> 8) & 0xFF); }
inline int blue(D3DCOLOR c) { return int(c & 0xFF); }
inline int alpha(D3DCOLOR c) { return int(c >> 24); }

// Opaque colours the tests clear and draw with.
inline constexpr D3DCOLOR kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kBlue = 0xFF0000FF, kWhite = 0xFFFFFFFF;

// A float's bits, as render states that take floats want them.
inline DWORD float_bits(float value)
{
    DWORD bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// A colour channel of 0..1 as a byte, and an opaque colour of three such channels.
inline int channel(float value) { return int(std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f)); }
inline D3DCOLOR rgb(float r, float g, float b)
{
    return 0xFF000000u | DWORD(channel(r)) << 16 | DWORD(channel(g)) << 8 | DWORD(channel(b));
}

// Matches a colour's RGB within a tolerance per channel.
MATCHER_P2(RgbNear, expected, tolerance, "")
{
    const D3DCOLOR c = arg;
    const bool near = std::abs(red(c) - red(expected)) <= tolerance &&
                      std::abs(green(c) - green(expected)) <= tolerance &&
                      std::abs(blue(c) - blue(expected)) <= tolerance;
    if (!near) *result_listener << "is " << std::hex << (c & 0xFFFFFF);
    return near;
}

class GlDeviceTest : public ::testing::Test {
protected:
    static constexpr UINT kSize = 64;

    void SetUp() override
    {
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
        window_ = SDL_CreateWindow("d3d8 test", 0, 0, kSize, kSize, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        ASSERT_NE(window_, nullptr) << SDL_GetError();
        d3d_ = Direct3DCreate8(D3D_SDK_VERSION);
        ASSERT_NE(d3d_, nullptr);
        D3DPRESENT_PARAMETERS parameters = present_parameters();
        ASSERT_EQ(
            d3d_->CreateDevice(0, D3DDEVTYPE_HAL, window_, D3DCREATE_HARDWARE_VERTEXPROCESSING, &parameters, &device_),
            D3D_OK);
        ASSERT_EQ(device_->CreateVertexShader(kVertexDeclaration, nullptr, &shader_, 0), D3D_OK);
        device_->SetVertexShader(shader_);
        // Plain colour drawing: no lighting, no culling, no depth, the vertex colour passes.
        device_->SetRenderState(D3DRS_LIGHTING, 0);
        device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        device_->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
        device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
        device_->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
        device_->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
        device_->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    }

    void TearDown() override
    {
        for (IUnknown* object : owned_) object->Release();
        if (device_) {
            EXPECT_EQ(device_->Release(), 0u);
        }
        if (d3d_) d3d_->Release();
        if (window_) SDL_DestroyWindow(window_);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    virtual D3DPRESENT_PARAMETERS present_parameters()
    {
        D3DPRESENT_PARAMETERS p{};
        p.BackBufferFormat = D3DFMT_X8R8G8B8;
        p.BackBufferCount = 1;
        p.SwapEffect = D3DSWAPEFFECT_DISCARD;
        p.Windowed = 1;
        p.EnableAutoDepthStencil = 1;
        p.AutoDepthStencilFormat = D3DFMT_D24S8;
        return p;
    }

    // Keeps an object until the test ends.
    template <class T>
    T* own(T* object)
    {
        owned_.insert(owned_.begin(), object);  // released newest first
        return object;
    }

    IDirect3DVertexBuffer8* vertex_buffer(const void* data, UINT bytes, DWORD usage = D3DUSAGE_WRITEONLY,
                                          D3DPOOL pool = D3DPOOL_MANAGED)
    {
        IDirect3DVertexBuffer8* buffer = nullptr;
        EXPECT_EQ(device_->CreateVertexBuffer(bytes, usage, 0, pool, &buffer), D3D_OK);
        if (!buffer) return nullptr;
        BYTE* target = nullptr;
        EXPECT_EQ(buffer->Lock(0, 0, &target, 0), D3D_OK);
        if (target) std::memcpy(target, data, bytes);
        EXPECT_EQ(buffer->Unlock(), D3D_OK);
        return own(buffer);
    }

    // A 2x2 cube texture with one colour per face, in face order +x, -x, +y, -y, +z, -z.
    IDirect3DCubeTexture8* cube_texture(const D3DCOLOR (&faces)[6])
    {
        IDirect3DCubeTexture8* cube = nullptr;
        EXPECT_EQ(device_->CreateCubeTexture(2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &cube), D3D_OK);
        if (!cube) return nullptr;
        for (DWORD face = 0; face < 6; ++face) {
            D3DLOCKED_RECT locked{};
            EXPECT_EQ(cube->LockRect(D3DCUBEMAP_FACES(face), 0, &locked, nullptr, 0), D3D_OK);
            if (locked.pBits) {
                for (int i = 0; i < 4; ++i) static_cast<DWORD*>(locked.pBits)[i] = faces[face];
            }
            cube->UnlockRect(D3DCUBEMAP_FACES(face), 0);
        }
        return own(cube);
    }

    // Draws vertices of the standard layout from a fresh buffer.
    void draw(D3DPRIMITIVETYPE type, const std::vector<Vertex>& vertices, UINT primitives)
    {
        IDirect3DVertexBuffer8* buffer = vertex_buffer(vertices.data(), UINT(vertices.size() * sizeof(Vertex)));
        device_->SetStreamSource(0, buffer, sizeof(Vertex));
        EXPECT_EQ(device_->DrawPrimitive(type, 0, primitives), D3D_OK);
    }

    // A rectangle in clip space, as a two-triangle strip.
    void draw_rect(float x1, float y1, float x2, float y2, float z, D3DCOLOR colour, float u1 = 0, float v1 = 0,
                   float u2 = 1, float v2 = 1)
    {
        draw(D3DPT_TRIANGLESTRIP,
             {{x1, y1, z, colour, u1, v1},
              {x2, y1, z, colour, u2, v1},
              {x1, y2, z, colour, u1, v2},
              {x2, y2, z, colour, u2, v2}},
             2);
    }

    void clear(D3DCOLOR colour)
    {
        ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, colour, 1.0f, 0), D3D_OK);
    }

    // Presents and reads the frame back: frame_[y * kSize + x], row 0 at the top.
    void present()
    {
        ASSERT_EQ(device_->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
        IDirect3DSurface8* surface = nullptr;
        ASSERT_EQ(device_->CreateImageSurface(kSize, kSize, D3DFMT_A8R8G8B8, &surface), D3D_OK);
        ASSERT_EQ(device_->GetFrontBuffer(surface), D3D_OK);
        D3DLOCKED_RECT locked{};
        ASSERT_EQ(surface->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
        frame_.resize(kSize * kSize);
        for (UINT y = 0; y < kSize; ++y) {
            std::memcpy(&frame_[y * kSize], static_cast<const BYTE*>(locked.pBits) + y * locked.Pitch, kSize * 4);
        }
        surface->UnlockRect();
        surface->Release();
    }

    D3DCOLOR pixel(UINT x, UINT y) const { return frame_[y * kSize + x]; }

    SDL_Window* window_ = nullptr;
    IDirect3D8* d3d_ = nullptr;
    IDirect3DDevice8* device_ = nullptr;
    DWORD shader_ = 0;
    std::vector<D3DCOLOR> frame_;

private:
    std::vector<IUnknown*> owned_;
};

}  // namespace d3d8::test
