#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "engine/D3DDriver/d3d_parameter_block.h"
#include "engine/D3DDriver/d3d_render_device.h"
#include "engine/scene/engine_context.h"
#include "platform/d3d8/d3d8.h"
#include "platform/d3d8/ref_counted.h"
#include "platform/win32/window.h"
#include "tests/support/temp_folder.h"

namespace qrn::testing {
namespace {

using namespace d3d8;

// The OpenGL back end with the display modes of a monitor: SDL's headless
// display has one mode only. Everything else goes to the real object.
class MonitorModes final : public RefCounted<IDirect3D8> {
public:
    explicit MonitorModes(IDirect3D8* real) : real_(real) {}
    ~MonitorModes() override { real_->Release(); }

    UINT GetAdapterCount() override { return real_->GetAdapterCount(); }
    HRESULT GetAdapterIdentifier(UINT adapter, DWORD flags, D3DADAPTER_IDENTIFIER8* identifier) override
    {
        return real_->GetAdapterIdentifier(adapter, flags, identifier);
    }
    UINT GetAdapterModeCount(UINT) override { return UINT(std::size(kModes)); }
    HRESULT EnumAdapterModes(UINT, UINT mode, D3DDISPLAYMODE* display_mode) override
    {
        if (mode >= std::size(kModes) || !display_mode) return D3DERR_INVALIDCALL;
        *display_mode = kModes[mode];
        return D3D_OK;
    }
    HRESULT GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* mode) override
    {
        return real_->GetAdapterDisplayMode(adapter, mode);
    }
    HRESULT CheckDeviceType(UINT adapter, D3DDEVTYPE type, D3DFORMAT display, D3DFORMAT back, BOOL windowed) override
    {
        return real_->CheckDeviceType(adapter, type, display, back, windowed);
    }
    HRESULT CheckDeviceFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapter_format, DWORD usage,
                              D3DRESOURCETYPE resource_type, D3DFORMAT format) override
    {
        return real_->CheckDeviceFormat(adapter, type, adapter_format, usage, resource_type, format);
    }
    HRESULT CheckDeviceMultiSampleType(UINT adapter, D3DDEVTYPE type, D3DFORMAT format, BOOL windowed,
                                       DWORD multisample) override
    {
        return real_->CheckDeviceMultiSampleType(adapter, type, format, windowed, multisample);
    }
    HRESULT CheckDepthStencilMatch(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapter_format, D3DFORMAT target,
                                   D3DFORMAT depth) override
    {
        return real_->CheckDepthStencilMatch(adapter, type, adapter_format, target, depth);
    }
    HRESULT GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS8* caps) override
    {
        return real_->GetDeviceCaps(adapter, type, caps);
    }
    HRESULT CreateDevice(UINT adapter, D3DDEVTYPE type, HWND window, DWORD flags, D3DPRESENT_PARAMETERS* parameters,
                         IDirect3DDevice8** device) override
    {
        return real_->CreateDevice(adapter, type, window, flags, parameters, device);
    }

private:
    static constexpr D3DDISPLAYMODE kModes[] = {
        {640, 480, 60, D3DFMT_X8R8G8B8}, {800, 600, 60, D3DFMT_X8R8G8B8}, {1024, 768, 60, D3DFMT_X8R8G8B8}};
    IDirect3D8* real_;
};

class GlDeviceTest : public ::testing::Test {
protected:
    void TearDown() override { device_.reset(); }

    // A device whose adapter lists the usual monitor modes.
    void make_device_with_monitor_modes()
    {
        device_ = std::make_unique<D3DRenderDevice>(window_.handle(), "data\\d3d", [](UINT version) -> IDirect3D8* {
            IDirect3D8* real = Direct3DCreate8(version);
            return real ? new MonitorModes(real) : nullptr;
        });
    }

    // One frame cleared to the clear colour, presented.
    void clear_frame()
    {
        device_->begin_scene();
        device_->clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER);
        device_->end_scene();
        device_->present(0);
    }

    std::vector<unsigned char> read(const std::string& file) const
    {
        std::ifstream in(file, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    EngineContext context_{""};
    win32::Window window_{"gl device test", 800, 600};
    std::unique_ptr<D3DRenderDevice> device_;
    // A folder of this test's own: test runs side by side never share a screenshot.
    corvane_test::TempFolder shots_;
};

TEST_F(GlDeviceTest, AFullScreenFrameClearsToTheClearColourAndItsShotIsTheFrame)
{
    make_device_with_monitor_modes();
    device_->go_fullscreen(800, 600);
    ASSERT_EQ(device_->width(), 800u);
    device_->set_clear_colour(0xFF2050A0);
    clear_frame();

    const std::string file = (shots_.path() / "shot0000.tga").string();
    device_->save_screenshot(file);
    const std::vector<unsigned char> bytes = read(file);
    ASSERT_EQ(bytes.size(), 1440018u);
    EXPECT_EQ(std::vector<unsigned char>(bytes.begin(), bytes.begin() + 18),
              (std::vector<unsigned char>{0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x20, 0x03, 0x58, 0x02, 24, 0x20}));
    for (std::size_t pixel = 0; pixel < 800 * 600; ++pixel) {
        const unsigned char* bgr = &bytes[18 + pixel * 3];
        ASSERT_EQ(bgr[0], 0xA0) << "pixel " << pixel;
        ASSERT_EQ(bgr[1], 0x50) << "pixel " << pixel;
        ASSERT_EQ(bgr[2], 0x20) << "pixel " << pixel;
    }
}

TEST_F(GlDeviceTest, ASettingsBlockMakesTheDeviceOfItsScreenArea)
{
    make_device_with_monitor_modes();
    SmartHandle<ParameterBlock> block = device_->create_parameter_block();
    auto* settings = dynamic_cast<D3DParameterBlock*>(block.get());
    ASSERT_NE(settings, nullptr);
    block->select(2, 0);  // the smallest screen area: 640 by 480
    ASSERT_EQ(settings->screen_width(), 640u);
    device_->apply_parameter_block(block.get());
    clear_frame();

    const std::string file = (shots_.path() / "shot0001.tga").string();
    device_->save_screenshot(file);
    const std::vector<unsigned char> bytes = read(file);
    ASSERT_EQ(bytes.size(), 18u + 640 * 480 * 3);
    EXPECT_EQ(bytes[18], 0x60);  // the default clear colour's blue
}

TEST_F(GlDeviceTest, AWindowedDeviceWritesNoShot)
{
    device_ = std::make_unique<D3DRenderDevice>(window_.handle(), "data\\d3d");
    device_->go_windowed();
    EXPECT_EQ(device_->width(), 800u);
    EXPECT_EQ(device_->height(), 600u);
    clear_frame();
    const std::string file = (shots_.path() / "shot0000.tga").string();
    device_->save_screenshot(file);
    EXPECT_FALSE(std::filesystem::exists(file));
}

}  // namespace
}  // namespace qrn::testing
