#pragma once

#include <cstdint>
#include <functional>

// The DirectShow calls the game's movie player makes, as our own declarations:
// a filter graph that renders a file, its media control (run, stop), media event
// (wait for completion), video window and basic audio. The FFmpeg back end
// decodes the file and draws its frames into the game window when the player
// polls WaitForCompletion (all on the main thread); its sound plays through
// OpenAL. A fake back end (fake/fake_graph.h) stands in for tests.
namespace dshow {

using HRESULT = std::int32_t;
using LONG = std::int32_t;
using ULONG = std::uint32_t;
using DWORD = std::uint32_t;
using OAHWND = void*;  // a window handle (the SDL window)
using OABool = LONG;

constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_ABORT = static_cast<HRESULT>(0x80004004u);
constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);
constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003u);
constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);
constexpr HRESULT VFW_E_NOT_FOUND = static_cast<HRESULT>(0x80040216u);
constexpr HRESULT VFW_E_UNSUPPORTED_STREAM = static_cast<HRESULT>(0x80040265u);
constexpr HRESULT VFW_E_WRONG_STATE = static_cast<HRESULT>(0x80040227u);
constexpr bool FAILED(HRESULT result) { return result < 0; }
constexpr bool SUCCEEDED(HRESULT result) { return result >= 0; }

constexpr OABool OATRUE = -1;
constexpr OABool OAFALSE = 0;
constexpr LONG EC_COMPLETE = 1;
constexpr LONG WS_CHILD = 0x40000000;
constexpr LONG WS_DISABLED = 0x08000000;
constexpr DWORD CLSCTX_INPROC_SERVER = 1;

// The class and interface ids the player asks for.
enum class CLSID { FilterGraph };
enum class IID { IGraphBuilder, IMediaControl, IMediaEvent, IVideoWindow, IBasicAudio };

class IUnknown {
public:
    // S_OK with an added reference in *out, or E_NOINTERFACE with null.
    virtual HRESULT QueryInterface(IID iid, void** out) = 0;
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;

protected:
    ~IUnknown() = default;
};

class IGraphBuilder : public IUnknown {
public:
    // Builds the graph that plays the file (name in UTF-16, as the Windows ANSI
    // code page gives it); fails for a file that cannot be opened or decoded.
    virtual HRESULT RenderFile(const char16_t* file, const char16_t* play_list) = 0;

protected:
    ~IGraphBuilder() = default;
};

class IMediaControl : public IUnknown {
public:
    virtual HRESULT Run() = 0;
    virtual HRESULT Stop() = 0;

protected:
    ~IMediaControl() = default;
};

class IMediaEvent : public IUnknown {
public:
    // Services the graph for up to `timeout_ms`; S_OK with EC_COMPLETE once the
    // movie has ended, E_ABORT while it still plays.
    virtual HRESULT WaitForCompletion(LONG timeout_ms, LONG* event_code) = 0;

protected:
    ~IMediaEvent() = default;
};

class IVideoWindow : public IUnknown {
public:
    virtual HRESULT put_Visible(OABool visible) = 0;
    virtual HRESULT put_WindowStyle(LONG style) = 0;
    virtual HRESULT put_WindowStyleEx(LONG style) = 0;
    virtual HRESULT put_MessageDrain(OAHWND window) = 0;
    virtual HRESULT put_Owner(OAHWND window) = 0;
    virtual HRESULT SetWindowPosition(LONG left, LONG top, LONG width, LONG height) = 0;
    virtual HRESULT put_AutoShow(OABool show) = 0;
    virtual HRESULT put_Caption(const char16_t* caption) = 0;
    virtual HRESULT put_FullScreenMode(OABool full_screen) = 0;
    virtual HRESULT get_FullScreenMode(OABool* full_screen) = 0;

protected:
    ~IVideoWindow() = default;
};

class IBasicAudio : public IUnknown {
public:
    // 0 is full volume, -10000 silence (hundredths of a decibel).
    virtual HRESULT put_Volume(LONG volume) = 0;

protected:
    ~IBasicAudio() = default;
};

// Makes a filter graph object (only CLSID::FilterGraph exists) and answers the
// asked interface of it, as CoCreateInstance does; this one makes the FFmpeg graph.
using GraphFactory = std::function<HRESULT(CLSID clsid, IUnknown* outer, DWORD context, IID iid, void** out)>;
HRESULT CoCreateInstance(CLSID clsid, IUnknown* outer, DWORD context, IID iid, void** out);

}  // namespace dshow

namespace dshow {

// The pointer to hand out for `iid` from a graph object that implements all of
// the graph's interfaces (its QueryInterface adds the reference).
template <class Graph>
void* interface_pointer(Graph* graph, IID iid)
{
    switch (iid) {
    case IID::IGraphBuilder:
        return static_cast<IGraphBuilder*>(graph);
    case IID::IMediaControl:
        return static_cast<IMediaControl*>(graph);
    case IID::IMediaEvent:
        return static_cast<IMediaEvent*>(graph);
    case IID::IVideoWindow:
        return static_cast<IVideoWindow*>(graph);
    case IID::IBasicAudio:
        return static_cast<IBasicAudio*>(graph);
    }
    return nullptr;
}

}  // namespace dshow
