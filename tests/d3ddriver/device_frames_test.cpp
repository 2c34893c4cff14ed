#include <gtest/gtest.h>

#include <ostream>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine/core/exceptions.h"
#include "engine/render/render_exceptions.h"
#include "fake_device_fixture.h"

namespace qrn::testing {
namespace {

// ---- Viewport ----

struct ViewportCase {
    std::uint32_t buffer_width, buffer_height;
    float x, y, width, height;
    const char* sent;
};

void PrintTo(const ViewportCase& c, std::ostream* os) { *os << c.sent; }

class ViewportTest : public FakeDeviceTest, public ::testing::WithParamInterface<ViewportCase> {};

TEST_P(ViewportTest, FractionsOfTheBackBufferRoundToTheNearestPixelWithTiesToEven)
{
    const ViewportCase& c = GetParam();
    back_end().config.adapters[0].modes = {{c.buffer_width, c.buffer_height, 60, D3DFMT_X8R8G8B8}};
    device().go_fullscreen(c.buffer_width, c.buffer_height);
    back_end().clear_calls();
    device().set_viewport(c.x, c.y, c.width, c.height);
    EXPECT_EQ(args("SetViewport"), std::vector<std::string>{c.sent});
}

INSTANTIATE_TEST_SUITE_P(Cases, ViewportTest,
                         ::testing::Values(ViewportCase{1024, 768, 0, 0, 0.5f, 0.5f, "0, 0, 512, 384, 0, 1"},
                                           // 255.75 and 511.5
                                           ViewportCase{1023, 600, 0.25f, 0, 0.5f, 1, "256, 0, 512, 600, 0, 1"},
                                           // 2.5 and 0.5 round down to even, 1.5 up
                                           ViewportCase{5, 3, 0.5f, 0.5f, 0.1f, 1, "2, 2, 0, 3, 0, 1"},
                                           ViewportCase{800, 600, 0, 0, 1, 1, "0, 0, 800, 600, 0, 1"}));

TEST_F(FakeDeviceTest, GetViewportWritesOnlyThePointersGiven)
{
    float x = -1, height = -1;
    device().get_viewport(&x, nullptr, nullptr, &height);
    EXPECT_EQ(x, 0.0f);
    EXPECT_EQ(height, 1.0f);
    device().set_viewport(0.25f, 0.5f, 0.75f, 0.125f);
    float y = -1, width = -1;
    device().get_viewport(nullptr, &y, &width, nullptr);
    EXPECT_EQ(y, 0.5f);
    EXPECT_EQ(width, 0.75f);
}

// ---- Frames ----

TEST_F(FakeDeviceTest, AFrameClearsWithTheClearColourAndCountsWhenItEnds)
{
    device().go_fullscreen(800, 600);
    EXPECT_EQ(device().get_clear_colour(), 0x00000060u);
    back_end().clear_calls();
    device().begin_scene();
    device().clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER);
    device().set_clear_colour(0xFF102030);
    device().clear(D3DCLEAR_TARGET);
    device().end_scene();
    device().present(0);
    EXPECT_EQ(back_end().texts(),
              (std::vector<std::string>{"BeginScene()", "Clear(0, 0, 3, 96, 1, 0)", "Clear(0, 0, 1, 4279246896, 1, 0)",
                                        "EndScene()", "Present(0, 0, 0, 0)"}));
    EXPECT_EQ(device().frame_count(), 1u);
    EXPECT_EQ(device().primitive_count(), 0u);
    EXPECT_EQ(device().vertex_count(), 0u);
}

TEST_F(FakeDeviceTest, TheRenderListStartsWithFiveLayersAndCannotChangeInsideAScene)
{
    std::vector<RenderListEntry> list{{9, 9}};
    device().get_render_list(list);
    EXPECT_EQ(list, (std::vector<RenderListEntry>{{0, 0}, {1, 0}, {2, 2}, {3, 0}, {4, 0}}));

    device().set_render_list({{7, 1}, {7, 2}});
    device().get_render_list(list);
    EXPECT_EQ(list, (std::vector<RenderListEntry>{{7, 1}, {7, 2}}));

    device().go_fullscreen(800, 600);
    device().begin_scene();
    try {
        device().set_render_list({});
        FAIL() << "no exception";
    } catch (const AssertionException& e) {
        EXPECT_EQ(e.expression(), "_in_scene==false");
    }
    device().end_scene();
    device().set_render_list({});
    device().get_render_list(list);
    EXPECT_TRUE(list.empty());
}

TEST_F(FakeDeviceTest, WireframeRequestsTheFillModeThroughTheStateCache)
{
    device().go_fullscreen(800, 600);
    back_end().clear_calls();
    device().set_wireframe(true);
    EXPECT_TRUE(device().is_wireframe());
    device().flush();
    device().set_wireframe(false);
    device().flush();
    EXPECT_EQ(back_end().texts(), (std::vector<std::string>{"SetRenderState(8, 2)", "SetRenderState(8, 3)"}));
}

TEST_F(FakeDeviceTest, TheGammaRampGoesToDirect3DWithoutCalibration)
{
    device().go_fullscreen(800, 600);
    back_end().clear_calls();
    GammaRamp ramp{};
    device().set_gamma_ramp(&ramp);
    EXPECT_EQ(back_end().texts(), std::vector<std::string>{"SetGammaRamp(0, 1)"});
}

// ---- Screenshots ----

class ScreenshotTest : public FakeDeviceTest {
protected:
    void SetUp() override
    {
        folder_ = std::filesystem::temp_directory_path() /
                  ("corvane_shot_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);
        file_ = (folder_ / "shot0000.tga").string();
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    std::vector<unsigned char> file_bytes() const
    {
        std::ifstream in(file_, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    std::filesystem::path folder_;
    std::string file_;
};

TEST_F(ScreenshotTest, AFullscreenShotIsA24BitTopDownTgaOfTheFrontBuffer)
{
    back_end().pitch_padding = 12;  // rows of the image surface lie further apart than their pixels
    device().go_fullscreen(800, 600);
    std::vector<D3DCOLOR>& frame = back_end().front_buffer;
    frame.resize(800 * 600);
    for (std::size_t i = 0; i < frame.size(); ++i) {
        frame[i] = 0xFF000000u | std::uint32_t(i % 800) << 16 | std::uint32_t(i / 800) << 8 | std::uint32_t(i % 251);
    }
    device().save_screenshot(file_);

    const std::vector<unsigned char> bytes = file_bytes();
    ASSERT_EQ(bytes.size(), 1440018u);
    const std::vector<unsigned char> header(bytes.begin(), bytes.begin() + 18);
    EXPECT_EQ(header,
              (std::vector<unsigned char>{0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x20, 0x03, 0x58, 0x02, 24, 0x20}));
    for (std::size_t i :
         {std::size_t{0}, std::size_t{799}, std::size_t{800}, std::size_t{123456}, std::size_t{800 * 600 - 1}}) {
        const unsigned char* pixel = &bytes[18 + 3 * i];
        EXPECT_EQ(pixel[0], frame[i] & 0xFF) << i;
        EXPECT_EQ(pixel[1], (frame[i] >> 8) & 0xFF) << i;
        EXPECT_EQ(pixel[2], (frame[i] >> 16) & 0xFF) << i;
    }
}

TEST_F(ScreenshotTest, AWindowedDeviceWritesNoShot)
{
    device().go_windowed();
    back_end().clear_calls();
    device().save_screenshot(file_);
    EXPECT_FALSE(std::filesystem::exists(file_));
    EXPECT_TRUE(back_end().calls.empty());
}

struct ShotFailure {
    const char* method;
    const char* message;
};

void PrintTo(const ShotFailure& c, std::ostream* os) { *os << c.method; }

class ScreenshotFailureTest : public ScreenshotTest, public ::testing::WithParamInterface<ShotFailure> {};

TEST_P(ScreenshotFailureTest, AFailedStepRaisesItsTextAndWritesNoFile)
{
    device().go_fullscreen(800, 600);
    back_end().fail_always(GetParam().method, D3DERR_INVALIDCALL);
    try {
        device().save_screenshot(file_);
        FAIL() << "no exception";
    } catch (const D3DCallFailedException& e) {
        EXPECT_EQ(std::string(e.what()), std::string(GetParam().message) +
                                             "\nThe method call is invalid (probably due to invalid parameters).");
    }
    EXPECT_FALSE(std::filesystem::exists(file_));
}

INSTANTIATE_TEST_SUITE_P(
    Steps, ScreenshotFailureTest,
    ::testing::Values(ShotFailure{"CreateImageSurface", "Unable to create an image surface for screenshot."},
                      ShotFailure{"GetFrontBuffer", "Unable to get frontbuffer for screenshot (try fullscreen)."},
                      ShotFailure{"LockRect", "Unable to lock the image surface for screenshot."}),
    [](const ::testing::TestParamInfo<ShotFailure>& info) { return std::string(info.param.method); });

TEST_F(ScreenshotTest, AnUnwritableFileRaisesAndLeavesNothing)
{
    device().go_fullscreen(800, 600);
    const std::string missing = (folder_ / "no such folder" / "shot.tga").string();
    EXPECT_THROW(device().save_screenshot(missing), std::runtime_error);
    EXPECT_FALSE(std::filesystem::exists(missing));
}

// ---- Format choosers ----

TEST_F(FakeDeviceTest, ADepthSearchForA16BitBackBufferTriesEveryCandidateInOrderBeforeGivingUp)
{
    back_end().config.formats[D3DUSAGE_DEPTHSTENCIL].clear();
    EXPECT_THROW(device().choose_depth_format(D3DFMT_R5G6B5, D3DRTYPE_SURFACE), CapabilityViolationException);
    std::vector<std::string> tried;
    for (const std::string& call : args("CheckDeviceFormat")) tried.push_back(call.substr(call.rfind(", ") + 2));
    EXPECT_EQ(tried, (std::vector<std::string>{"80", "73", "70", "71", "77", "79", "75"}));

    back_end().config.formats[D3DUSAGE_DEPTHSTENCIL] = {D3DFMT_D24S8, D3DFMT_D16};
    EXPECT_EQ(device().choose_depth_format(D3DFMT_X8R8G8B8, D3DRTYPE_SURFACE), D3DFMT_D24S8);
    EXPECT_EQ(device().choose_depth_format(D3DFMT_X1R5G5B5, D3DRTYPE_SURFACE), D3DFMT_D16);
}

struct TextureFormatCase {
    const char* name;
    std::uint32_t code;
    std::vector<D3DFORMAT> supported;
    D3DFORMAT format;
    std::uint32_t taken;
};

void PrintTo(const TextureFormatCase& c, std::ostream* os) { *os << c.name; }

class TextureFormatTest : public FakeDeviceTest, public ::testing::WithParamInterface<TextureFormatCase> {};

TEST_P(TextureFormatTest, TakesTheFirstSupportedFormatOfTheCodesList)
{
    const TextureFormatCase& c = GetParam();
    back_end().config.formats[0] = c.supported;
    device().go_fullscreen(800, 600);
    const D3DRenderDevice::TextureFormat chosen = device().choose_texture_format(D3DRTYPE_TEXTURE, 0, c.code);
    EXPECT_EQ(chosen.format, c.format);
    EXPECT_EQ(chosen.code, c.taken);
}

INSTANTIATE_TEST_SUITE_P(
    Codes, TextureFormatTest,
    ::testing::Values(TextureFormatCase{"exact", 11, {D3DFMT_A8R8G8B8}, D3DFMT_A8R8G8B8, 11},
                      TextureFormatCase{"next_preference", 10, {D3DFMT_R5G6B5, D3DFMT_R8G8B8}, D3DFMT_R8G8B8, 9},
                      TextureFormatCase{"dxt1_with_alpha", 15, {D3DFMT_DXT1}, D3DFMT_DXT1, 15},
                      TextureFormatCase{"dxt1", 14, {D3DFMT_DXT1}, D3DFMT_DXT1, 14},
                      TextureFormatCase{"dxt_decoded", 19, {D3DFMT_A4R4G4B4, D3DFMT_A8R8G8B8}, D3DFMT_A4R4G4B4, 7}),
    [](const ::testing::TestParamInfo<TextureFormatCase>& info) { return std::string(info.param.name); });

TEST_F(FakeDeviceTest, TextureFormatSearchFailures)
{
    device().go_fullscreen(800, 600);
    EXPECT_THROW(device().choose_texture_format(D3DRTYPE_TEXTURE, 0, 12), CapabilityViolationException);
    back_end().config.formats[0].clear();
    EXPECT_THROW(device().choose_texture_format(D3DRTYPE_TEXTURE, 0, 10), CapabilityViolationException);

    back_end().fail_always("CheckDeviceFormat", E_FAIL);
    try {
        device().choose_texture_format(D3DRTYPE_TEXTURE, 0, 10);
        FAIL() << "no exception";
    } catch (const D3DCallFailedException& e) {
        EXPECT_EQ(std::string(e.what()),
                  "Unexpected Direct3D error when enumerating available texture formats.\n"
                  "An undetermined error occurred inside the Direct3D subsystem.");
    }
    EXPECT_THROW(device().choose_depth_format(D3DFMT_X8R8G8B8, D3DRTYPE_SURFACE), D3DCallFailedException);
}

}  // namespace
}  // namespace qrn::testing
