#pragma once

// The Direct3D device over the OpenGL back end on a hidden 64 x 64 window,
// drawing frames through the engine's draw path and reading them back.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "draw_support.h"
#include "engine/D3DDriver/d3d_render_device.h"
#include "engine/scene/engine_context.h"
#include "platform/d3d8/d3d8.h"
#include "platform/win32/window.h"

namespace qrn::testing {

using namespace d3d8;

// Channels of an A8R8G8B8 colour.
inline int red_of(D3DCOLOR c) { return int((c >> 16) & 0xFF); }
inline int green_of(D3DCOLOR c) { return int((c >> 8) & 0xFF); }
inline int blue_of(D3DCOLOR c) { return int(c & 0xFF); }

// Matches a colour's red, green and blue within a tolerance per channel.
MATCHER_P2(RgbNear, expected, tolerance, "")
{
    const D3DCOLOR c = arg;
    const bool near = std::abs(red_of(c) - red_of(expected)) <= tolerance &&
                      std::abs(green_of(c) - green_of(expected)) <= tolerance &&
                      std::abs(blue_of(c) - blue_of(expected)) <= tolerance;
    if (!near) *result_listener << "is " << red_of(c) << ", " << green_of(c) << ", " << blue_of(c);
    return near;
}

// The colour (r, g, b) rounded to whole channel values, opaque.
inline D3DCOLOR rgb(double r, double g, double b)
{
    const auto channel = [](double v) { return D3DCOLOR(std::lround(std::clamp(v, 0.0, 255.0))); };
    return 0xFF000000u | channel(r) << 16 | channel(g) << 8 | channel(b);
}

// An uncompressed 24-bit TGA of `rgb` pixels (0xRRGGBB), given top row first
// and stored bottom row first, as TGA files are read.
inline std::string tga_file(std::uint16_t width, std::uint16_t height, const std::vector<std::uint32_t>& rgb)
{
    std::string file(18, '\0');
    file[2] = 2;
    std::memcpy(&file[12], &width, 2);
    std::memcpy(&file[14], &height, 2);
    file[16] = 24;
    for (int row = height - 1; row >= 0; --row) {
        for (int x = 0; x < width; ++x) {
            const std::uint32_t c = rgb[std::size_t(row) * width + std::size_t(x)];
            file += char(c & 0xFF);
            file += char((c >> 8) & 0xFF);
            file += char((c >> 16) & 0xFF);
        }
    }
    return file;
}

class GlDrawTest : public ::testing::Test {
protected:
    static constexpr std::uint32_t kSize = 64;

    void TearDown() override { device_.reset(); }

    // A windowed device; `caps` lowers the back end's caps while it starts
    // (the CORVANE_D3D_CAPS syntax), "" keeps them.
    D3DRenderDevice& make_device(const char* caps = "")
    {
        device_.reset();
        if (*caps) ::setenv("CORVANE_D3D_CAPS", caps, 1);
        device_ = std::make_unique<D3DRenderDevice>(window_.handle(), "data\\d3d");
        ::unsetenv("CORVANE_D3D_CAPS");
        device_->set_settle_time({});  // the driver needs no settling between tests
        device_->go_windowed();
        device_->set_immediate(true);
        return *device_;
    }

    // One frame: cleared to `background`, `draws`, presented, read back.
    void frame(D3DCOLOR background, const std::function<void()>& draws)
    {
        device_->set_clear_colour(background);
        device_->begin_scene();
        device_->clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER);
        draws();
        device_->end_scene();
        device_->present(0);
        read_front_buffer();
    }

    // Reads back what the last present showed.
    void read_front_buffer()
    {
        IDirect3DDevice8* d3d = device_->direct3d_device();
        IDirect3DSurface8* surface = nullptr;
        ASSERT_EQ(d3d->CreateImageSurface(kSize, kSize, D3DFMT_A8R8G8B8, &surface), D3D_OK);
        ASSERT_EQ(d3d->GetFrontBuffer(surface), D3D_OK);
        D3DLOCKED_RECT locked{};
        ASSERT_EQ(surface->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
        frame_.resize(kSize * kSize);
        for (std::uint32_t y = 0; y < kSize; ++y) {
            std::memcpy(&frame_[y * kSize], static_cast<const BYTE*>(locked.pBits) + y * locked.Pitch, kSize * 4);
        }
        surface->UnlockRect();
        surface->Release();
    }

    D3DCOLOR pixel(std::uint32_t x, std::uint32_t y) const { return frame_.at(y * kSize + x); }

    EngineContext context_{""};
    win32::Window window_{"gl draw test", kSize, kSize};
    std::unique_ptr<D3DRenderDevice> device_;
    std::vector<D3DCOLOR> frame_;
};

}  // namespace qrn::testing
