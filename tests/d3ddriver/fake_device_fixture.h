#pragma once

// A D3DRenderDevice over the recording fake back end, on a hidden window, with
// helpers to read what reached the back end.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/D3DDriver/d3d_render_device.h"
#include "engine/scene/engine_context.h"
#include "platform/d3d8/fake/fake_direct3d.h"
#include "platform/win32/window.h"

namespace qrn::testing {

using namespace d3d8;

inline D3DRenderDevice::Direct3DFactory fake_factory(std::shared_ptr<fake::FakeBackEnd> back_end)
{
    return [back_end](UINT version) -> IDirect3D8* {
        return version == D3D_SDK_VERSION ? fake::create_direct3d(back_end) : nullptr;
    };
}

// The arguments of every recorded call of `method`, in order.
inline std::vector<std::string> args_of(const fake::FakeBackEnd& back_end, const std::string& method)
{
    std::vector<std::string> args;
    for (const fake::FakeCall& call : back_end.calls_named(method)) args.push_back(call.args);
    return args;
}

class FakeDeviceTest : public ::testing::Test {
protected:
    FakeDeviceTest() : back_end_(std::make_shared<fake::FakeBackEnd>())
    {
        back_end_->config = fake::FakeConfig::standard();
    }

    // The device is made on first use, so that a test may change the configuration first.
    D3DRenderDevice& device()
    {
        if (!device_) {
            device_ = std::make_unique<D3DRenderDevice>(window_.handle(), "data\\d3d", fake_factory(back_end_));
            device_->set_settle_time({});  // hundreds of devices: no wait for a driver
        }
        return *device_;
    }

    fake::FakeBackEnd& back_end() { return *back_end_; }
    std::vector<std::string> args(const std::string& method) const { return args_of(*back_end_, method); }

    EngineContext context_{""};
    win32::Window window_{"device test", 320, 240};
    std::shared_ptr<fake::FakeBackEnd> back_end_;
    std::unique_ptr<D3DRenderDevice> device_;
};

}  // namespace qrn::testing
