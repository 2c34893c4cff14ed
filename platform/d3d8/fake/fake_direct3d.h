#pragma once

// A Direct3D 8 back end without graphics, for tests of the code above it: it
// answers from a configurable adapter list, records every call that reaches
// it (object and device calls, resource locks) in order, and fails the calls
// a test chooses.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/d3d8/d3d8.h"

namespace d3d8::fake {

struct FakeAdapter {
    std::string description = "Fake Adapter";
    GUID id{0x1234ABCD, 0x0102, 0x0304, {1, 2, 3, 4, 5, 6, 7, 8}};
    std::vector<D3DDISPLAYMODE> modes;  // in EnumAdapterModes order
    D3DDISPLAYMODE desktop{1024, 768, 60, D3DFMT_X8R8G8B8};
};

struct FakeConfig {
    std::vector<FakeAdapter> adapters;
    D3DCAPS8 caps;  // answered by both GetDeviceCaps calls
    // CheckDeviceType accepts these device types (windowed: display format equal to the desktop's).
    std::vector<D3DDEVTYPE> device_types{D3DDEVTYPE_HAL};
    // CheckDeviceFormat answers D3D_OK for these formats, D3DERR_NOTAVAILABLE for others,
    // per usage (0, D3DUSAGE_RENDERTARGET, D3DUSAGE_DEPTHSTENCIL).
    std::map<DWORD, std::vector<D3DFORMAT>> formats;
    std::vector<DWORD> multisample_types{0};

    // One adapter with 640x480, 800x600 (60 and 75 Hz) and 1024x768 in
    // X8R8G8B8 and R5G6B5, and the emulation's caps and format table.
    static FakeConfig standard();
};

struct FakeCall {
    std::string name;  // the method, e.g. "SetRenderState"
    std::string args;  // its arguments as text, e.g. "7, 1"; objects as vb1, tex2, surf3, dev1
    std::string text() const { return name + "(" + args + ")"; }
};

// What a test holds: the configuration, the record of calls and the knobs.
class FakeBackEnd {
public:
    FakeConfig config;
    std::vector<FakeCall> calls;

    // TestCooperativeLevel answers this; Present answers D3DERR_DEVICELOST while it is
    // not D3D_OK. A successful Reset while it is D3DERR_DEVICENOTRESET makes it D3D_OK.
    HRESULT cooperative_level = D3D_OK;

    // GetFrontBuffer copies these A8R8G8B8 pixels, top row first, into a
    // destination of the same pixel count; otherwise it leaves it unchanged.
    std::vector<D3DCOLOR> front_buffer;
    // Surfaces made from now on lock with rows this many bytes longer than their pixels.
    UINT pitch_padding = 0;

    // The call numbered `nth` (1-based, counted per method name) answers `result`.
    void fail_nth(const std::string& method, unsigned nth, HRESULT result);
    // Every call of the method answers `result` until cleared.
    void fail_always(const std::string& method, HRESULT result);
    void clear_failures();

    // Calls with this method name, in order; their count.
    std::vector<FakeCall> calls_named(const std::string& method) const;
    std::size_t count(const std::string& method) const;
    // Every call as text, in order.
    std::vector<std::string> texts() const;
    void clear_calls() { calls.clear(); }

    // Records a call and answers the injected result for it (D3D_OK when none).
    HRESULT record(const char* method, std::string args);
    // A fresh label for a recorded object: "vb1", "tex2", ...
    std::string new_label(const char* kind);

private:
    unsigned next_object_ = 0;
    std::map<std::string, unsigned> call_counts_;
    std::map<std::string, std::map<unsigned, HRESULT>> nth_failures_;
    std::map<std::string, HRESULT> failures_;
};

// A Direct3D object over the back end (the back end outlives nothing: the
// object and its devices keep it alive).
IDirect3D8* create_direct3d(std::shared_ptr<FakeBackEnd> back_end);

}  // namespace d3d8::fake
