#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>

#include "engine/D3DDriver/d3d_parameter_block.h"
#include "fake_device_fixture.h"

namespace qrn::testing {
namespace {

std::vector<std::string> names_of(const std::vector<fake::FakeCall>& calls)
{
    std::vector<std::string> names;
    for (const fake::FakeCall& call : calls) names.push_back(call.name);
    return names;
}

TEST_F(FakeDeviceTest, SetUpSendsTheDefaultStatesInTableOrderThenFiltersConstantsAndSurfaces)
{
    back_end().config.caps.MaxTextureBlendStages = 2;
    device().go_fullscreen(800, 600);

    // The device's own caps first, then the states, the constants and the surfaces.
    std::vector<std::string> order;
    for (const std::string& name : names_of(back_end().calls)) {
        if (order.empty() || order.back() != name) order.push_back(name);
    }
    const std::vector<std::string> tail(std::find(order.begin(), order.end(), "CreateDevice"), order.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"CreateDevice", "GetDeviceCaps", "SetRenderState", "SetTextureStageState",
                                              "SetVertexShaderConstant", "GetBackBuffer", "GetDepthStencilSurface"}));

    const std::vector<std::string> states = args("SetRenderState");
    ASSERT_EQ(states.size(), 73u);
    EXPECT_EQ(states.front(), "7, 1");         // ZENABLE
    EXPECT_EQ(states[1], "8, 3");              // FILLMODE solid
    EXPECT_EQ(states[31], "58, 4294967295");   // STENCILMASK
    EXPECT_EQ(states[56], "154, 1065353216");  // POINTSIZE 1.0
    EXPECT_EQ(states[65], "163, 0");           // by number
    EXPECT_EQ(states.back(), "171, 1");        // BLENDOP

    // 26 states and TEXCOORDINDEX per stage, then level 2's bilinear filters with point mip filtering.
    const std::vector<std::string> stages = args("SetTextureStageState");
    ASSERT_EQ(stages.size(), 2u * 27 + 2u * 3);
    EXPECT_EQ(stages[0], "0, 1, 1");
    EXPECT_EQ(stages[25], "0, 28, 1");
    EXPECT_EQ(stages[26], "0, 11, 0");
    EXPECT_EQ(stages[27], "1, 1, 1");
    EXPECT_EQ(std::vector<std::string>(stages.begin() + 54, stages.end()),
              (std::vector<std::string>{"0, 16, 2", "0, 17, 2", "0, 18, 1", "1, 16, 2", "1, 17, 2", "1, 18, 1"}));

    const std::vector<std::string> constants = args("SetVertexShaderConstant");
    ASSERT_EQ(constants.size(), 1u);
    EXPECT_TRUE(constants[0].starts_with("0, 96, 0, 0")) << constants[0];
}

TEST_F(FakeDeviceTest, ARecreatedDeviceStartsFromTheDefaultStatesAgain)
{
    device().go_fullscreen(800, 600);
    device().set_render_state(D3DRS_CULLMODE, D3DCULL_NONE);
    device().flush();
    device().release_device();
    device().go_fullscreen(800, 600);
    back_end().clear_calls();
    device().set_render_state(D3DRS_CULLMODE, D3DCULL_NONE);
    device().flush();
    EXPECT_EQ(back_end().texts(), std::vector<std::string>{"SetRenderState(22, 1)"});
}

TEST_F(FakeDeviceTest, ADeviceReportingMoreThanEightStagesGetsTheDefaultsOnEight)
{
    back_end().config.caps.MaxTextureBlendStages = 12;
    device().go_fullscreen(800, 600);
    const std::vector<std::string> stages = args("SetTextureStageState");
    ASSERT_EQ(stages.size(), 8u * 27 + 8u * 3);
    EXPECT_TRUE(std::all_of(stages.begin(), stages.end(), [](const std::string& s) { return s[0] <= '7'; }));
}

TEST_F(FakeDeviceTest, ANewDeviceSwitchesOnAgainALightTheOldOneHadOn)
{
    device().go_fullscreen(800, 600);
    device().enable_light(2);
    device().flush();
    device().release_device();
    device().go_fullscreen(800, 600);
    back_end().clear_calls();
    device().disable_lights();
    device().enable_light(2);
    device().flush();
    EXPECT_EQ(back_end().texts(), std::vector<std::string>{"LightEnable(2, 1)"});
}

TEST_F(FakeDeviceTest, TheDevicesCapsOfferNoVertexProgramsWithoutALinker)
{
    ASSERT_NE(back_end().config.caps.VertexShaderVersion & 0xFFFF, 0u);
    device().set_linked_processor_factory(nullptr);  // the device's own linker is set aside
    device().go_fullscreen(800, 600);
    EXPECT_TRUE(device().caps_valid());
    EXPECT_EQ(device().caps().VertexShaderVersion & 0xFFFF, 0u);
    EXPECT_EQ(device().caps().PixelShaderVersion, back_end().config.caps.PixelShaderVersion);
}

TEST_F(FakeDeviceTest, TheDevicesLinkerOffersTheBackEndsVertexPrograms)
{
    device().go_fullscreen(800, 600);
    EXPECT_EQ(device().caps().VertexShaderVersion, back_end().config.caps.VertexShaderVersion);
}

struct FilterCase {
    const char* name;
    std::uint32_t level;
    DWORD filter_caps;
    DWORD mag, min, mip;
};

void PrintTo(const FilterCase& c, std::ostream* os) { *os << c.name; }

class TextureFilteringTest : public FakeDeviceTest, public ::testing::WithParamInterface<FilterCase> {};

constexpr DWORD kMag = D3DPTFILTERCAPS_MAGFLINEAR, kMin = D3DPTFILTERCAPS_MINFLINEAR,
                kMipLinear = D3DPTFILTERCAPS_MIPFLINEAR, kMipPoint = D3DPTFILTERCAPS_MIPFPOINT;

TEST_P(TextureFilteringTest, FiltersFollowTheLevelAsFarAsTheCapsAllow)
{
    const FilterCase& c = GetParam();
    back_end().config.caps.TextureFilterCaps = c.filter_caps;
    auto block = device().create_parameter_block();
    block->select(8, c.level);
    device().apply_parameter_block(block.get());
    for (DWORD stage = 0; stage < kTextureStageCount; ++stage) {
        DWORD mag = 0, min = 0, mip = 0;
        IDirect3DDevice8* d3d = device().direct3d_device();
        d3d->GetTextureStageState(stage, D3DTSS_MAGFILTER, &mag);
        d3d->GetTextureStageState(stage, D3DTSS_MINFILTER, &min);
        d3d->GetTextureStageState(stage, D3DTSS_MIPFILTER, &mip);
        EXPECT_EQ(mag, c.mag) << "stage " << stage;
        EXPECT_EQ(min, c.min) << "stage " << stage;
        EXPECT_EQ(mip, c.mip) << "stage " << stage;
    }
    EXPECT_EQ(device().texture_filtering(), int(c.level));
}

INSTANTIATE_TEST_SUITE_P(
    Levels, TextureFilteringTest,
    ::testing::Values(FilterCase{"trilinear", 3, kMag | kMin | kMipLinear | kMipPoint, 2, 2, 2},
                      FilterCase{"trilinear_without_linear_mip", 3, kMag | kMin | kMipPoint, 2, 2, 1},
                      FilterCase{"mipmapped_bilinear", 2, kMag | kMin | kMipLinear | kMipPoint, 2, 2, 1},
                      FilterCase{"mipmapped_bilinear_without_mip_caps", 2, kMag | kMin, 2, 2, 0},
                      FilterCase{"bilinear", 1, kMag | kMin | kMipLinear | kMipPoint, 2, 2, 0},
                      FilterCase{"none", 0, kMag | kMin | kMipLinear | kMipPoint, 1, 1, 0},
                      FilterCase{"trilinear_without_linear_magnification", 3, kMin | kMipLinear | kMipPoint, 1, 1, 0}),
    [](const ::testing::TestParamInfo<FilterCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qrn::testing
