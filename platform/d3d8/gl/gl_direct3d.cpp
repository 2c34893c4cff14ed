// The OpenGL back end's Direct3D object: adapters and modes from SDL,
// capabilities from what the emulation offers and what the GL driver grants.

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/d3d8/caps.h"
#include "platform/d3d8/format_info.h"
#include "platform/d3d8/gl/gl_api.h"
#include "platform/d3d8/gl/gl_device.h"
#include "platform/d3d8/ref_counted.h"

namespace d3d8 {

namespace gl {

namespace {

// What the GL driver reports, read once from a throw-away context.
struct DriverInfo {
    bool probed = false;
    bool ok = false;
    std::string vendor;
    std::string renderer;
    std::string version;
    DWORD max_texture_size = 2048;
    DWORD max_samples = 0;
    bool s3tc = false;
};

D3DFORMAT display_format_of(Uint32 format)
{
    if (SDL_BITSPERPIXEL(format) == 16) return format == SDL_PIXELFORMAT_RGB565 ? D3DFMT_R5G6B5 : D3DFMT_X1R5G5B5;
    if (SDL_BITSPERPIXEL(format) == 15) return D3DFMT_X1R5G5B5;
    return D3DFMT_X8R8G8B8;
}

// 16 bytes that stay the same for the same text: two
// differently seeded 64-bit FNV-1a hashes of their names.
GUID identifier_of(const std::string& text)
{
    auto fnv = [&](std::uint64_t hash) {
        for (unsigned char c : text) {
            hash ^= c;
            hash *= 0x100000001b3ull;
        }
        return hash;
    };
    const std::uint64_t a = fnv(0xcbf29ce484222325ull);
    const std::uint64_t b = fnv(0x84222325cbf29ce4ull);
    GUID id;
    id.Data1 = std::uint32_t(a >> 32);
    id.Data2 = std::uint16_t(a >> 16);
    id.Data3 = std::uint16_t(a);
    for (int i = 0; i < 8; ++i) id.Data4[i] = std::uint8_t(b >> (56 - 8 * i));
    return id;
}

class GlDirect3D final : public RefCounted<IDirect3D8> {
public:
    GlDirect3D()
    {
        const char* spec = std::getenv("CORVANE_D3D_CAPS");
        spec_ = spec ? spec : "";
    }
    ~GlDirect3D() override { SDL_QuitSubSystem(SDL_INIT_VIDEO); }

    UINT GetAdapterCount() override
    {
        const int count = SDL_GetNumVideoDisplays();
        return count > 0 ? UINT(count) : 0;
    }

    HRESULT GetAdapterIdentifier(UINT adapter, DWORD, D3DADAPTER_IDENTIFIER8* identifier) override
    {
        if (adapter >= GetAdapterCount() || !identifier) return D3DERR_INVALIDCALL;
        const DriverInfo& info = driver();
        std::memset(identifier, 0, sizeof *identifier);
        const std::string description = info.ok ? info.renderer : std::string("OpenGL");
        std::snprintf(identifier->Driver, sizeof identifier->Driver, "OpenGL %s", info.version.c_str());
        std::snprintf(identifier->Description, sizeof identifier->Description, "%s", description.c_str());
        // Stored settings name their adapter by this identifier, so it must not
        // change between starts: the display's position and the GL renderer, not
        // the display's name, which SDL's X11 driver reports as the output's name
        // ("screen") or as the screen number ("0") from one start to the next.
        identifier->DeviceIdentifier =
            identifier_of("adapter " + std::to_string(adapter) + "\n" + info.vendor + "\n" + info.renderer);
        return D3D_OK;
    }

    UINT GetAdapterModeCount(UINT adapter) override { return UINT(modes(adapter).size()); }

    HRESULT EnumAdapterModes(UINT adapter, UINT mode, D3DDISPLAYMODE* display_mode) override
    {
        if (adapter >= GetAdapterCount() || !display_mode) return D3DERR_INVALIDCALL;
        const std::vector<D3DDISPLAYMODE> list = modes(adapter);
        if (mode >= list.size()) return D3DERR_INVALIDCALL;
        *display_mode = list[mode];
        return D3D_OK;
    }

    HRESULT GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* display_mode) override
    {
        if (adapter >= GetAdapterCount() || !display_mode) return D3DERR_INVALIDCALL;
        *display_mode = desktop(adapter);
        return D3D_OK;
    }

    HRESULT CheckDeviceType(UINT adapter, D3DDEVTYPE type, D3DFORMAT display_format, D3DFORMAT back_buffer_format,
                            BOOL windowed) override
    {
        if (adapter >= GetAdapterCount()) return D3DERR_INVALIDCALL;
        if (type != D3DDEVTYPE_HAL) return D3DERR_NOTAVAILABLE;
        if (!is_display_format(display_format) || !is_back_buffer_format(back_buffer_format)) {
            return D3DERR_NOTAVAILABLE;
        }
        // The back buffer is a frame buffer of ours, so any pairing works; a
        // windowed device needs the desktop's format as its display format.
        if (windowed && display_format != desktop(adapter).Format) return D3DERR_NOTAVAILABLE;
        return D3D_OK;
    }

    HRESULT CheckDeviceFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT, DWORD usage, D3DRESOURCETYPE resource_type,
                              D3DFORMAT format) override
    {
        if (adapter >= GetAdapterCount()) return D3DERR_INVALIDCALL;
        if (type != D3DDEVTYPE_HAL) return D3DERR_NOTAVAILABLE;
        D3DCAPS8 caps;
        bool dxt = false;
        caps_of(caps, dxt);
        if (resource_type == D3DRTYPE_CUBETEXTURE && !(caps.TextureCaps & D3DPTEXTURECAPS_CUBEMAP)) {
            return D3DERR_NOTAVAILABLE;
        }
        return check_format(usage, resource_type, format, dxt);
    }

    HRESULT CheckDeviceMultiSampleType(UINT adapter, D3DDEVTYPE type, D3DFORMAT surface_format, BOOL,
                                       DWORD multisample) override
    {
        if (adapter >= GetAdapterCount()) return D3DERR_INVALIDCALL;
        if (type != D3DDEVTYPE_HAL) return D3DERR_NOTAVAILABLE;
        if (multisample == 0) return D3D_OK;
        if (multisample == 1 || multisample > 16) return D3DERR_INVALIDCALL;
        if (!is_back_buffer_format(surface_format) && !is_depth_format(surface_format)) return D3DERR_NOTAVAILABLE;
        return multisample <= driver().max_samples ? D3D_OK : D3DERR_NOTAVAILABLE;
    }

    HRESULT CheckDepthStencilMatch(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapter_format,
                                   D3DFORMAT render_target_format, D3DFORMAT depth_format) override
    {
        if (adapter >= GetAdapterCount()) return D3DERR_INVALIDCALL;
        if (type != D3DDEVTYPE_HAL) return D3DERR_NOTAVAILABLE;
        if (!is_display_format(adapter_format)) return D3DERR_NOTAVAILABLE;
        if (check_format(D3DUSAGE_RENDERTARGET, D3DRTYPE_SURFACE, render_target_format, false) != D3D_OK) {
            return D3DERR_NOTAVAILABLE;
        }
        return is_depth_format(depth_format) ? D3D_OK : D3DERR_NOTAVAILABLE;
    }

    HRESULT GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS8* caps) override
    {
        if (adapter >= GetAdapterCount() || !caps) return D3DERR_INVALIDCALL;
        if (type != D3DDEVTYPE_HAL) return D3DERR_NOTAVAILABLE;
        bool dxt = false;
        caps_of(*caps, dxt);
        caps->AdapterOrdinal = adapter;
        return D3D_OK;
    }

    HRESULT CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focus_window, DWORD, D3DPRESENT_PARAMETERS* parameters,
                         IDirect3DDevice8** device) override
    {
        if (!device) return D3DERR_INVALIDCALL;
        *device = nullptr;
        if (adapter >= GetAdapterCount() || !parameters) return D3DERR_INVALIDCALL;
        if (type != D3DDEVTYPE_HAL) return D3DERR_NOTAVAILABLE;
        auto* window = static_cast<SDL_Window*>(parameters->hDeviceWindow ? parameters->hDeviceWindow : focus_window);
        if (!window || !(SDL_GetWindowFlags(window) & SDL_WINDOW_OPENGL)) return D3DERR_INVALIDCALL;
        if (!is_back_buffer_format(parameters->BackBufferFormat) ||
            (parameters->EnableAutoDepthStencil && !is_depth_format(parameters->AutoDepthStencilFormat))) {
            return D3DERR_INVALIDCALL;
        }
        if (parameters->MultiSampleType != 0 &&
            CheckDeviceMultiSampleType(adapter, type, parameters->BackBufferFormat, parameters->Windowed,
                                       parameters->MultiSampleType) != D3D_OK) {
            return D3DERR_INVALIDCALL;
        }
        if (parameters->Windowed) {
            SDL_SetWindowFullscreen(window, 0);
        } else if (SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN_DESKTOP) != 0) {
            // Full screen is a borderless window over the whole desktop, never a
            // change of the video mode: that works on every display a window works
            // on (nested and virtual X servers, desktops that refuse mode changes),
            // and the back buffer of the asked size is scaled to it when presented.
            std::fprintf(stderr, "Direct3D: no full-screen window: %s\n", SDL_GetError());
            return D3DERR_NOTAVAILABLE;
        }
        D3DCAPS8 caps;
        bool dxt = false;
        caps_of(caps, dxt);
        auto* made = new GlDevice(this, window, *parameters, caps, dxt);
        const HRESULT result = made->status();
        if (FAILED(result)) {
            made->Release();
            return result;
        }
        *parameters = made->parameters();
        *device = made;
        return D3D_OK;
    }

private:
    const DriverInfo& driver()
    {
        if (info_.probed) return info_;
        info_.probed = true;
        SDL_Window* previous_window = SDL_GL_GetCurrentWindow();
        SDL_GLContext previous_context = SDL_GL_GetCurrentContext();
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_Window* window = SDL_CreateWindow("probe", 0, 0, 16, 16, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        SDL_GLContext context = window ? SDL_GL_CreateContext(window) : nullptr;
        if (context) {
            auto text = [](GLenum name) {
                const auto* value = reinterpret_cast<const char*>(glGetString(name));
                return std::string(value ? value : "");
            };
            info_.vendor = text(GL_VENDOR);
            info_.renderer = text(GL_RENDERER);
            info_.version = text(GL_VERSION);
            GLint value = 0;
            glGetIntegerv(GL_MAX_TEXTURE_SIZE, &value);
            info_.max_texture_size = DWORD(std::max(value, 64));
            glGetIntegerv(GL_MAX_SAMPLES, &value);
            info_.max_samples = DWORD(std::max(value, 0));
            GLint extensions = 0;
            glGetIntegerv(GL_NUM_EXTENSIONS, &extensions);
            for (GLint i = 0; i < extensions; ++i) {
                const auto* name = reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, GLuint(i)));
                if (name && std::strcmp(name, "GL_EXT_texture_compression_s3tc") == 0) info_.s3tc = true;
            }
            info_.ok = true;
            SDL_GL_DeleteContext(context);
        } else {
            std::fprintf(stderr, "Direct3D: no OpenGL 3.3 context: %s\n", SDL_GetError());
        }
        if (window) SDL_DestroyWindow(window);
        if (previous_context) SDL_GL_MakeCurrent(previous_window, previous_context);
        // The probe's context is gone; any device's context must be made current again.
        GlDevice::forget_current();
        return info_;
    }

    void caps_of(D3DCAPS8& caps, bool& dxt)
    {
        const DriverInfo& info = driver();
        caps = emulated_caps(info.max_texture_size, true);
        dxt = info.s3tc;
        std::string error;
        lower_caps(spec_, caps, dxt, error);
        if (!error.empty() && !warned_) {
            std::fputs(error.c_str(), stderr);
            warned_ = true;
        }
    }

    D3DDISPLAYMODE desktop(UINT adapter) const
    {
        SDL_DisplayMode mode;
        // Headless video drivers may report no size; such a display acts as 1024x768.
        if (SDL_GetDesktopDisplayMode(int(adapter), &mode) != 0 || mode.w <= 0 || mode.h <= 0) {
            return {1024, 768, 0, D3DFMT_X8R8G8B8};
        }
        return {UINT(mode.w), UINT(mode.h), UINT(mode.refresh_rate), display_format_of(mode.format)};
    }

    // Every SDL mode in 32-bit colour, then the same sizes in 16-bit colour:
    // the back buffer is a frame buffer of ours, so both work on any display.
    std::vector<D3DDISPLAYMODE> modes(UINT adapter) const
    {
        std::vector<D3DDISPLAYMODE> sizes;
        if (adapter >= const_cast<GlDirect3D*>(this)->GetAdapterCount()) return sizes;
        const int count = SDL_GetNumDisplayModes(int(adapter));
        for (int i = 0; i < count; ++i) {
            SDL_DisplayMode mode;
            if (SDL_GetDisplayMode(int(adapter), i, &mode) != 0 || mode.w <= 0 || mode.h <= 0) continue;
            const D3DDISPLAYMODE entry{UINT(mode.w), UINT(mode.h), UINT(mode.refresh_rate), D3DFMT_X8R8G8B8};
            const bool known = std::any_of(sizes.begin(), sizes.end(), [&](const D3DDISPLAYMODE& m) {
                return m.Width == entry.Width && m.Height == entry.Height && m.RefreshRate == entry.RefreshRate;
            });
            if (!known) sizes.push_back(entry);
        }
        if (sizes.empty()) {
            D3DDISPLAYMODE mode = desktop(adapter);
            mode.Format = D3DFMT_X8R8G8B8;
            sizes.push_back(mode);
        }
        std::vector<D3DDISPLAYMODE> list = sizes;
        for (D3DDISPLAYMODE mode : sizes) {
            mode.Format = D3DFMT_R5G6B5;
            list.push_back(mode);
        }
        return list;
    }

    DriverInfo info_;
    std::string spec_;
    bool warned_ = false;
};

}  // namespace

}  // namespace gl

IDirect3D8* Direct3DCreate8(UINT sdk_version)
{
    if (sdk_version != D3D_SDK_VERSION) return nullptr;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "Direct3D: no video: %s\n", SDL_GetError());
        return nullptr;
    }
    return new gl::GlDirect3D;
}

}  // namespace d3d8
