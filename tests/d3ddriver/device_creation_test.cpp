#include <gtest/gtest.h>

#include <ostream>

#include "engine/render/render_exceptions.h"
#include "fake_device_fixture.h"

namespace qrn::testing {
namespace {

constexpr const char* kInvalidCall = "The method call is invalid (probably due to invalid parameters).";

// ---- Full-screen mode choice ----

struct ModeCase {
    std::uint32_t asked_width, asked_height;
    std::uint32_t width, height;
};

void PrintTo(const ModeCase& c, std::ostream* os) { *os << c.asked_width << "x" << c.asked_height; }

class FullscreenModeTest : public FakeDeviceTest, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(FullscreenModeTest, TakesTheFirstModeNearestToTheAskedSizeInTheChosenFormat)
{
    // A 16-bit mode of exactly 700 x 500 is not of the chosen 32-bit display format.
    back_end().config.adapters[0].modes.push_back({700, 500, 60, D3DFMT_R5G6B5});
    const ModeCase& c = GetParam();
    device().go_fullscreen(c.asked_width, c.asked_height);
    EXPECT_EQ(device().width(), c.width);
    EXPECT_EQ(device().height(), c.height);
    EXPECT_EQ(device().present_parameters().BackBufferWidth, c.width);
    EXPECT_EQ(device().present_parameters().BackBufferHeight, c.height);
}

INSTANTIATE_TEST_SUITE_P(Sizes, FullscreenModeTest,
                         ::testing::Values(ModeCase{800, 600, 800, 600}, ModeCase{700, 500, 640, 480},
                                           ModeCase{1000, 700, 1024, 768}, ModeCase{0, 0, 640, 480},
                                           ModeCase{100000, 100000, 1024, 768}));

TEST_F(FakeDeviceTest, FullscreenCreationUsesFlipTheDepthFormatAndTheDefaultRate)
{
    device().go_fullscreen(800, 600);
    // adapter, type, window given, flags; then the presentation parameters: size, back-buffer format,
    // count, multisample, swap effect, windowed, auto depth, depth format, flags, refresh, interval.
    EXPECT_EQ(args("CreateDevice"), std::vector<std::string>{"0, 1, 1, 80, 800, 600, 22, 1, 0, 2, 0, 1, 71, 0, 0, 1"});
    EXPECT_EQ(device().display_format(), D3DFMT_X8R8G8B8);
    EXPECT_EQ(device().back_buffer_format(), D3DFMT_X8R8G8B8);
}

TEST_F(FakeDeviceTest, WindowedCreationTakesTheWindowsClientSize)
{
    device().go_windowed();
    EXPECT_EQ(device().width(), 320u);
    EXPECT_EQ(device().height(), 240u);
    EXPECT_EQ(args("CreateDevice"), std::vector<std::string>{"0, 1, 1, 80, 0, 0, 22, 1, 0, 1, 1, 1, 71, 0, 0, 0"});
}

// ---- Adapter search and behaviour flags ----

struct SearchCase {
    const char* name;
    std::vector<D3DDEVTYPE> types;
    int adapters;
    D3DFORMAT desktop;
    bool windowed;
    UINT adapter;
    D3DDEVTYPE type;
    D3DFORMAT display, back;
};

void PrintTo(const SearchCase& c, std::ostream* os) { *os << c.name; }

class AdapterSearchTest : public FakeDeviceTest, public ::testing::WithParamInterface<SearchCase> {};

TEST_P(AdapterSearchTest, FindsTheBestDeviceTypeAndFormatsOfTheLastAdapterThatHasThem)
{
    const SearchCase& c = GetParam();
    back_end().config.device_types = c.types;
    back_end().config.adapters[0].desktop.Format = c.desktop;
    for (int i = 1; i < c.adapters; ++i) back_end().config.adapters.push_back(back_end().config.adapters[0]);
    c.windowed ? device().go_windowed() : device().go_fullscreen(640, 480);
    EXPECT_EQ(device().adapter(), c.adapter);
    EXPECT_EQ(device().device_type(), c.type);
    EXPECT_EQ(device().display_format(), c.display);
    EXPECT_EQ(device().back_buffer_format(), c.back);
}

INSTANTIATE_TEST_SUITE_P(Cases, AdapterSearchTest,
                         ::testing::Values(SearchCase{"hardware",
                                                      {D3DDEVTYPE_HAL},
                                                      1,
                                                      D3DFMT_X8R8G8B8,
                                                      false,
                                                      0,
                                                      D3DDEVTYPE_HAL,
                                                      D3DFMT_X8R8G8B8,
                                                      D3DFMT_X8R8G8B8},
                                           SearchCase{"hardware_beats_reference",
                                                      {D3DDEVTYPE_REF, D3DDEVTYPE_HAL},
                                                      1,
                                                      D3DFMT_X8R8G8B8,
                                                      false,
                                                      0,
                                                      D3DDEVTYPE_HAL,
                                                      D3DFMT_X8R8G8B8,
                                                      D3DFMT_X8R8G8B8},
                                           SearchCase{"reference_only",
                                                      {D3DDEVTYPE_REF},
                                                      1,
                                                      D3DFMT_X8R8G8B8,
                                                      false,
                                                      0,
                                                      D3DDEVTYPE_REF,
                                                      D3DFMT_X8R8G8B8,
                                                      D3DFMT_X8R8G8B8},
                                           SearchCase{"later_adapter_wins_a_tie",
                                                      {D3DDEVTYPE_HAL},
                                                      2,
                                                      D3DFMT_X8R8G8B8,
                                                      false,
                                                      1,
                                                      D3DDEVTYPE_HAL,
                                                      D3DFMT_X8R8G8B8,
                                                      D3DFMT_X8R8G8B8},
                                           SearchCase{"windowed_uses_the_desktop_format",
                                                      {D3DDEVTYPE_HAL},
                                                      1,
                                                      D3DFMT_R5G6B5,
                                                      true,
                                                      0,
                                                      D3DDEVTYPE_HAL,
                                                      D3DFMT_R5G6B5,
                                                      D3DFMT_X8R8G8B8}),
                         [](const ::testing::TestParamInfo<SearchCase>& info) { return std::string(info.param.name); });

struct FlagsCase {
    const char* name;
    DWORD dev_caps;
    D3DDEVTYPE type;
    DWORD flags;
};

void PrintTo(const FlagsCase& c, std::ostream* os) { *os << c.name; }

class BehaviourFlagsTest : public FakeDeviceTest, public ::testing::WithParamInterface<FlagsCase> {};

TEST_P(BehaviourFlagsTest, VertexProcessingFollowsTheCapsAndTheDeviceType)
{
    const FlagsCase& c = GetParam();
    back_end().config.caps.DevCaps = c.dev_caps;
    back_end().config.device_types = {c.type};
    device().go_fullscreen(800, 600);
    const std::vector<std::string> created = args("CreateDevice");
    ASSERT_EQ(created.size(), 1u);
    EXPECT_TRUE(created[0].starts_with("0, " + std::to_string(c.type) + ", 1, " + std::to_string(c.flags) + ","))
        << created[0];
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BehaviourFlagsTest,
    ::testing::Values(
        FlagsCase{"pure_hardware", D3DDEVCAPS_HWTRANSFORMANDLIGHT | D3DDEVCAPS_PUREDEVICE, D3DDEVTYPE_HAL,
                  D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_PUREDEVICE},
        FlagsCase{"hardware", D3DDEVCAPS_HWTRANSFORMANDLIGHT, D3DDEVTYPE_HAL, D3DCREATE_HARDWARE_VERTEXPROCESSING},
        FlagsCase{"no_transform_hardware", D3DDEVCAPS_PUREDEVICE, D3DDEVTYPE_HAL, D3DCREATE_SOFTWARE_VERTEXPROCESSING},
        FlagsCase{"software_device", D3DDEVCAPS_HWTRANSFORMANDLIGHT | D3DDEVCAPS_PUREDEVICE, D3DDEVTYPE_SW,
                  D3DCREATE_SOFTWARE_VERTEXPROCESSING}),
    [](const ::testing::TestParamInfo<FlagsCase>& info) { return std::string(info.param.name); });

// ---- Failures ----

TEST_F(FakeDeviceTest, ARefusedFullscreenCreationIsRetriedWithDiscardAndImmediateWhichLaterResetsKeep)
{
    back_end().fail_nth("CreateDevice", 1, D3DERR_INVALIDCALL);
    device().go_fullscreen(800, 600);
    ASSERT_NE(device().direct3d_device(), nullptr);
    EXPECT_EQ(device().present_parameters().SwapEffect, D3DSWAPEFFECT_DISCARD);
    EXPECT_EQ(device().present_parameters().FullScreen_PresentationInterval, D3DPRESENT_INTERVAL_IMMEDIATE);
    EXPECT_EQ(args("CreateDevice"),
              (std::vector<std::string>{"0, 1, 1, 80, 800, 600, 22, 1, 0, 2, 0, 1, 71, 0, 0, 1",
                                        "0, 1, 1, 80, 800, 600, 22, 1, 0, 1, 0, 1, 71, 0, 0, 2147483648"}));

    back_end().cooperative_level = D3DERR_DEVICENOTRESET;
    device().present(0);
    EXPECT_EQ(args("Reset"), std::vector<std::string>{"800, 600, 22, 1, 0, 1, 0, 1, 71, 0, 0, 2147483648"});
}

struct FailureCase {
    const char* name;
    bool fullscreen;
    unsigned attempts;
    const char* message;
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class CreationFailureTest : public FakeDeviceTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(CreationFailureTest, ARefusedCreationRaisesItsTextAndLeavesNoDevice)
{
    const FailureCase& c = GetParam();
    device().go_windowed();
    back_end().fail_always("CreateDevice", D3DERR_INVALIDCALL);
    back_end().clear_calls();
    try {
        c.fullscreen ? device().go_fullscreen(800, 600) : device().go_windowed();
        FAIL() << "no exception";
    } catch (const D3DCallFailedException& e) {
        EXPECT_EQ(std::string(e.what()), std::string(c.message) + "\n" + kInvalidCall);
        EXPECT_EQ(e.code(), D3DERR_INVALIDCALL);
    }
    EXPECT_EQ(back_end().count("CreateDevice"), c.attempts);
    EXPECT_EQ(device().direct3d_device(), nullptr);
    EXPECT_FALSE(device().present(0));
}

INSTANTIATE_TEST_SUITE_P(
    Modes, CreationFailureTest,
    ::testing::Values(FailureCase{"fullscreen", true, 2,
                                  "Could not go to fullscreen because IDirect3D8::CreateDevice call failed."},
                      FailureCase{"windowed", false, 1,
                                  "Could not go to windowed mode because IDirect3D8::CreateDevice call failed."}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

TEST_F(FakeDeviceTest, NoDepthFormatForTheBackBufferFailsTheCreationWithADirect3DError)
{
    back_end().config.formats[D3DUSAGE_DEPTHSTENCIL].clear();
    try {
        device().go_fullscreen(800, 600);
        FAIL() << "no exception";
    } catch (const D3DCallFailedException& e) {
        EXPECT_EQ(e.code(), D3DERR_NOTAVAILABLE);
        EXPECT_TRUE(std::string(e.what()).starts_with("Could not go to fullscreen")) << e.what();
    }
    EXPECT_EQ(back_end().count("CreateDevice"), 0u);
}

TEST(D3DRenderDevice, ABackEndThatCannotStartFailsTheConstruction)
{
    EngineContext context("");
    try {
        D3DRenderDevice device(nullptr, "data\\d3d", [](UINT) -> IDirect3D8* { return nullptr; });
        FAIL() << "no exception";
    } catch (const RenderAPIException& e) {
        EXPECT_STREQ(e.what(), "Could not initialize Direct3D (did you forget to install DirectX 8?)");
    }
    EXPECT_EQ(context.devices().size(), 0u);
}

TEST_F(FakeDeviceTest, ReleasingTheDeviceLeavesNoDirect3DDevice)
{
    device().go_fullscreen(800, 600);
    device().release_device();
    EXPECT_EQ(device().direct3d_device(), nullptr);
    EXPECT_FALSE(device().present(0));
    device().go_windowed();
    EXPECT_NE(device().direct3d_device(), nullptr);
}

// ---- Lost devices ----

class PresentTest : public FakeDeviceTest {
protected:
    void SetUp() override
    {
        device().go_fullscreen(800, 600);
        device().set_render_state(D3DRS_ZENABLE, 0);
        device().flush();
        back_end().clear_calls();
    }
};

TEST_F(PresentTest, AWorkingDeviceOnlyPresents)
{
    EXPECT_FALSE(device().present(0));
    EXPECT_EQ(back_end().texts(), std::vector<std::string>{"Present(0, 0, 0, 0)"});
}

TEST_F(PresentTest, ALostDeviceThatCannotBeResetYetIsLeftAlone)
{
    IDirect3DDevice8* before = device().direct3d_device();
    back_end().cooperative_level = D3DERR_DEVICELOST;
    EXPECT_FALSE(device().present(0));
    EXPECT_EQ(back_end().texts(), (std::vector<std::string>{"Present(0, 0, 0, 0)", "TestCooperativeLevel()"}));
    EXPECT_EQ(device().direct3d_device(), before);

    back_end().clear_calls();
    device().set_render_state(D3DRS_ZENABLE, 0);  // the cache still knows what the device holds
    device().flush();
    EXPECT_EQ(back_end().calls.size(), 0u);
}

TEST_F(PresentTest, AResettableDeviceIsResetAndSetUpAgain)
{
    back_end().cooperative_level = D3DERR_DEVICENOTRESET;
    EXPECT_FALSE(device().present(0));
    const std::vector<fake::FakeCall> calls = back_end().calls;
    ASSERT_GE(calls.size(), 4u);
    EXPECT_EQ(calls[0].name, "Present");
    EXPECT_EQ(calls[1].name, "TestCooperativeLevel");
    EXPECT_EQ(calls[2].text(), "Reset(800, 600, 22, 1, 0, 2, 0, 1, 71, 0, 0, 1)");
    EXPECT_EQ(calls[3].name, "GetDeviceCaps");
    EXPECT_EQ(back_end().count("SetRenderState"), 73u);
    EXPECT_EQ(back_end().count("GetBackBuffer"), 1u);
    EXPECT_EQ(back_end().count("GetDepthStencilSurface"), 1u);

    back_end().clear_calls();
    device().set_render_state(D3DRS_ZENABLE, 0);  // the defaults are back: this is a change again
    device().flush();
    EXPECT_EQ(back_end().texts(), std::vector<std::string>{"SetRenderState(7, 0)"});
    EXPECT_FALSE(device().present(0));
    EXPECT_EQ(back_end().count("Reset"), 0u);
}

TEST_F(PresentTest, RestoringALostDeviceAnswersWhetherItWasReset)
{
    struct Case {
        HRESULT cooperative_level;
        bool reset;
    };
    for (const Case& c : {Case{D3D_OK, false}, Case{D3DERR_DEVICELOST, false}, Case{D3DERR_DEVICENOTRESET, true}}) {
        SCOPED_TRACE(c.cooperative_level);
        back_end().clear_calls();
        back_end().cooperative_level = c.cooperative_level;
        EXPECT_EQ(device().restore_lost_device(false), c.reset);
        EXPECT_EQ(back_end().count("Reset"), c.reset ? 1u : 0u);
    }
}

TEST_F(FakeDeviceTest, FrameCallsWithoutADeviceDoNothing)
{
    device().begin_scene();
    device().clear(D3DCLEAR_TARGET);
    device().set_viewport(0, 0, 1, 1);
    device().end_scene();
    EXPECT_FALSE(device().present(0));
    device().save_screenshot("never.tga");
    EXPECT_EQ(back_end().count("Present"), 0u);
    EXPECT_EQ(back_end().count("Clear"), 0u);
}

}  // namespace
}  // namespace qrn::testing
