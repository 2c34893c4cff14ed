#include "platform/dshow/fake/fake_graph.h"

#include <memory>

namespace dshow::fake {
namespace {

std::string narrow(const char16_t* text)
{
    std::string out;
    for (; text != nullptr && *text != 0; ++text) out.push_back(*text < 0x100 ? static_cast<char>(*text) : '?');
    return out;
}

// One object with all the graph's interfaces, as a filter graph is.
class Graph final : public IGraphBuilder,
                    public IMediaControl,
                    public IMediaEvent,
                    public IVideoWindow,
                    public IBasicAudio {
public:
    explicit Graph(FakeGraphs& graphs) : graphs_(graphs) {}

    HRESULT QueryInterface(IID iid, void** out) override
    {
        if (out == nullptr) return E_POINTER;
        *out = nullptr;
        if (iid != IID::IGraphBuilder) record("QueryInterface", name(iid));
        if (graphs_.missing.count(iid) != 0) return E_NOINTERFACE;
        *out = interface_pointer(this, iid);
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override
    {
        ++graphs_.references;
        return ++count_;
    }
    ULONG Release() override
    {
        --graphs_.references;
        const ULONG left = --count_;
        if (left == 0) delete this;
        return left;
    }

    HRESULT RenderFile(const char16_t* file, const char16_t*) override
    {
        record("RenderFile", narrow(file));
        return graphs_.fail_render ? VFW_E_NOT_FOUND : S_OK;
    }
    HRESULT Run() override
    {
        record("Run");
        return graphs_.fail_run ? E_FAIL : S_OK;
    }
    HRESULT Stop() override
    {
        record("Stop");
        return S_OK;
    }
    HRESULT WaitForCompletion(LONG, LONG* event_code) override
    {
        ++graphs_.polls;
        if (graphs_.polls == graphs_.full_screen_lost_at_poll) full_screen_ = OAFALSE;
        if (graphs_.polls >= graphs_.polls_until_complete) {
            *event_code = EC_COMPLETE;
            return S_OK;
        }
        *event_code = 0;
        return E_ABORT;
    }
    HRESULT put_Visible(OABool visible) override { return record("put_Visible", visible); }
    HRESULT put_WindowStyle(LONG style) override { return record("put_WindowStyle", style); }
    HRESULT put_WindowStyleEx(LONG style) override { return record("put_WindowStyleEx", style); }
    HRESULT put_MessageDrain(OAHWND window) override { return record("put_MessageDrain", window ? "window" : "null"); }
    HRESULT put_Owner(OAHWND window) override { return record("put_Owner", window ? "window" : "null"); }
    HRESULT SetWindowPosition(LONG left, LONG top, LONG width, LONG height) override
    {
        return record("SetWindowPosition", std::to_string(left) + ", " + std::to_string(top) + ", " +
                                               std::to_string(width) + ", " + std::to_string(height));
    }
    HRESULT put_AutoShow(OABool show) override { return record("put_AutoShow", show); }
    HRESULT put_Caption(const char16_t* caption) override { return record("put_Caption", narrow(caption)); }
    HRESULT put_FullScreenMode(OABool full_screen) override
    {
        full_screen_ = full_screen;
        return record("put_FullScreenMode", full_screen);
    }
    HRESULT get_FullScreenMode(OABool* full_screen) override
    {
        *full_screen = full_screen_;
        return S_OK;
    }
    HRESULT put_Volume(LONG volume) override { return record("put_Volume", volume); }

private:
    static std::string name(IID iid)
    {
        switch (iid) {
        case IID::IGraphBuilder:
            return "IGraphBuilder";
        case IID::IMediaControl:
            return "IMediaControl";
        case IID::IMediaEvent:
            return "IMediaEvent";
        case IID::IVideoWindow:
            return "IVideoWindow";
        case IID::IBasicAudio:
            return "IBasicAudio";
        }
        return "?";
    }
    HRESULT record(const std::string& call, const std::string& args = "")
    {
        graphs_.calls.push_back(call + "(" + args + ")");
        return S_OK;
    }
    HRESULT record(const std::string& call, LONG value) { return record(call, std::to_string(value)); }

    FakeGraphs& graphs_;
    ULONG count_ = 0;
    OABool full_screen_ = OAFALSE;
};

}  // namespace

GraphFactory FakeGraphs::factory()
{
    return [this](CLSID, IUnknown*, DWORD, IID iid, void** out) -> HRESULT {
        *out = nullptr;
        if (fail_create) return E_FAIL;
        ++graphs_made;
        auto* graph = new Graph(*this);
        const HRESULT result = graph->QueryInterface(iid, out);
        if (result != S_OK) delete graph;
        return result;
    };
}

}  // namespace dshow::fake
