// Presentation on the real back end with each swap effect, with and without
// multisampling: the front buffer shows each presented frame upright, frame
// after frame, and the copy effects keep the back buffer's contents. Presents
// that wait for the retrace keep to the display's refresh period even where the
// display has no retrace to wait on (the tests' offscreen one).

#include <gmock/gmock.h>

#include <chrono>

#include "platform/d3d8/gl/gl_device.h"
#include "platform/d3d8/gl/retrace_pacer.h"
#include "platform/win32/performance_counter.h"
#include "tests/d3d8/gl_device_fixture.h"

namespace d3d8::test {
namespace {

struct PresentCase {
    D3DSWAPEFFECT effect;
    DWORD samples;  // D3DMULTISAMPLE_NONE or a sample count
};

void PrintTo(const PresentCase& c, std::ostream* out)
{
    *out << "swap effect " << c.effect << ", " << c.samples << " samples";
}

class PresentTest : public GlDeviceTest, public ::testing::WithParamInterface<PresentCase> {
protected:
    void SetUp() override
    {
        if (GetParam().samples != D3DMULTISAMPLE_NONE) {
            // Skip where the renderer has no multisampling rather than fail.
            SDL_InitSubSystem(SDL_INIT_VIDEO);
            IDirect3D8* d3d = Direct3DCreate8(D3D_SDK_VERSION);
            const bool offered = d3d && d3d->CheckDeviceMultiSampleType(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, 1,
                                                                        GetParam().samples) == D3D_OK;
            if (d3d) d3d->Release();
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
            if (!offered) GTEST_SKIP() << "no multisampling on this renderer";
        }
        GlDeviceTest::SetUp();
    }

    D3DPRESENT_PARAMETERS present_parameters() override
    {
        D3DPRESENT_PARAMETERS p = GlDeviceTest::present_parameters();
        p.SwapEffect = GetParam().effect;
        p.MultiSampleType = GetParam().samples;
        return p;
    }
};

TEST_P(PresentTest, EachFrameShowsUprightAfterTheOneBefore)
{
    // Frames with different pictures, so that a front buffer left from an
    // earlier frame or shown upside down is seen.
    const D3DCOLOR backgrounds[] = {kBlue, kGreen, kBlue, kRed};
    const D3DCOLOR marks[] = {kRed, kWhite, kGreen, kBlue};
    for (int frame = 0; frame < 4; ++frame) {
        clear(backgrounds[frame]);
        if (frame % 2 == 0) {
            draw_rect(-1, 1, 1, 0.5f, 0.5f, marks[frame]);  // the top quarter
        } else {
            draw_rect(-1, -0.5f, 1, -1, 0.5f, marks[frame]);  // the bottom quarter
        }
        present();
        const D3DCOLOR top = frame % 2 == 0 ? marks[frame] : backgrounds[frame];
        const D3DCOLOR bottom = frame % 2 == 0 ? backgrounds[frame] : marks[frame];
        EXPECT_THAT(pixel(32, 2), RgbNear(top, 0)) << "frame " << frame;
        EXPECT_THAT(pixel(32, 32), RgbNear(backgrounds[frame], 0)) << "frame " << frame;
        EXPECT_THAT(pixel(32, 61), RgbNear(bottom, 0)) << "frame " << frame;
    }
}

TEST_P(PresentTest, TheBackBufferTakenEarlierStillDrawsAfterPresents)
{
    IDirect3DSurface8* back = nullptr;
    IDirect3DSurface8* depth = nullptr;
    ASSERT_EQ(device_->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
    ASSERT_EQ(device_->GetDepthStencilSurface(&depth), D3D_OK);
    IDirect3DTexture8* target = nullptr;
    ASSERT_EQ(device_->CreateTexture(kSize, kSize, 1, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT, &target),
              D3D_OK);
    own(target);
    IDirect3DSurface8* level = nullptr;
    ASSERT_EQ(target->GetSurfaceLevel(0, &level), D3D_OK);
    for (int frame = 0; frame < 3; ++frame) {
        // Away to a texture and back to the surface GetBackBuffer gave.
        ASSERT_EQ(device_->SetRenderTarget(level, nullptr), D3D_OK);
        ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET, kWhite, 1.0f, 0), D3D_OK);
        ASSERT_EQ(device_->SetRenderTarget(back, depth), D3D_OK);
        const D3DCOLOR colour = frame % 2 ? kRed : kGreen;
        clear(kBlue);
        draw_rect(-1, 1, 0, -1, 0.5f, colour);  // the left half
        present();
        EXPECT_THAT(pixel(8, 32), RgbNear(colour, 0)) << "frame " << frame;
        EXPECT_THAT(pixel(56, 32), RgbNear(kBlue, 0)) << "frame " << frame;
    }
    level->Release();
    depth->Release();
    back->Release();
}

INSTANTIATE_TEST_SUITE_P(SwapEffects, PresentTest,
                         ::testing::Values(PresentCase{D3DSWAPEFFECT_DISCARD, D3DMULTISAMPLE_NONE},
                                           PresentCase{D3DSWAPEFFECT_FLIP, D3DMULTISAMPLE_NONE},
                                           PresentCase{D3DSWAPEFFECT_COPY, D3DMULTISAMPLE_NONE},
                                           PresentCase{D3DSWAPEFFECT_COPY_VSYNC, D3DMULTISAMPLE_NONE},
                                           PresentCase{D3DSWAPEFFECT_DISCARD, 4}, PresentCase{D3DSWAPEFFECT_COPY, 4}));

class CopyPresentTest : public PresentTest {};

TEST_P(CopyPresentTest, CopyKeepsTheBackBufferForTheNextFrame)
{
    clear(kBlue);
    draw_rect(-1, 1, 1, 0.5f, 0.5f, kRed);  // the top quarter
    present();
    // No clear: the next frame adds to what the last one left.
    draw_rect(-1, -0.5f, 1, -1, 0.5f, kWhite);  // the bottom quarter
    present();
    EXPECT_THAT(pixel(32, 2), RgbNear(kRed, 0));
    EXPECT_THAT(pixel(32, 32), RgbNear(kBlue, 0));
    EXPECT_THAT(pixel(32, 61), RgbNear(kWhite, 0));
}

INSTANTIATE_TEST_SUITE_P(CopyEffects, CopyPresentTest,
                         ::testing::Values(PresentCase{D3DSWAPEFFECT_COPY, D3DMULTISAMPLE_NONE},
                                           PresentCase{D3DSWAPEFFECT_COPY_VSYNC, D3DMULTISAMPLE_NONE},
                                           PresentCase{D3DSWAPEFFECT_COPY, 4}));

// The refresh rate the device keeps to: the display's, or 60 Hz where it gives none.
int refresh_hertz(SDL_Window* window)
{
    SDL_DisplayMode mode{};
    const int display = SDL_GetWindowDisplayIndex(window);
    return display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 && mode.refresh_rate > 0 ? mode.refresh_rate
                                                                                                    : 60;
}

TEST(RetracePacer, WaitsOutNinetyPercentOfAPeriodSinceTheLastPresent)
{
    struct Case {
        const char* what;
        std::int64_t period, last, now, wait;
    };
    const Case cases[] = {
        {"presents at once", 1000, 5000, 5000, 900},
        {"part of the period passed", 1000, 5000, 5300, 600},
        {"90% passed", 1000, 5000, 5900, 0},
        {"a frame clock step longer than the period", 1000, 5000, 6875, 0},
        {"a clock set back before the last present", 1000, 5000, 100, 900},
        {"presents that do not wait", 0, 5000, 5000, 0},
    };
    for (const Case& c : cases) {
        gl::RetracePacer pacer(c.period);
        pacer.presented(c.last);
        EXPECT_EQ(pacer.wait_at(c.now), c.wait) << c.what;
    }
    EXPECT_EQ(gl::RetracePacer(1000).wait_at(5000), 0) << "the first present";
}

class RetracePresentTest : public GlDeviceTest {
protected:
    // The time `presents` presents take.
    std::chrono::duration<double> time_presents(int presents)
    {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < presents; ++i) {
            clear(kBlue);
            EXPECT_EQ(device_->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
        }
        return std::chrono::steady_clock::now() - start;
    }

    std::int64_t paced_period() const { return dynamic_cast<gl::GlDevice&>(*device_).retrace_pacer().period(); }
};

TEST_F(RetracePresentTest, PresentsKeepToTheRefreshPeriodWhereTheDisplayHasNoRetrace)
{
    std::int64_t frequency = 0;
    win32::QueryPerformanceFrequency(&frequency);
    EXPECT_EQ(paced_period(), frequency / refresh_hertz(window_));
    // Every present after the first waits until most of a period has passed.
    const auto taken = time_presents(11);
    EXPECT_GE(taken.count(), 10 * 0.9 / refresh_hertz(window_) - 1e-3);
}

class ImmediatePresentTest : public RetracePresentTest {
protected:
    D3DPRESENT_PARAMETERS present_parameters() override
    {
        D3DPRESENT_PARAMETERS p = GlDeviceTest::present_parameters();
        p.Windowed = 0;
        p.BackBufferWidth = p.BackBufferHeight = kSize;
        p.FullScreen_PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
        return p;
    }
};

TEST_F(ImmediatePresentTest, ImmediatePresentsAreNotPaced) { EXPECT_EQ(paced_period(), 0); }

}  // namespace
}  // namespace d3d8::test
