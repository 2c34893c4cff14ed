#include "platform/d3d8/gl/gl_device.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <thread>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include "platform/d3d8/format_info.h"
#include "platform/d3d8/gl/shader_translator.h"
#include "platform/win32/performance_counter.h"

namespace d3d8::gl {

namespace {

// The device whose context is current on this thread.
thread_local GlDevice* current_device = nullptr;

D3DMATRIX identity_matrix()
{
    D3DMATRIX m{};
    for (int i = 0; i < 4; ++i) m.m[i][i] = 1.0f;
    return m;
}

DWORD float_bits(float value)
{
    DWORD bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

int transform_slot(DWORD state)
{
    if (state == D3DTS_VIEW) return 0;
    if (state == D3DTS_PROJECTION) return 1;
    if (state == D3DTS_WORLD) return 2;
    if (state >= D3DTS_TEXTURE0 && state <= D3DTS_TEXTURE7) return 3 + int(state - D3DTS_TEXTURE0);
    return -1;
}

}  // namespace

namespace {

// A software GL driver (Mesa's llvmpipe) records each frame's commands in
// 64 KB heap blocks, one or more per draw, and frees them all once the frame
// is rasterized. glibc then hands the freed top of the heap back to the
// kernel, and the next frame pays a page fault for every page it takes back:
// with the driver's threads that doubled the frame time. Freed memory up to
// this size stays with the process instead.
constexpr int kKeptHeapBytes = 256 * 1024 * 1024;

void keep_freed_heap()
{
#ifdef __GLIBC__
    static const bool set = mallopt(M_TRIM_THRESHOLD, kKeptHeapBytes) != 0;
    (void)set;
#endif
}

// The refresh period of the display the window is on, in performance-counter
// counts; 60 Hz where the display gives no rate (offscreen and virtual displays).
std::int64_t refresh_period(SDL_Window* window)
{
    SDL_DisplayMode mode{};
    const int display = SDL_GetWindowDisplayIndex(window);
    const int hertz = display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 && mode.refresh_rate > 0
                          ? mode.refresh_rate
                          : 60;
    std::int64_t frequency = 0;
    win32::QueryPerformanceFrequency(&frequency);
    return frequency / hertz;
}

}  // namespace

void GlDevice::wait_for_retrace()
{
    if (retrace_.period() == 0) return;
    std::int64_t now = 0;
    win32::QueryPerformanceCounter(&now);
    if (const std::int64_t wait = retrace_.wait_at(now); wait > 0) {
        std::int64_t frequency = 1;
        win32::QueryPerformanceFrequency(&frequency);
        std::this_thread::sleep_for(std::chrono::nanoseconds(wait * 1'000'000'000 / frequency));
        win32::QueryPerformanceCounter(&now);
    }
    retrace_.presented(now);
}

GlDevice::GlDevice(IDirect3D8* parent, SDL_Window* window, const D3DPRESENT_PARAMETERS& parameters,
                   const D3DCAPS8& caps, bool dxt)
    : parent_(parent), window_(window), parameters_(parameters), caps_(caps), dxt_(dxt)
{
    parent_->AddRef();
    keep_freed_heap();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    context_ = SDL_GL_CreateContext(window_);
    if (!context_) {
        std::fprintf(stderr, "Direct3D: no OpenGL 3.3 context: %s\n", SDL_GetError());
        status_ = D3DERR_NOTAVAILABLE;
        return;
    }
    current_device = this;
    const bool immediate = parameters_.FullScreen_PresentationInterval == D3DPRESENT_INTERVAL_IMMEDIATE;
    SDL_GL_SetSwapInterval(immediate ? 0 : 1);  // unsupported on some drivers; harmless
    if (!immediate) retrace_ = RetracePacer(refresh_period(window_));

    glGenVertexArrays(1, &vertex_array_);
    glBindVertexArray(vertex_array_);
    glGenSamplers(GLsizei(samplers_.size()), samplers_.data());
    for (GLuint unit = 0; unit < samplers_.size(); ++unit) glBindSampler(unit, samplers_[unit]);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glEnable(GL_TEXTURE_CUBE_MAP_SEAMLESS);
    vs_constants_.assign(std::size_t(caps_.MaxVertexShaderConst) * 4, 0.0f);
    vertex_shaders_.reserve(64);

    status_ = create_back_buffer();
    set_defaults();
}

GlDevice::~GlDevice()
{
    if (context_) {
        make_current();
        programs_.clear();
        for (auto& [key, shader] : ff_vertex_shaders_) glDeleteShader(shader);
        for (auto& [key, shader] : ff_fragment_shaders_) glDeleteShader(shader);
        for (VertexShader& shader : vertex_shaders_) {
            if (shader.program_shader) glDeleteShader(shader.program_shader);
        }
        for (PixelShader& shader : pixel_shaders_) {
            for (auto& [key, variant] : shader.variants) glDeleteShader(variant);
        }
        destroy_back_buffer();
        for (const FramebufferEntry& entry : framebuffers_) glDeleteFramebuffers(1, &entry.framebuffer);
        glDeleteSamplers(GLsizei(samplers_.size()), samplers_.data());
        glDeleteVertexArrays(1, &vertex_array_);
        SDL_GL_MakeCurrent(window_, nullptr);
        SDL_GL_DeleteContext(context_);
        if (current_device == this) current_device = nullptr;
    }
    parent_->Release();
}

void GlDevice::forget_current() { current_device = nullptr; }

void GlDevice::make_current()
{
    if (current_device != this && context_) {
        SDL_GL_MakeCurrent(window_, context_);
        current_device = this;
    }
}

void GlDevice::scratch_bind(GLenum target, GLuint texture)
{
    glActiveTexture(kScratchUnit);
    glBindTexture(target, texture);
}

HRESULT GlDevice::hand_out(IDirect3DDevice8** device)
{
    if (!device) return D3DERR_INVALIDCALL;
    AddRef();
    *device = this;
    return D3D_OK;
}

void GlDevice::forget(const void* object)
{
    for (DWORD stage = 0; stage < kTextureStageCount; ++stage) {
        if (textures_[stage] == object) {
            textures_[stage] = nullptr;
            dirty_ |= kDirtyTextures | kDirtyFragmentKey;
        }
    }
    for (Stream& stream : streams_) {
        if (stream.buffer == object) {
            stream.buffer = nullptr;
            dirty_ |= kDirtyLayout;
        }
    }
    if (indices_ == object) {
        indices_ = nullptr;
        dirty_ |= kDirtyIndices;
    }
    if (render_target_ == object) {
        render_target_ = back_buffer_.get();
        render_target_dirty_ = true;
    }
    if (depth_surface_ == object) {
        depth_surface_ = nullptr;
        render_target_dirty_ = true;
    }
    drop_framebuffers_of(static_cast<const GlSurface*>(object));
    // Textures unbound here may still be named by the GL bindings; forget those too.
    gl_.textures.fill(~0u);
    gl_.array_buffer = ~0u;
    gl_.element_buffer = ~0u;
}

// ---- Back buffer and presentation ------------------------------------------

HRESULT GlDevice::create_back_buffer()
{
    if (parameters_.BackBufferWidth == 0 || parameters_.BackBufferHeight == 0) {
        int width = 0, height = 0;
        SDL_GL_GetDrawableSize(window_, &width, &height);
        parameters_.BackBufferWidth = UINT(std::max(width, 1));
        parameters_.BackBufferHeight = UINT(std::max(height, 1));
    }
    if (parameters_.BackBufferFormat == D3DFMT_UNKNOWN) parameters_.BackBufferFormat = D3DFMT_X8R8G8B8;
    const UINT width = parameters_.BackBufferWidth;
    const UINT height = parameters_.BackBufferHeight;
    const GlFormat colour = colour_format(parameters_.BackBufferFormat);
    if (!is_back_buffer_format(parameters_.BackBufferFormat) || !colour.valid()) return D3DERR_INVALIDCALL;
    const GLsizei samples = parameters_.MultiSampleType >= 2 ? GLsizei(parameters_.MultiSampleType) : 0;
    while (glGetError() != GL_NO_ERROR) {
    }

    D3DSURFACE_DESC desc{parameters_.BackBufferFormat,
                         D3DRTYPE_SURFACE,
                         D3DUSAGE_RENDERTARGET,
                         D3DPOOL_DEFAULT,
                         UINT(surface_bytes(parameters_.BackBufferFormat, width, height)),
                         parameters_.MultiSampleType,
                         width,
                         height};
    back_buffer_ = std::make_unique<GlSurface>(this, this, SurfaceKind::renderbuffer, desc);
    GLuint renderbuffer = 0;
    glGenRenderbuffers(1, &renderbuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, colour.internal_format, GLsizei(width), GLsizei(height));
    back_buffer_->set_renderbuffer(renderbuffer);

    if (parameters_.EnableAutoDepthStencil) {
        const GLenum depth = depth_format(parameters_.AutoDepthStencilFormat);
        if (!depth) return D3DERR_INVALIDCALL;
        desc.Format = parameters_.AutoDepthStencilFormat;
        desc.Usage = D3DUSAGE_DEPTHSTENCIL;
        desc.Size = UINT(surface_bytes(desc.Format, width, height));
        auto_depth_ = std::make_unique<GlSurface>(this, this, SurfaceKind::renderbuffer, desc);
        glGenRenderbuffers(1, &renderbuffer);
        glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, depth, GLsizei(width), GLsizei(height));
        auto_depth_->set_renderbuffer(renderbuffer);
    }

    // The presented copy: single-sampled, read by GetFrontBuffer. Without
    // multisampling it trades places with the back buffer, so it has its format.
    glGenRenderbuffers(1, &front_renderbuffer_);
    glBindRenderbuffer(GL_RENDERBUFFER, front_renderbuffer_);
    glRenderbufferStorage(GL_RENDERBUFFER, colour.internal_format, GLsizei(width), GLsizei(height));
    front_bottom_up_ = false;
    glGenFramebuffers(1, &front_framebuffer_);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, front_framebuffer_);
    glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, front_renderbuffer_);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);

    render_target_ = back_buffer_.get();
    depth_surface_ = auto_depth_.get();
    render_target_dirty_ = true;
    const GLenum error = glGetError();
    if (error != GL_NO_ERROR) return result_of(error);
    bind_render_target();
    return glCheckFramebufferStatus(GL_DRAW_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE ? D3D_OK : D3DERR_NOTAVAILABLE;
}

void GlDevice::destroy_back_buffer()
{
    if (back_buffer_) drop_framebuffers_of(back_buffer_.get());
    if (auto_depth_) drop_framebuffers_of(auto_depth_.get());
    if (back_buffer_ && back_buffer_->renderbuffer()) {
        GLuint id = back_buffer_->renderbuffer();
        glDeleteRenderbuffers(1, &id);
        back_buffer_->set_renderbuffer(0);
    }
    if (auto_depth_ && auto_depth_->renderbuffer()) {
        GLuint id = auto_depth_->renderbuffer();
        glDeleteRenderbuffers(1, &id);
        auto_depth_->set_renderbuffer(0);
    }
    back_buffer_.reset();
    auto_depth_.reset();
    if (front_framebuffer_) glDeleteFramebuffers(1, &front_framebuffer_);
    if (front_renderbuffer_) glDeleteRenderbuffers(1, &front_renderbuffer_);
    front_framebuffer_ = front_renderbuffer_ = 0;
}

void GlDevice::set_defaults()
{
    // Direct3D's state after creation and after Reset.
    render_states_.fill(0);
    auto& rs = render_states_;
    rs[D3DRS_ZENABLE] = parameters_.EnableAutoDepthStencil ? D3DZB_TRUE : D3DZB_FALSE;
    rs[D3DRS_FILLMODE] = D3DFILL_SOLID;
    rs[D3DRS_SHADEMODE] = D3DSHADE_GOURAUD;
    rs[D3DRS_ZWRITEENABLE] = 1;
    rs[D3DRS_LASTPIXEL] = 1;
    rs[D3DRS_SRCBLEND] = D3DBLEND_ONE;
    rs[D3DRS_DESTBLEND] = D3DBLEND_ZERO;
    rs[D3DRS_CULLMODE] = D3DCULL_CCW;
    rs[D3DRS_ZFUNC] = D3DCMP_LESSEQUAL;
    rs[D3DRS_ALPHAFUNC] = D3DCMP_ALWAYS;
    rs[D3DRS_FOGEND] = float_bits(1.0f);
    rs[D3DRS_FOGDENSITY] = float_bits(1.0f);
    rs[D3DRS_STENCILFAIL] = D3DSTENCILOP_KEEP;
    rs[D3DRS_STENCILZFAIL] = D3DSTENCILOP_KEEP;
    rs[D3DRS_STENCILPASS] = D3DSTENCILOP_KEEP;
    rs[D3DRS_STENCILFUNC] = D3DCMP_ALWAYS;
    rs[D3DRS_STENCILMASK] = 0xFFFFFFFF;
    rs[D3DRS_STENCILWRITEMASK] = 0xFFFFFFFF;
    rs[D3DRS_TEXTUREFACTOR] = 0xFFFFFFFF;
    rs[D3DRS_CLIPPING] = 1;
    rs[D3DRS_LIGHTING] = 1;
    rs[D3DRS_COLORVERTEX] = 1;
    rs[D3DRS_LOCALVIEWER] = 1;
    rs[D3DRS_DIFFUSEMATERIALSOURCE] = D3DMCS_COLOR1;
    rs[D3DRS_SPECULARMATERIALSOURCE] = D3DMCS_COLOR2;
    rs[D3DRS_POINTSIZE] = float_bits(1.0f);
    rs[D3DRS_POINTSIZE_MAX] = float_bits(64.0f);
    rs[D3DRS_MULTISAMPLEANTIALIAS] = 1;
    rs[D3DRS_MULTISAMPLEMASK] = 0xFFFFFFFF;
    rs[D3DRS_COLORWRITEENABLE] = 0xF;
    rs[D3DRS_BLENDOP] = D3DBLENDOP_ADD;
    for (DWORD stage = 0; stage < kTextureStageCount; ++stage) {
        auto& ts = stage_states_[stage];
        ts.fill(0);
        ts[D3DTSS_COLOROP] = stage == 0 ? D3DTOP_MODULATE : D3DTOP_DISABLE;
        ts[D3DTSS_COLORARG1] = D3DTA_TEXTURE;
        ts[D3DTSS_COLORARG2] = D3DTA_CURRENT;
        ts[D3DTSS_ALPHAOP] = stage == 0 ? D3DTOP_SELECTARG1 : D3DTOP_DISABLE;
        ts[D3DTSS_ALPHAARG1] = D3DTA_TEXTURE;
        ts[D3DTSS_ALPHAARG2] = D3DTA_CURRENT;
        ts[D3DTSS_TEXCOORDINDEX] = stage;
        ts[D3DTSS_ADDRESSU] = D3DTADDRESS_WRAP;
        ts[D3DTSS_ADDRESSV] = D3DTADDRESS_WRAP;
        ts[D3DTSS_ADDRESSW] = D3DTADDRESS_WRAP;
        ts[D3DTSS_MAGFILTER] = D3DTEXF_POINT;
        ts[D3DTSS_MINFILTER] = D3DTEXF_POINT;
        ts[D3DTSS_MIPFILTER] = D3DTEXF_NONE;
        ts[D3DTSS_MAXANISOTROPY] = 1;
        ts[D3DTSS_COLORARG0] = D3DTA_CURRENT;
        ts[D3DTSS_ALPHAARG0] = D3DTA_CURRENT;
        ts[D3DTSS_RESULTARG] = D3DTA_CURRENT;
    }
    transforms_.fill(identity_matrix());
    material_ = D3DMATERIAL8{};
    viewport_ = {0, 0, parameters_.BackBufferWidth, parameters_.BackBufferHeight, 0.0f, 1.0f};
    dirty_ = ~0u;
    dirty_samplers_ = 0xFF;
    for (auto& version : versions_) ++version;
    light_values_dirty_ = true;
}

HRESULT GlDevice::GetDeviceCaps(D3DCAPS8* caps)
{
    if (!caps) return D3DERR_INVALIDCALL;
    *caps = caps_;
    return D3D_OK;
}

HRESULT GlDevice::Reset(D3DPRESENT_PARAMETERS* parameters)
{
    if (!parameters) return D3DERR_INVALIDCALL;
    make_current();
    destroy_back_buffer();
    parameters_ = *parameters;
    const HRESULT result = create_back_buffer();
    *parameters = parameters_;
    set_defaults();
    return result;
}

HRESULT GlDevice::Present(const RECT*, const RECT*, HWND, const void*)
{
    make_current();
    const UINT width = parameters_.BackBufferWidth;
    const UINT height = parameters_.BackBufferHeight;
    // Show the back buffer with its rows flipped to the window's bottom-up
    // order, and keep what was shown for GetFrontBuffer. Every step is a
    // drawn blit: a same-size unflipped blit is a memory copy, for which a
    // software driver first waits until the frame is rendered.
    const GLint w = GLint(width), h = GLint(height);
    int window_width = 0, window_height = 0;
    SDL_GL_GetDrawableSize(window_, &window_width, &window_height);
    const bool multisampled = parameters_.MultiSampleType >= 2;
    const bool keeps_back =
        parameters_.SwapEffect == D3DSWAPEFFECT_COPY || parameters_.SwapEffect == D3DSWAPEFFECT_COPY_VSYNC;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer_for(back_buffer_.get(), nullptr));
    if (multisampled) {
        // GL resolves samples only between equal rectangles: resolve into the
        // kept copy, then show that.
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, front_framebuffer_);
        glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, front_framebuffer_);
        front_bottom_up_ = false;
    }
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    const bool same = window_width == w && window_height == h;
    glBlitFramebuffer(0, 0, w, h, 0, window_height, window_width, 0, GL_COLOR_BUFFER_BIT,
                      same ? GL_NEAREST : GL_LINEAR);
    if (!multisampled && keeps_back) {
        // The back buffer keeps its contents: keep a flipped copy.
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, front_framebuffer_);
        glBlitFramebuffer(0, 0, w, h, 0, h, w, 0, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        front_bottom_up_ = true;
    } else if (!multisampled) {
        // Discard and flip leave the back buffer's contents undefined, so the
        // shown buffer becomes the kept one and the kept one the next back buffer.
        exchange_back_and_front();
    }
    SDL_GL_SwapWindow(window_);
    wait_for_retrace();
    render_target_dirty_ = true;
    return D3D_OK;
}

HRESULT GlDevice::GetBackBuffer(UINT index, D3DBACKBUFFER_TYPE type, IDirect3DSurface8** surface)
{
    if (!surface) return D3DERR_INVALIDCALL;
    *surface = nullptr;
    if (index != 0 || type != D3DBACKBUFFER_TYPE_MONO || !back_buffer_) return D3DERR_INVALIDCALL;
    *surface = back_buffer_.get();
    AddRef();
    return D3D_OK;
}

void GlDevice::SetGammaRamp(DWORD, const D3DGAMMARAMP* ramp)
{
    // Desktops may refuse gamma changes; Direct3D gives no result either.
    if (ramp) SDL_SetWindowGammaRamp(window_, ramp->red, ramp->green, ramp->blue);
}

HRESULT GlDevice::GetFrontBuffer(IDirect3DSurface8* destination)
{
    auto* surface = dynamic_cast<GlSurface*>(destination);
    if (!surface || surface->kind() != SurfaceKind::image || surface->desc().Format != D3DFMT_A8R8G8B8) {
        return D3DERR_INVALIDCALL;
    }
    const UINT width = parameters_.BackBufferWidth;
    const UINT height = parameters_.BackBufferHeight;
    if (surface->desc().Width < width || surface->desc().Height < height) return D3DERR_INVALIDCALL;
    make_current();
    glBindFramebuffer(GL_READ_FRAMEBUFFER, front_framebuffer_);
    glPixelStorei(GL_PACK_ROW_LENGTH, GLint(surface->desc().Width));
    BYTE* const rows = surface->memory().data();
    glReadPixels(0, 0, GLsizei(width), GLsizei(height), GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, rows);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    if (front_bottom_up_) {
        // The surface's rows go top-down.
        const std::size_t pitch = std::size_t(surface->desc().Width) * 4;
        for (UINT y = 0; y < height / 2; ++y) {
            BYTE* const top = rows + y * pitch;
            std::swap_ranges(top, top + std::size_t(width) * 4, rows + (height - 1 - y) * pitch);
        }
    }
    return result_of(glGetError());
}

void GlDevice::exchange_back_and_front()
{
    const GLuint shown = back_buffer_->renderbuffer();
    back_buffer_->set_renderbuffer(front_renderbuffer_);
    front_renderbuffer_ = shown;
    for (const FramebufferEntry& entry : framebuffers_) {
        if (entry.colour != back_buffer_.get()) continue;
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, entry.framebuffer);
        back_buffer_->attach(GL_COLOR_ATTACHMENT0);
    }
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, front_framebuffer_);
    glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, front_renderbuffer_);
    front_bottom_up_ = false;
}

// ---- Render targets ----------------------------------------------------------

GLuint GlDevice::framebuffer_for(GlSurface* colour, GlSurface* depth)
{
    for (const FramebufferEntry& entry : framebuffers_) {
        if (entry.colour == colour && entry.depth == depth) return entry.framebuffer;
    }
    GLuint framebuffer = 0;
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer);
    if (colour) colour->attach(GL_COLOR_ATTACHMENT0);
    if (depth) {
        depth->attach(has_stencil(depth->desc().Format) ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT);
    }
    framebuffers_.push_back({colour, depth, framebuffer});
    return framebuffer;
}

void GlDevice::drop_framebuffers_of(const GlSurface* surface)
{
    if (!surface) return;
    for (auto entry = framebuffers_.begin(); entry != framebuffers_.end();) {
        if (entry->colour == surface || entry->depth == surface) {
            glDeleteFramebuffers(1, &entry->framebuffer);
            entry = framebuffers_.erase(entry);
            render_target_dirty_ = true;
        } else {
            ++entry;
        }
    }
}

void GlDevice::bind_render_target()
{
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer_for(render_target_, depth_surface_));
    render_target_dirty_ = false;
}

HRESULT GlDevice::SetRenderTarget(IDirect3DSurface8* colour, IDirect3DSurface8* depth)
{
    auto* new_colour = colour ? dynamic_cast<GlSurface*>(colour) : render_target_;
    auto* new_depth = dynamic_cast<GlSurface*>(depth);
    if (!new_colour || (depth && !new_depth)) return D3DERR_INVALIDCALL;
    if (new_colour->kind() == SurfaceKind::image || !(new_colour->desc().Usage & D3DUSAGE_RENDERTARGET)) {
        return D3DERR_INVALIDCALL;
    }
    if (new_depth && (new_depth->kind() != SurfaceKind::renderbuffer || !is_depth_format(new_depth->desc().Format))) {
        return D3DERR_INVALIDCALL;
    }
    if (new_depth &&
        (new_depth->desc().Width < new_colour->desc().Width || new_depth->desc().Height < new_colour->desc().Height)) {
        return D3DERR_INVALIDCALL;
    }
    render_target_ = new_colour;
    depth_surface_ = new_depth;
    render_target_dirty_ = true;
    // Direct3D sets the viewport to the whole new target.
    viewport_ = {0, 0, new_colour->desc().Width, new_colour->desc().Height, 0.0f, 1.0f};
    dirty_ |= kDirtyRaster;
    bump(kGroupViewport);
    return D3D_OK;
}

HRESULT GlDevice::GetRenderTarget(IDirect3DSurface8** surface)
{
    if (!surface) return D3DERR_INVALIDCALL;
    *surface = render_target_;
    if (render_target_) render_target_->AddRef();
    return D3D_OK;
}

HRESULT GlDevice::GetDepthStencilSurface(IDirect3DSurface8** surface)
{
    if (!surface) return D3DERR_INVALIDCALL;
    *surface = depth_surface_;
    if (!depth_surface_) return D3DERR_NOTFOUND;
    depth_surface_->AddRef();
    return D3D_OK;
}

// ---- Resource creation -------------------------------------------------------

HRESULT GlDevice::CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                IDirect3DTexture8** texture)
{
    if (!texture) return D3DERR_INVALIDCALL;
    *texture = nullptr;
    if (width == 0 || height == 0 || width > caps_.MaxTextureWidth || height > caps_.MaxTextureHeight) {
        return D3DERR_INVALIDCALL;
    }
    if (check_format(usage & ~D3DUSAGE_DYNAMIC, D3DRTYPE_TEXTURE, format, dxt_) != D3D_OK) return D3DERR_INVALIDCALL;
    if ((usage & D3DUSAGE_RENDERTARGET) && pool != D3DPOOL_DEFAULT) return D3DERR_INVALIDCALL;
    const UINT full = full_level_count(width, height);
    levels = levels == 0 ? full : std::min(levels, full);
    if (!(caps_.TextureCaps & D3DPTEXTURECAPS_MIPMAP)) levels = 1;
    auto* made = new GlTexture(this, width, height, levels, usage, format, pool);
    if (const HRESULT result = result_of(made->storage().error()); FAILED(result)) {
        made->Release();
        return result;
    }
    *texture = made;
    return D3D_OK;
}

HRESULT GlDevice::CreateCubeTexture(UINT edge, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                    IDirect3DCubeTexture8** texture)
{
    if (!texture) return D3DERR_INVALIDCALL;
    *texture = nullptr;
    if (!(caps_.TextureCaps & D3DPTEXTURECAPS_CUBEMAP)) return D3DERR_NOTAVAILABLE;
    if (edge == 0 || edge > caps_.MaxTextureWidth) return D3DERR_INVALIDCALL;
    if (check_format(usage & ~D3DUSAGE_DYNAMIC, D3DRTYPE_CUBETEXTURE, format, dxt_) != D3D_OK) {
        return D3DERR_INVALIDCALL;
    }
    const UINT full = full_level_count(edge, edge);
    levels = levels == 0 ? full : std::min(levels, full);
    if (!(caps_.TextureCaps & D3DPTEXTURECAPS_MIPCUBEMAP)) levels = 1;
    auto* made = new GlCubeTexture(this, edge, levels, usage, format, pool);
    if (const HRESULT result = result_of(made->storage().error()); FAILED(result)) {
        made->Release();
        return result;
    }
    *texture = made;
    return D3D_OK;
}

HRESULT GlDevice::CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool, IDirect3DVertexBuffer8** buffer)
{
    if (!buffer) return D3DERR_INVALIDCALL;
    *buffer = nullptr;
    if (length == 0) return D3DERR_INVALIDCALL;
    auto* made = new GlVertexBuffer(this, length, usage, fvf, pool);
    if (const HRESULT result = result_of(made->buffer().error()); FAILED(result)) {
        made->Release();
        return result;
    }
    *buffer = made;
    return D3D_OK;
}

HRESULT GlDevice::CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                    IDirect3DIndexBuffer8** buffer)
{
    if (!buffer) return D3DERR_INVALIDCALL;
    *buffer = nullptr;
    if (length == 0 || (format != D3DFMT_INDEX16 && format != D3DFMT_INDEX32)) return D3DERR_INVALIDCALL;
    auto* made = new GlIndexBuffer(this, length, usage, format, pool);
    if (const HRESULT result = result_of(made->buffer().error()); FAILED(result)) {
        made->Release();
        return result;
    }
    *buffer = made;
    return D3D_OK;
}

namespace {

HRESULT make_renderbuffer_surface(GlDevice* device, UINT width, UINT height, D3DFORMAT format, DWORD usage,
                                  DWORD multisample, GLenum internal_format, IDirect3DSurface8** surface)
{
    if (!surface) return D3DERR_INVALIDCALL;
    *surface = nullptr;
    if (width == 0 || height == 0 || !internal_format) return D3DERR_INVALIDCALL;
    device->make_current();
    while (glGetError() != GL_NO_ERROR) {
    }
    const D3DSURFACE_DESC desc{format,
                               D3DRTYPE_SURFACE,
                               usage,
                               D3DPOOL_DEFAULT,
                               UINT(surface_bytes(format, width, height)),
                               multisample,
                               width,
                               height};
    auto* made = new GlSurface(device, nullptr, SurfaceKind::renderbuffer, desc);
    GLuint renderbuffer = 0;
    glGenRenderbuffers(1, &renderbuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, multisample >= 2 ? GLsizei(multisample) : 0, internal_format,
                                     GLsizei(width), GLsizei(height));
    made->set_renderbuffer(renderbuffer);
    if (const HRESULT result = result_of(glGetError()); FAILED(result)) {
        made->Release();
        return result;
    }
    *surface = made;
    return D3D_OK;
}

}  // namespace

HRESULT GlDevice::CreateRenderTarget(UINT width, UINT height, D3DFORMAT format, DWORD multisample, BOOL,
                                     IDirect3DSurface8** surface)
{
    if (check_format(D3DUSAGE_RENDERTARGET, D3DRTYPE_SURFACE, format, false) != D3D_OK) return D3DERR_INVALIDCALL;
    return make_renderbuffer_surface(this, width, height, format, D3DUSAGE_RENDERTARGET, multisample,
                                     colour_format(format).internal_format, surface);
}

HRESULT GlDevice::CreateDepthStencilSurface(UINT width, UINT height, D3DFORMAT format, DWORD multisample,
                                            IDirect3DSurface8** surface)
{
    return make_renderbuffer_surface(this, width, height, format, D3DUSAGE_DEPTHSTENCIL, multisample,
                                     depth_format(format), surface);
}

HRESULT GlDevice::CreateImageSurface(UINT width, UINT height, D3DFORMAT format, IDirect3DSurface8** surface)
{
    if (!surface) return D3DERR_INVALIDCALL;
    *surface = nullptr;
    if (width == 0 || height == 0 || !format_info(format).known || is_depth_format(format)) {
        return D3DERR_INVALIDCALL;
    }
    const std::size_t bytes = surface_bytes(format, width, height);
    if (bytes > 0x7FFFFFFF) return E_OUTOFMEMORY;
    const D3DSURFACE_DESC desc{format, D3DRTYPE_SURFACE, 0, D3DPOOL_SYSTEMMEM, UINT(bytes), 0, width, height};
    *surface = new GlSurface(this, nullptr, SurfaceKind::image, desc);
    return D3D_OK;
}

HRESULT GlDevice::UpdateTexture(IDirect3DBaseTexture8* source, IDirect3DBaseTexture8* destination)
{
    GlTextureStorage* from = texture_storage(source);
    GlTextureStorage* to = texture_storage(destination);
    if (!from || !to || from->pool() != D3DPOOL_SYSTEMMEM || to->pool() == D3DPOOL_SYSTEMMEM) {
        return D3DERR_INVALIDCALL;
    }
    return to->update_from(*from);
}

// ---- Scenes and clearing -----------------------------------------------------

HRESULT GlDevice::BeginScene()
{
    if (in_scene_) return D3DERR_INVALIDCALL;
    in_scene_ = true;
    return D3D_OK;
}

HRESULT GlDevice::EndScene()
{
    if (!in_scene_) return D3DERR_INVALIDCALL;
    in_scene_ = false;
    return D3D_OK;
}

HRESULT GlDevice::Clear(DWORD rect_count, const D3DRECT* rects, DWORD flags, D3DCOLOR colour, float z, DWORD stencil)
{
    if (flags & ~(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) return D3DERR_INVALIDCALL;
    if ((flags & (D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) && !depth_surface_) return D3DERR_INVALIDCALL;
    if ((flags & D3DCLEAR_STENCIL) && !has_stencil(depth_surface_->desc().Format)) return D3DERR_INVALIDCALL;
    if (rect_count && !rects) return D3DERR_INVALIDCALL;
    make_current();
    if (render_target_dirty_) bind_render_target();
    GLbitfield mask = 0;
    if (flags & D3DCLEAR_TARGET) {
        glClearColor(float((colour >> 16) & 0xFF) / 255.0f, float((colour >> 8) & 0xFF) / 255.0f,
                     float(colour & 0xFF) / 255.0f, float(colour >> 24) / 255.0f);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        mask |= GL_COLOR_BUFFER_BIT;
    }
    if (flags & D3DCLEAR_ZBUFFER) {
        glClearDepth(std::clamp(z, 0.0f, 1.0f));
        glDepthMask(GL_TRUE);
        mask |= GL_DEPTH_BUFFER_BIT;
    }
    if (flags & D3DCLEAR_STENCIL) {
        glClearStencil(GLint(stencil));
        glStencilMask(0xFF);
        mask |= GL_STENCIL_BUFFER_BIT;
    }
    if (mask == 0) return D3D_OK;
    // Direct3D clears the viewport, or the given rectangles within it.
    glEnable(GL_SCISSOR_TEST);
    const auto clear_rect = [&](GLint x1, GLint y1, GLint x2, GLint y2) {
        x1 = std::max(x1, GLint(viewport_.X));
        y1 = std::max(y1, GLint(viewport_.Y));
        x2 = std::min(x2, GLint(viewport_.X + viewport_.Width));
        y2 = std::min(y2, GLint(viewport_.Y + viewport_.Height));
        if (x1 >= x2 || y1 >= y2) return;
        glScissor(x1, y1, x2 - x1, y2 - y1);  // rows are top-down, so y needs no flip
        glClear(mask);
    };
    if (rect_count == 0) {
        clear_rect(0, 0, GLint(viewport_.X + viewport_.Width), GLint(viewport_.Y + viewport_.Height));
    } else {
        for (DWORD i = 0; i < rect_count; ++i) clear_rect(rects[i].x1, rects[i].y1, rects[i].x2, rects[i].y2);
    }
    glDisable(GL_SCISSOR_TEST);
    // The masks were opened for the clear; the next draw sets them again.
    if (mask & GL_COLOR_BUFFER_BIT) gl_.colour_mask = 0xF;
    if (mask & GL_DEPTH_BUFFER_BIT) gl_.depth_mask = 1;
    if (mask & GL_STENCIL_BUFFER_BIT) gl_.stencil_mask = 0xFF;
    dirty_ |= kDirtyDepth | kDirtyStencil | kDirtyBlend;
    return D3D_OK;
}

// ---- State -------------------------------------------------------------------

HRESULT GlDevice::SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix)
{
    const int slot = transform_slot(state);
    if (!matrix || slot < 0) return D3DERR_INVALIDCALL;
    transforms_[slot] = *matrix;
    if (slot <= 2) {
        bump(kGroupTransform);
        if (slot == 0) light_values_dirty_ = true;
    } else {
        bump(kGroupTextureMatrices);
    }
    return D3D_OK;
}

HRESULT GlDevice::GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix)
{
    const int slot = transform_slot(state);
    if (!matrix || slot < 0) return D3DERR_INVALIDCALL;
    *matrix = transforms_[slot];
    return D3D_OK;
}

HRESULT GlDevice::SetViewport(const D3DVIEWPORT8* viewport)
{
    if (!viewport) return D3DERR_INVALIDCALL;
    const D3DSURFACE_DESC& target = render_target_->desc();
    if (viewport->Width == 0 || viewport->Height == 0 || viewport->X + viewport->Width > target.Width ||
        viewport->Y + viewport->Height > target.Height || viewport->MinZ < 0.0f || viewport->MaxZ > 1.0f) {
        return D3DERR_INVALIDCALL;
    }
    viewport_ = *viewport;
    dirty_ |= kDirtyRaster;
    bump(kGroupViewport);
    return D3D_OK;
}

HRESULT GlDevice::GetViewport(D3DVIEWPORT8* viewport)
{
    if (!viewport) return D3DERR_INVALIDCALL;
    *viewport = viewport_;
    return D3D_OK;
}

HRESULT GlDevice::SetMaterial(const D3DMATERIAL8* material)
{
    if (!material) return D3DERR_INVALIDCALL;
    material_ = *material;
    bump(kGroupMaterial);
    return D3D_OK;
}

HRESULT GlDevice::GetMaterial(D3DMATERIAL8* material)
{
    if (!material) return D3DERR_INVALIDCALL;
    *material = material_;
    return D3D_OK;
}

HRESULT GlDevice::SetLight(DWORD index, const D3DLIGHT8* light)
{
    if (!light || light->Type < D3DLIGHT_POINT || light->Type > D3DLIGHT_DIRECTIONAL || light->Range < 0.0f) {
        return D3DERR_INVALIDCALL;
    }
    Light& slot = lights_[index];
    const bool type_changed = slot.light.Type != light->Type;
    slot.light = *light;
    if (slot.enabled) {
        light_values_dirty_ = true;
        if (type_changed) dirty_ |= kDirtyVertexKey;
    }
    return D3D_OK;
}

HRESULT GlDevice::GetLight(DWORD index, D3DLIGHT8* light)
{
    auto slot = lights_.find(index);
    if (!light || slot == lights_.end()) return D3DERR_INVALIDCALL;
    *light = slot->second.light;
    return D3D_OK;
}

HRESULT GlDevice::LightEnable(DWORD index, BOOL enable)
{
    auto slot = lights_.find(index);
    if (slot == lights_.end()) {
        // An index never set gets Direct3D's default: a white directional light along +z.
        Light light;
        light.light.Type = D3DLIGHT_DIRECTIONAL;
        light.light.Diffuse = {1.0f, 1.0f, 1.0f, 0.0f};
        light.light.Direction = {0.0f, 0.0f, 1.0f};
        slot = lights_.emplace(index, light).first;
    }
    if (bool(enable) == slot->second.enabled) return D3D_OK;
    if (enable) {
        if (enabled_lights_.size() >= std::min<std::size_t>(caps_.MaxActiveLights, kMaxLights)) {
            return D3DERR_INVALIDCALL;
        }
        enabled_lights_.push_back(index);
    } else {
        enabled_lights_.erase(std::find(enabled_lights_.begin(), enabled_lights_.end(), index));
    }
    slot->second.enabled = enable != 0;
    light_values_dirty_ = true;
    dirty_ |= kDirtyVertexKey;
    return D3D_OK;
}

HRESULT GlDevice::GetLightEnable(DWORD index, BOOL* enable)
{
    auto slot = lights_.find(index);
    if (!enable || slot == lights_.end()) return D3DERR_INVALIDCALL;
    *enable = slot->second.enabled;
    return D3D_OK;
}

HRESULT GlDevice::SetRenderState(D3DRENDERSTATETYPE state, DWORD value)
{
    if (state >= kRenderStateCount) return D3DERR_INVALIDCALL;
    if (render_states_[state] == value) return D3D_OK;
    render_states_[state] = value;
    note_render_state(state);
    return D3D_OK;
}

void GlDevice::note_render_state(DWORD state)
{
    switch (state) {
        case D3DRS_ZENABLE:
        case D3DRS_ZWRITEENABLE:
        case D3DRS_ZFUNC:
            dirty_ |= kDirtyDepth;
            break;
        case D3DRS_ALPHABLENDENABLE:
        case D3DRS_SRCBLEND:
        case D3DRS_DESTBLEND:
        case D3DRS_BLENDOP:
        case D3DRS_COLORWRITEENABLE:
            dirty_ |= kDirtyBlend;
            break;
        case D3DRS_CULLMODE:
        case D3DRS_FILLMODE:
        case D3DRS_ZBIAS:
            dirty_ |= kDirtyRaster;
            break;
        case D3DRS_STENCILENABLE:
        case D3DRS_STENCILFAIL:
        case D3DRS_STENCILZFAIL:
        case D3DRS_STENCILPASS:
        case D3DRS_STENCILFUNC:
        case D3DRS_STENCILREF:
        case D3DRS_STENCILMASK:
        case D3DRS_STENCILWRITEMASK:
            dirty_ |= kDirtyStencil;
            break;
        case D3DRS_LIGHTING:
        case D3DRS_LOCALVIEWER:
        case D3DRS_NORMALIZENORMALS:
        case D3DRS_COLORVERTEX:
        case D3DRS_DIFFUSEMATERIALSOURCE:
        case D3DRS_SPECULARMATERIALSOURCE:
        case D3DRS_AMBIENTMATERIALSOURCE:
        case D3DRS_EMISSIVEMATERIALSOURCE:
        case D3DRS_RANGEFOGENABLE:
            dirty_ |= kDirtyVertexKey;
            break;
        case D3DRS_SPECULARENABLE:
        case D3DRS_FOGVERTEXMODE:
        case D3DRS_FOGENABLE:
        case D3DRS_FOGTABLEMODE:
            dirty_ |= kDirtyVertexKey | kDirtyFragmentKey;
            break;
        case D3DRS_ALPHATESTENABLE:
        case D3DRS_ALPHAFUNC:
            dirty_ |= kDirtyFragmentKey;
            break;
        case D3DRS_AMBIENT:
            bump(kGroupMaterial);
            break;
        case D3DRS_FOGSTART:
        case D3DRS_FOGEND:
        case D3DRS_FOGDENSITY:
        case D3DRS_FOGCOLOR:
            bump(kGroupFog);
            break;
        case D3DRS_TEXTUREFACTOR:
        case D3DRS_ALPHAREF:
            bump(kGroupFragment);
            break;
        default:
            break;  // kept and answered by GetRenderState, no GL meaning
    }
}

HRESULT GlDevice::GetRenderState(D3DRENDERSTATETYPE state, DWORD* value)
{
    if (!value || state >= kRenderStateCount) return D3DERR_INVALIDCALL;
    *value = render_states_[state];
    return D3D_OK;
}

HRESULT GlDevice::SetTexture(DWORD stage, IDirect3DBaseTexture8* texture)
{
    if (stage >= kTextureStageCount) return D3DERR_INVALIDCALL;
    if (texture && !texture_storage(texture)) return D3DERR_INVALIDCALL;
    if (textures_[stage] == texture) return D3D_OK;
    const GlTextureStorage* before = textures_[stage] ? texture_storage(textures_[stage]) : nullptr;
    const GlTextureStorage* after = texture ? texture_storage(texture) : nullptr;
    if (!before || !after || before->target() != after->target()) dirty_ |= kDirtyFragmentKey;
    textures_[stage] = texture;
    dirty_ |= kDirtyTextures;
    return D3D_OK;
}

HRESULT GlDevice::GetTexture(DWORD stage, IDirect3DBaseTexture8** texture)
{
    if (!texture || stage >= kTextureStageCount) return D3DERR_INVALIDCALL;
    *texture = textures_[stage];
    if (*texture) (*texture)->AddRef();
    return D3D_OK;
}

HRESULT GlDevice::SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value)
{
    if (stage >= kTextureStageCount || type >= kStageStateCount) return D3DERR_INVALIDCALL;
    DWORD& current = stage_states_[stage][type];
    if (current == value) return D3D_OK;
    current = value;
    switch (type) {
        case D3DTSS_COLOROP:
        case D3DTSS_COLORARG0:
        case D3DTSS_COLORARG1:
        case D3DTSS_COLORARG2:
        case D3DTSS_ALPHAOP:
        case D3DTSS_ALPHAARG0:
        case D3DTSS_ALPHAARG1:
        case D3DTSS_ALPHAARG2:
        case D3DTSS_RESULTARG:
            dirty_ |= kDirtyFragmentKey | kDirtyVertexKey;
            break;
        case D3DTSS_TEXCOORDINDEX:
            dirty_ |= kDirtyVertexKey;
            break;
        case D3DTSS_TEXTURETRANSFORMFLAGS:
            dirty_ |= kDirtyVertexKey | kDirtyFragmentKey;
            break;
        case D3DTSS_BUMPENVMAT00:
        case D3DTSS_BUMPENVMAT01:
        case D3DTSS_BUMPENVMAT10:
        case D3DTSS_BUMPENVMAT11:
        case D3DTSS_BUMPENVLSCALE:
        case D3DTSS_BUMPENVLOFFSET:
            bump(kGroupBumpEnv);
            break;
        default:
            dirty_samplers_ |= 1u << stage;
            break;
    }
    return D3D_OK;
}

HRESULT GlDevice::GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value)
{
    if (!value || stage >= kTextureStageCount || type >= kStageStateCount) return D3DERR_INVALIDCALL;
    *value = stage_states_[stage][type];
    return D3D_OK;
}

HRESULT GlDevice::SetStreamSource(UINT stream, IDirect3DVertexBuffer8* buffer, UINT stride)
{
    if (stream >= kMaxStreams) return D3DERR_INVALIDCALL;
    auto* gl_buffer = dynamic_cast<GlVertexBuffer*>(buffer);
    if (buffer && !gl_buffer) return D3DERR_INVALIDCALL;
    if (streams_[stream].buffer == gl_buffer && streams_[stream].stride == stride) return D3D_OK;
    streams_[stream] = {gl_buffer, stride};
    dirty_ |= kDirtyLayout;
    return D3D_OK;
}

HRESULT GlDevice::SetIndices(IDirect3DIndexBuffer8* buffer, UINT base_vertex_index)
{
    auto* gl_buffer = dynamic_cast<GlIndexBuffer*>(buffer);
    if (buffer && !gl_buffer) return D3DERR_INVALIDCALL;
    if (indices_ != gl_buffer) dirty_ |= kDirtyIndices;
    indices_ = gl_buffer;
    base_vertex_index_ = base_vertex_index;
    return D3D_OK;
}

// ---- Shaders ---------------------------------------------------------------

HRESULT GlDevice::CreateVertexShader(const DWORD* declaration, const DWORD* function, DWORD* handle, DWORD)
{
    if (!handle) return D3DERR_INVALIDCALL;
    *handle = 0;
    VertexShader shader;
    if (!parse_vertex_declaration(declaration, shader.declaration)) return D3DERR_INVALIDCALL;
    for (const VertexElement& element : shader.declaration.elements) {
        if (element.reg >= D3DVSDE_TEXCOORD0 && element.reg <= D3DVSDE_TEXCOORD7) {
            // Components the element carries: FLOAT1..4 one to four, SHORT2 two, the rest four.
            const std::uint32_t size =
                element.type <= D3DVSDT_FLOAT4 ? element.type + 1 : (element.type == D3DVSDT_SHORT2 ? 2 : 4);
            shader.texcoord_sizes |= size << (3 * (element.reg - D3DVSDE_TEXCOORD0));
        }
    }
    if (function) {
        if ((caps_.VertexShaderVersion & 0xFFFF) == 0) return D3DERR_INVALIDCALL;
        shader::Program program;
        std::string error;
        if (!shader::decode(function, shader::kMaxShaderTokens, program, error) || program.pixel)
            return D3DERR_INVALIDCALL;
        make_current();
        const GLuint compiled =
            compile_shader(GL_VERTEX_SHADER, vertex_glsl(program, shader.declaration.register_mask), error);
        if (!compiled) {
            std::fprintf(stderr, "Direct3D: vertex shader translation failed:\n%s\n", error.c_str());
            return D3DERR_DRIVERINTERNALERROR;
        }
        shader.program_shader = compiled;
    }
    shader.used = true;
    std::size_t index = 0;
    while (index < vertex_shaders_.size() && vertex_shaders_[index].used) ++index;
    if (index == vertex_shaders_.size()) vertex_shaders_.emplace_back();
    vertex_shaders_[index] = std::move(shader);
    *handle = DWORD(index) * 2 + 1;  // odd, as Direct3D's handles are (even values are vertex formats)
    return D3D_OK;
}

HRESULT GlDevice::SetVertexShader(DWORD handle)
{
    if (handle != 0) {
        const DWORD index = handle / 2;
        if (!(handle & 1) || index >= vertex_shaders_.size() || !vertex_shaders_[index].used) {
            return D3DERR_INVALIDCALL;  // flexible vertex formats are not emulated
        }
    }
    if (handle == vertex_shader_) return D3D_OK;
    vertex_shader_ = handle;
    dirty_ |= kDirtyLayout | kDirtyVertexKey;
    if (handle) {
        // Constants in the declaration load when the shader is set.
        for (const VertexConstantLoad& load : vertex_shaders_[handle / 2].declaration.constants) {
            SetVertexShaderConstant(load.first_register, load.values.data(), DWORD(load.values.size() / 4));
        }
    }
    return D3D_OK;
}

HRESULT GlDevice::GetVertexShader(DWORD* handle)
{
    if (!handle) return D3DERR_INVALIDCALL;
    *handle = vertex_shader_;
    return D3D_OK;
}

HRESULT GlDevice::DeleteVertexShader(DWORD handle)
{
    const DWORD index = handle / 2;
    if (!(handle & 1) || index >= vertex_shaders_.size() || !vertex_shaders_[index].used) return D3DERR_INVALIDCALL;
    make_current();
    VertexShader& shader = vertex_shaders_[index];
    if (shader.program_shader) {
        for (auto program = programs_.begin(); program != programs_.end();) {
            if ((program->first >> 32) == shader.program_shader) {
                if (program_ == program->second.get()) program_ = nullptr;
                program = programs_.erase(program);
            } else {
                ++program;
            }
        }
        glDeleteShader(shader.program_shader);
    }
    shader = VertexShader();
    if (vertex_shader_ == handle) vertex_shader_ = 0;
    dirty_ |= kDirtyLayout | kDirtyVertexKey;
    return D3D_OK;
}

HRESULT GlDevice::SetVertexShaderConstant(DWORD first_register, const void* data, DWORD register_count)
{
    const DWORD limit = caps_.MaxVertexShaderConst;
    if (!data || first_register > limit || register_count > limit - first_register) return D3DERR_INVALIDCALL;
    std::memcpy(&vs_constants_[std::size_t(first_register) * 4], data, std::size_t(register_count) * 16);
    bump(kGroupVertexConstants);
    return D3D_OK;
}

HRESULT GlDevice::GetVertexShaderConstant(DWORD first_register, void* data, DWORD register_count)
{
    const DWORD limit = caps_.MaxVertexShaderConst;
    if (!data || first_register > limit || register_count > limit - first_register) return D3DERR_INVALIDCALL;
    std::memcpy(data, &vs_constants_[std::size_t(first_register) * 4], std::size_t(register_count) * 16);
    return D3D_OK;
}

HRESULT GlDevice::CreatePixelShader(const DWORD* function, DWORD* handle)
{
    if (handle) *handle = 0;
    if (!function || !handle) return D3DERR_INVALIDCALL;
    PixelShader shader;
    std::string error;
    if (!shader::decode(function, shader::kMaxShaderTokens, shader.program, error) || !shader.program.pixel) {
        return D3DERR_INVALIDCALL;
    }
    const DWORD supported = caps_.PixelShaderVersion & 0xFFFF;
    if ((shader.program.major << 8 | shader.program.minor) > supported) return D3DERR_INVALIDCALL;
    shader.sampled_stages = sampled_stages(shader.program);
    shader.used = true;
    std::size_t index = 0;
    while (index < pixel_shaders_.size() && pixel_shaders_[index].used) ++index;
    if (index == pixel_shaders_.size()) pixel_shaders_.emplace_back();
    pixel_shaders_[index] = std::move(shader);
    *handle = DWORD(index) + 1;
    return D3D_OK;
}

HRESULT GlDevice::SetPixelShader(DWORD handle)
{
    if (handle != 0 && (handle > pixel_shaders_.size() || !pixel_shaders_[handle - 1].used)) {
        return D3DERR_INVALIDCALL;
    }
    if (handle == pixel_shader_) return D3D_OK;
    pixel_shader_ = handle;
    dirty_ |= kDirtyFragmentKey | kDirtyVertexKey;
    return D3D_OK;
}

HRESULT GlDevice::GetPixelShader(DWORD* handle)
{
    if (!handle) return D3DERR_INVALIDCALL;
    *handle = pixel_shader_;
    return D3D_OK;
}

HRESULT GlDevice::DeletePixelShader(DWORD handle)
{
    if (handle == 0 || handle > pixel_shaders_.size() || !pixel_shaders_[handle - 1].used) return D3DERR_INVALIDCALL;
    make_current();
    PixelShader& shader = pixel_shaders_[handle - 1];
    for (auto& [key, variant] : shader.variants) {
        for (auto program = programs_.begin(); program != programs_.end();) {
            if ((program->first & 0xFFFFFFFFu) == variant) {
                if (program_ == program->second.get()) program_ = nullptr;
                program = programs_.erase(program);
            } else {
                ++program;
            }
        }
        glDeleteShader(variant);
    }
    shader = PixelShader();
    if (pixel_shader_ == handle) pixel_shader_ = 0;
    dirty_ |= kDirtyFragmentKey | kDirtyVertexKey;
    return D3D_OK;
}

HRESULT GlDevice::SetPixelShaderConstant(DWORD first_register, const void* data, DWORD register_count)
{
    if (!data || first_register > 8 || register_count > 8 - first_register) return D3DERR_INVALIDCALL;
    std::memcpy(&ps_constants_[std::size_t(first_register) * 4], data, std::size_t(register_count) * 16);
    bump(kGroupPixelConstants);
    return D3D_OK;
}

}  // namespace d3d8::gl
