// The recording fake: what engine tests rely on to see which calls reach
// Direct3D and to provoke failures.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>

#include "platform/d3d8/fake/fake_direct3d.h"

namespace d3d8::fake {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

class FakeBackEndTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        back_end_->config = FakeConfig::standard();
        d3d_ = create_direct3d(back_end_);
    }
    void TearDown() override
    {
        if (device_) device_->Release();
        d3d_->Release();
    }

    HRESULT create_device()
    {
        D3DPRESENT_PARAMETERS parameters{};
        parameters.BackBufferFormat = D3DFMT_X8R8G8B8;
        parameters.BackBufferCount = 1;
        parameters.SwapEffect = D3DSWAPEFFECT_FLIP;
        parameters.Windowed = 1;
        parameters.EnableAutoDepthStencil = 1;
        parameters.AutoDepthStencilFormat = D3DFMT_D24S8;
        return d3d_->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &parameters,
                                  &device_);
    }

    std::shared_ptr<FakeBackEnd> back_end_ = std::make_shared<FakeBackEnd>();
    IDirect3D8* d3d_ = nullptr;
    IDirect3DDevice8* device_ = nullptr;
};

TEST_F(FakeBackEndTest, RecordsEveryCallInOrder)
{
    ASSERT_EQ(create_device(), D3D_OK);
    back_end_->clear_calls();
    device_->SetRenderState(D3DRS_ZENABLE, 1);
    device_->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_MODULATE);
    device_->LightEnable(2, 1);
    device_->BeginScene();
    device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0x60, 1.0f, 0);
    device_->EndScene();
    EXPECT_THAT(back_end_->texts(),
                ElementsAre("SetRenderState(7, 1)", "SetTextureStageState(1, 1, 4)", "LightEnable(2, 1)",
                            "BeginScene()", "Clear(0, 0, 1, 96, 1, 0)", "EndScene()"));
    EXPECT_EQ(back_end_->count("SetRenderState"), 1u);
}

TEST_F(FakeBackEndTest, RecordsResourceCallsWithTheirObjects)
{
    ASSERT_EQ(create_device(), D3D_OK);
    IDirect3DVertexBuffer8* buffer = nullptr;
    ASSERT_EQ(device_->CreateVertexBuffer(3200, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, 0, D3DPOOL_DEFAULT, &buffer),
              D3D_OK);
    back_end_->clear_calls();
    BYTE* data = nullptr;
    ASSERT_EQ(buffer->Lock(0, 3200, &data, D3DLOCK_DISCARD | D3DLOCK_NOSYSLOCK), D3D_OK);
    ASSERT_NE(data, nullptr);
    data[3199] = 1;  // the whole range is writable
    buffer->Unlock();
    device_->SetStreamSource(0, buffer, 32);
    const auto calls = back_end_->texts();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_THAT(calls[0], HasSubstr("Lock(vb"));
    EXPECT_THAT(calls[0], HasSubstr(", 0, 3200, 10240)"));
    EXPECT_THAT(calls[2], HasSubstr(", 32)"));
    buffer->Release();
}

TEST_F(FakeBackEndTest, AnswersFromTheConfiguredAdapter)
{
    FakeAdapter second;
    second.description = "Second";
    second.modes = {{640, 480, 60, D3DFMT_X8R8G8B8}};
    back_end_->config.adapters.push_back(second);
    back_end_->config.caps.MaxActiveLights = 3;
    back_end_->config.caps.PixelShaderVersion = D3DPS_VERSION(1, 0);

    EXPECT_EQ(d3d_->GetAdapterCount(), 2u);
    EXPECT_EQ(d3d_->GetAdapterModeCount(0), 8u);
    D3DDISPLAYMODE mode{};
    ASSERT_EQ(d3d_->EnumAdapterModes(0, 2, &mode), D3D_OK);
    EXPECT_EQ(mode.Width, 800u);
    EXPECT_EQ(mode.RefreshRate, 75u);
    EXPECT_EQ(d3d_->EnumAdapterModes(0, 8, &mode), D3DERR_INVALIDCALL);
    D3DADAPTER_IDENTIFIER8 identifier{};
    ASSERT_EQ(d3d_->GetAdapterIdentifier(1, 0, &identifier), D3D_OK);
    EXPECT_STREQ(identifier.Description, "Second");
    D3DCAPS8 caps{};
    ASSERT_EQ(d3d_->GetDeviceCaps(0, D3DDEVTYPE_HAL, &caps), D3D_OK);
    EXPECT_EQ(caps.MaxActiveLights, 3u);
    EXPECT_EQ(caps.PixelShaderVersion & 0xFFFF, 0x0100u);
}

TEST_F(FakeBackEndTest, ChecksFormatsAgainstTheConfiguredLists)
{
    back_end_->config.formats[0] = {D3DFMT_A8R8G8B8};
    back_end_->config.formats[D3DUSAGE_DEPTHSTENCIL] = {D3DFMT_D16};
    EXPECT_EQ(d3d_->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, 0, D3DRTYPE_TEXTURE, D3DFMT_A8R8G8B8),
              D3D_OK);
    EXPECT_EQ(d3d_->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, 0, D3DRTYPE_TEXTURE, D3DFMT_DXT1),
              D3DERR_NOTAVAILABLE);
    EXPECT_EQ(d3d_->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE,
                                      D3DFMT_D32),
              D3DERR_NOTAVAILABLE);
    EXPECT_EQ(d3d_->CheckDepthStencilMatch(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_D16), D3D_OK);
    // Any other result is injected per call, as an engine test of the "unexpected error" path needs.
    back_end_->fail_nth("CheckDeviceFormat", 4, E_FAIL);
    EXPECT_EQ(d3d_->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, 0, D3DRTYPE_TEXTURE, D3DFMT_A8R8G8B8),
              E_FAIL);
}

TEST_F(FakeBackEndTest, FailsCreateDeviceOnTheChosenAttempt)
{
    back_end_->fail_nth("CreateDevice", 1, D3DERR_NOTAVAILABLE);
    EXPECT_EQ(create_device(), D3DERR_NOTAVAILABLE);
    EXPECT_EQ(device_, nullptr);
    EXPECT_EQ(create_device(), D3D_OK);
    ASSERT_NE(device_, nullptr);
    const auto attempts = back_end_->calls_named("CreateDevice");
    ASSERT_EQ(attempts.size(), 2u);
    EXPECT_EQ(attempts[0].args, attempts[1].args);
}

TEST_F(FakeBackEndTest, ReportsALostDeviceUntilItCanBeReset)
{
    ASSERT_EQ(create_device(), D3D_OK);
    back_end_->cooperative_level = D3DERR_DEVICELOST;
    EXPECT_EQ(device_->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
    EXPECT_EQ(device_->TestCooperativeLevel(), D3DERR_DEVICELOST);
    D3DPRESENT_PARAMETERS parameters{};
    parameters.BackBufferWidth = 800;
    parameters.BackBufferHeight = 600;
    parameters.BackBufferFormat = D3DFMT_X8R8G8B8;
    EXPECT_EQ(device_->Reset(&parameters), D3DERR_DEVICELOST);

    back_end_->cooperative_level = D3DERR_DEVICENOTRESET;
    EXPECT_EQ(device_->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
    EXPECT_EQ(device_->Reset(&parameters), D3D_OK);
    EXPECT_EQ(device_->TestCooperativeLevel(), D3D_OK);
    EXPECT_EQ(device_->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
}

TEST_F(FakeBackEndTest, FailsLocksWhenTold)
{
    ASSERT_EQ(create_device(), D3D_OK);
    IDirect3DTexture8* texture = nullptr;
    ASSERT_EQ(device_->CreateTexture(16, 16, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture), D3D_OK);
    EXPECT_EQ(texture->GetLevelCount(), 5u);
    back_end_->fail_always("LockRect", D3DERR_INVALIDCALL);
    D3DLOCKED_RECT locked{1, &locked};
    EXPECT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3DERR_INVALIDCALL);
    EXPECT_EQ(locked.pBits, nullptr);
    back_end_->clear_failures();
    ASSERT_EQ(texture->LockRect(2, &locked, nullptr, 0), D3D_OK);
    EXPECT_EQ(locked.Pitch, 16);  // 4 pixels of 4 bytes, tightly packed
    EXPECT_EQ(texture->UnlockRect(2), D3D_OK);
    texture->Release();
}

TEST_F(FakeBackEndTest, RefusesShaderFunctionsWithoutShaderCaps)
{
    back_end_->config.caps.VertexShaderVersion = D3DVS_VERSION(0, 0);
    ASSERT_EQ(create_device(), D3D_OK);
    const DWORD declaration[] = {D3DVSD_STREAM(0), D3DVSD_REG(0, D3DVSDT_FLOAT3), D3DVSD_END()};
    const DWORD function[] = {D3DVS_VERSION(1, 1), 0x0000FFFF};
    DWORD handle = 7;
    EXPECT_EQ(device_->CreateVertexShader(declaration, function, &handle, 0), D3DERR_INVALIDCALL);
    EXPECT_EQ(handle, 0u);
    EXPECT_EQ(device_->CreateVertexShader(declaration, nullptr, &handle, 0), D3D_OK);
    EXPECT_EQ(handle & 1, 1u);
    const DWORD broken[] = {D3DVSD_STREAM(0), D3DVSD_REG(0, 12), D3DVSD_END()};
    EXPECT_EQ(device_->CreateVertexShader(broken, nullptr, &handle, 0), D3DERR_INVALIDCALL);
}

TEST_F(FakeBackEndTest, ReleasedResourcesLeaveNoDanglingBinding)
{
    ASSERT_EQ(create_device(), D3D_OK);
    IDirect3DTexture8* texture = nullptr;
    ASSERT_EQ(device_->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture), D3D_OK);
    device_->SetTexture(0, texture);
    EXPECT_EQ(texture->Release(), 0u);
    IDirect3DBaseTexture8* bound = reinterpret_cast<IDirect3DBaseTexture8*>(1);
    ASSERT_EQ(device_->GetTexture(0, &bound), D3D_OK);
    EXPECT_EQ(bound, nullptr);
}

}  // namespace
}  // namespace d3d8::fake
