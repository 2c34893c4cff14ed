#include <SDL.h>
#include <gtest/gtest.h>

#include <string>

#include "engine/D3DDriver/d3d_parameter_block.h"
#include "engine/render/render_exceptions.h"
#include "fake_device_fixture.h"

namespace qrn::testing {
namespace {

class OtherBlock final : public ParameterBlock {
public:
    std::string to_text() override { return {}; }
    bool from_text(const std::string&) override { return false; }
    void set_callback(ParameterChangeCallback*) override {}
    void properties(std::vector<PropertyInfo>&) override {}
    void announce_all() override {}
    bool set_boolean(std::uint32_t, bool) override { return false; }
    bool get_boolean(std::uint32_t) override { return false; }
    bool select(std::uint32_t, std::uint32_t) override { return false; }
    std::int32_t integer_value(std::uint32_t) override { return -1; }
};

class ApplyBlockTest : public FakeDeviceTest {
protected:
    ApplyBlockTest() { back_end().config.multisample_types = {0, 2, 4}; }

    SmartHandle<ParameterBlock> block()
    {
        SmartHandle<ParameterBlock> made = device().create_parameter_block();
        settings_ = dynamic_cast<D3DParameterBlock*>(made.get());
        return made;
    }

    SDL_Window* window() const { return static_cast<SDL_Window*>(window_.handle()); }

    D3DParameterBlock* settings_ = nullptr;
};

TEST_F(ApplyBlockTest, ABlockOfAnotherKindIsRefused)
{
    OtherBlock other;
    for (ParameterBlock* given : {static_cast<ParameterBlock*>(&other), static_cast<ParameterBlock*>(nullptr)}) {
        try {
            device().apply_parameter_block(given);
            FAIL() << "no exception";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "Parameter block is not D3DRenderDevice compatible");
        }
    }
    EXPECT_EQ(back_end().count("CreateDevice"), 0u);
}

TEST_F(ApplyBlockTest, AFullScreenBlockMakesTheWindowBorderlessAtTheOriginAndUsesTheModesRate)
{
    auto settings = block();
    settings->select(3, 1);  // 75 Hz
    settings->select(9, 2);  // 4x
    settings->select(8, 0);
    settings->set_boolean(10, true);
    ASSERT_EQ(settings_->current_mode().refresh_rate, 75u);
    device().apply_parameter_block(settings.get());

    EXPECT_EQ(args("CreateDevice"), std::vector<std::string>{"0, 1, 1, 80, 800, 600, 22, 1, 4, 2, 0, 1, 71, 0, 75, 1"});
    EXPECT_EQ(win32::client_size(window_.handle()), (win32::ClientSize{800, 600}));
    int x = -1, y = -1;
    SDL_GetWindowPosition(window(), &x, &y);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    // SDL's headless driver keeps no window frames to remove.
    if (std::string(SDL_GetCurrentVideoDriver()) != "offscreen") {
        EXPECT_TRUE(SDL_GetWindowFlags(window()) & SDL_WINDOW_BORDERLESS);
    }

    EXPECT_EQ(device().width(), 800u);
    EXPECT_EQ(device().texture_filtering(), 0);
    EXPECT_TRUE(device().reduced_texture_size());
    EXPECT_EQ(device().display_format(), D3DFMT_X8R8G8B8);
    EXPECT_EQ(back_end().count("SetRenderState"), 73u);
}

TEST_F(ApplyBlockTest, AWindowedBlockSizesTheClientAreaToTheScreenArea)
{
    auto settings = block();
    settings->set_boolean(1, true);
    settings->select(2, 0);  // 640 by 480
    ASSERT_EQ(settings_->screen_width(), 640u);
    device().apply_parameter_block(settings.get());

    EXPECT_EQ(args("CreateDevice"), std::vector<std::string>{"0, 1, 1, 80, 640, 480, 22, 1, 0, 1, 1, 1, 71, 0, 0, 0"});
    EXPECT_EQ(win32::client_size(window_.handle()), (win32::ClientSize{640, 480}));
    EXPECT_EQ(device().width(), 640u);
    EXPECT_EQ(device().height(), 480u);
    EXPECT_TRUE(device().present_parameters().Windowed);
}

TEST_F(ApplyBlockTest, AFullScreenBlockIsRetriedOnceAndThenRaises)
{
    auto settings = block();
    back_end().fail_nth("CreateDevice", 1, D3DERR_NOTAVAILABLE);
    device().apply_parameter_block(settings.get());
    EXPECT_EQ(device().present_parameters().SwapEffect, D3DSWAPEFFECT_DISCARD);
    EXPECT_EQ(device().present_parameters().FullScreen_PresentationInterval, D3DPRESENT_INTERVAL_IMMEDIATE);

    back_end().fail_always("CreateDevice", D3DERR_NOTAVAILABLE);
    try {
        device().apply_parameter_block(settings.get());
        FAIL() << "no exception";
    } catch (const D3DCallFailedException& e) {
        EXPECT_EQ(std::string(e.what()),
                  "Could not go to fullscreen because IDirect3D8::CreateDevice call failed.\n"
                  "This device does not support the queried technique.");
    }
    EXPECT_EQ(back_end().count("CreateDevice"), 4u);
    EXPECT_EQ(device().direct3d_device(), nullptr);
}

TEST_F(ApplyBlockTest, AWindowedBlockIsTriedOnce)
{
    auto settings = block();
    settings->set_boolean(1, true);
    back_end().fail_always("CreateDevice", D3DERR_INVALIDCALL);
    EXPECT_THROW(device().apply_parameter_block(settings.get()), D3DCallFailedException);
    EXPECT_EQ(back_end().count("CreateDevice"), 1u);
}

TEST_F(ApplyBlockTest, SwitchingFromFullScreenToWindowedReleasesTheOldDevice)
{
    auto settings = block();
    device().apply_parameter_block(settings.get());
    device().release_device();
    settings->set_boolean(1, true);
    device().apply_parameter_block(settings.get());
    EXPECT_EQ(back_end().count("CreateDevice"), 2u);
    EXPECT_TRUE(device().present_parameters().Windowed);
    EXPECT_EQ(device().width(), 800u);
}

}  // namespace
}  // namespace qrn::testing
