#include "platform/d3d8/fake/fake_direct3d.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <set>

#include "platform/d3d8/caps.h"
#include "platform/d3d8/fake/fake_device.h"
#include "platform/d3d8/format_info.h"
#include "platform/d3d8/ref_counted.h"

namespace d3d8::fake {

FakeConfig FakeConfig::standard()
{
    FakeConfig config;
    FakeAdapter adapter;
    for (D3DFORMAT format : {D3DFMT_X8R8G8B8, D3DFMT_R5G6B5}) {
        adapter.modes.push_back({640, 480, 60, format});
        adapter.modes.push_back({800, 600, 60, format});
        adapter.modes.push_back({800, 600, 75, format});
        adapter.modes.push_back({1024, 768, 60, format});
    }
    config.adapters.push_back(adapter);
    config.caps = emulated_caps(4096, true);
    const D3DFORMAT all[] = {D3DFMT_R8G8B8,   D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_R5G6B5,       D3DFMT_X1R5G5B5,
                             D3DFMT_A1R5G5B5, D3DFMT_A4R4G4B4, D3DFMT_R3G3B2,   D3DFMT_A8,           D3DFMT_A8R3G3B2,
                             D3DFMT_X4R4G4B4, D3DFMT_A8P8,     D3DFMT_P8,       D3DFMT_DXT1,         D3DFMT_DXT2,
                             D3DFMT_DXT3,     D3DFMT_DXT4,     D3DFMT_DXT5,     D3DFMT_D16_LOCKABLE, D3DFMT_D32,
                             D3DFMT_D15S1,    D3DFMT_D24S8,    D3DFMT_D24X8,    D3DFMT_D24X4S4,      D3DFMT_D16};
    for (DWORD usage : {DWORD(0), D3DUSAGE_RENDERTARGET, D3DUSAGE_DEPTHSTENCIL}) {
        for (D3DFORMAT format : all) {
            const D3DRESOURCETYPE type = usage == D3DUSAGE_DEPTHSTENCIL ? D3DRTYPE_SURFACE : D3DRTYPE_TEXTURE;
            if (check_format(usage, type, format, true) == D3D_OK) config.formats[usage].push_back(format);
        }
    }
    return config;
}

void FakeBackEnd::fail_nth(const std::string& method, unsigned nth, HRESULT result)
{
    nth_failures_[method][nth] = result;
}

void FakeBackEnd::fail_always(const std::string& method, HRESULT result) { failures_[method] = result; }

void FakeBackEnd::clear_failures()
{
    nth_failures_.clear();
    failures_.clear();
}

std::vector<FakeCall> FakeBackEnd::calls_named(const std::string& method) const
{
    std::vector<FakeCall> found;
    for (const FakeCall& call : calls) {
        if (call.name == method) found.push_back(call);
    }
    return found;
}

std::size_t FakeBackEnd::count(const std::string& method) const
{
    return std::count_if(calls.begin(), calls.end(), [&](const FakeCall& call) { return call.name == method; });
}

std::vector<std::string> FakeBackEnd::texts() const
{
    std::vector<std::string> texts;
    texts.reserve(calls.size());
    for (const FakeCall& call : calls) texts.push_back(call.text());
    return texts;
}

HRESULT FakeBackEnd::record(const char* method, std::string args)
{
    calls.push_back({method, std::move(args)});
    const unsigned number = ++call_counts_[method];
    if (auto rule = failures_.find(method); rule != failures_.end()) return rule->second;
    if (auto rules = nth_failures_.find(method); rules != nth_failures_.end()) {
        if (auto nth = rules->second.find(number); nth != rules->second.end()) return nth->second;
    }
    return D3D_OK;
}

std::string FakeBackEnd::new_label(const char* kind) { return kind + std::to_string(++next_object_); }

namespace {

class FakeDirect3D final : public RefCounted<IDirect3D8> {
public:
    explicit FakeDirect3D(std::shared_ptr<FakeBackEnd> back_end) : back_end_(std::move(back_end)) {}

    UINT GetAdapterCount() override
    {
        back_end_->record("GetAdapterCount", "");
        return UINT(config().adapters.size());
    }

    HRESULT GetAdapterIdentifier(UINT adapter, DWORD flags, D3DADAPTER_IDENTIFIER8* identifier) override
    {
        HRESULT hr = back_end_->record("GetAdapterIdentifier", join(adapter, flags));
        if (FAILED(hr)) return hr;
        if (adapter >= config().adapters.size() || !identifier) return D3DERR_INVALIDCALL;
        std::memset(identifier, 0, sizeof *identifier);
        const FakeAdapter& source = config().adapters[adapter];
        std::snprintf(identifier->Driver, sizeof identifier->Driver, "fake");
        std::snprintf(identifier->Description, sizeof identifier->Description, "%s", source.description.c_str());
        identifier->DeviceIdentifier = source.id;
        return D3D_OK;
    }

    UINT GetAdapterModeCount(UINT adapter) override
    {
        back_end_->record("GetAdapterModeCount", join(adapter));
        return adapter < config().adapters.size() ? UINT(config().adapters[adapter].modes.size()) : 0;
    }

    HRESULT EnumAdapterModes(UINT adapter, UINT mode, D3DDISPLAYMODE* display_mode) override
    {
        HRESULT hr = back_end_->record("EnumAdapterModes", join(adapter, mode));
        if (FAILED(hr)) return hr;
        if (adapter >= config().adapters.size() || !display_mode) return D3DERR_INVALIDCALL;
        const auto& modes = config().adapters[adapter].modes;
        if (mode >= modes.size()) return D3DERR_INVALIDCALL;
        *display_mode = modes[mode];
        return D3D_OK;
    }

    HRESULT GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* display_mode) override
    {
        HRESULT hr = back_end_->record("GetAdapterDisplayMode", join(adapter));
        if (FAILED(hr)) return hr;
        if (adapter >= config().adapters.size() || !display_mode) return D3DERR_INVALIDCALL;
        *display_mode = config().adapters[adapter].desktop;
        return D3D_OK;
    }

    HRESULT CheckDeviceType(UINT adapter, D3DDEVTYPE type, D3DFORMAT display_format, D3DFORMAT back_buffer_format,
                            BOOL windowed) override
    {
        HRESULT hr =
            back_end_->record("CheckDeviceType", join(adapter, type, display_format, back_buffer_format, windowed));
        if (FAILED(hr)) return hr;
        if (adapter >= config().adapters.size()) return D3DERR_INVALIDCALL;
        const auto& types = config().device_types;
        if (std::find(types.begin(), types.end(), type) == types.end()) return D3DERR_NOTAVAILABLE;
        if (!is_display_format(display_format) || !is_back_buffer_format(back_buffer_format)) {
            return D3DERR_NOTAVAILABLE;
        }
        if (windowed && display_format != config().adapters[adapter].desktop.Format) return D3DERR_NOTAVAILABLE;
        return D3D_OK;
    }

    HRESULT CheckDeviceFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapter_format, DWORD usage,
                              D3DRESOURCETYPE resource_type, D3DFORMAT format) override
    {
        HRESULT hr =
            back_end_->record("CheckDeviceFormat", join(adapter, type, adapter_format, usage, resource_type, format));
        if (FAILED(hr)) return hr;
        if (adapter >= config().adapters.size()) return D3DERR_INVALIDCALL;
        return accepts(usage & (D3DUSAGE_RENDERTARGET | D3DUSAGE_DEPTHSTENCIL), format) ? D3D_OK : D3DERR_NOTAVAILABLE;
    }

    HRESULT CheckDeviceMultiSampleType(UINT adapter, D3DDEVTYPE type, D3DFORMAT surface_format, BOOL windowed,
                                       DWORD multisample) override
    {
        HRESULT hr =
            back_end_->record("CheckDeviceMultiSampleType", join(adapter, type, surface_format, windowed, multisample));
        if (FAILED(hr)) return hr;
        if (adapter >= config().adapters.size()) return D3DERR_INVALIDCALL;
        const auto& types = config().multisample_types;
        return std::find(types.begin(), types.end(), multisample) != types.end() ? D3D_OK : D3DERR_NOTAVAILABLE;
    }

    HRESULT CheckDepthStencilMatch(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapter_format,
                                   D3DFORMAT render_target_format, D3DFORMAT depth_format) override
    {
        HRESULT hr = back_end_->record("CheckDepthStencilMatch",
                                       join(adapter, type, adapter_format, render_target_format, depth_format));
        if (FAILED(hr)) return hr;
        if (adapter >= config().adapters.size()) return D3DERR_INVALIDCALL;
        return accepts(D3DUSAGE_DEPTHSTENCIL, depth_format) ? D3D_OK : D3DERR_NOTAVAILABLE;
    }

    HRESULT GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS8* caps) override
    {
        HRESULT hr = back_end_->record("GetDeviceCaps", join(adapter, type));
        if (FAILED(hr)) return hr;
        if (adapter >= config().adapters.size() || !caps) return D3DERR_INVALIDCALL;
        *caps = config().caps;
        caps->DeviceType = type;
        caps->AdapterOrdinal = adapter;
        return D3D_OK;
    }

    HRESULT CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focus_window, DWORD behaviour_flags,
                         D3DPRESENT_PARAMETERS* parameters, IDirect3DDevice8** device) override
    {
        std::string args = join(adapter, type, focus_window != nullptr, behaviour_flags);
        if (parameters) args += ", " + describe(*parameters);
        if (device) *device = nullptr;
        HRESULT hr = back_end_->record("CreateDevice", std::move(args));
        if (FAILED(hr)) return hr;
        if (adapter >= config().adapters.size() || !parameters || !device) return D3DERR_INVALIDCALL;
        if (parameters->Windowed && parameters->BackBufferWidth == 0) {
            parameters->BackBufferWidth = config().adapters[adapter].desktop.Width;
            parameters->BackBufferHeight = config().adapters[adapter].desktop.Height;
        }
        *device = create_device(back_end_, *parameters);
        return D3D_OK;
    }

private:
    const FakeConfig& config() const { return back_end_->config; }

    bool accepts(DWORD usage, D3DFORMAT format) const
    {
        auto list = config().formats.find(usage);
        if (list == config().formats.end()) return false;
        return std::find(list->second.begin(), list->second.end(), format) != list->second.end();
    }

    std::shared_ptr<FakeBackEnd> back_end_;
};

}  // namespace

IDirect3D8* create_direct3d(std::shared_ptr<FakeBackEnd> back_end) { return new FakeDirect3D(std::move(back_end)); }

}  // namespace d3d8::fake
