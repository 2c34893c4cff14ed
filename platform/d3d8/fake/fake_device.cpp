#include "platform/d3d8/fake/fake_device.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <vector>

#include "platform/d3d8/format_info.h"
#include "platform/d3d8/ref_counted.h"
#include "platform/d3d8/vertex_declaration.h"

namespace d3d8::fake {

std::string label_of(const void* object, const FakeObject* fake)
{
    if (!object) return "null";
    return fake ? fake->label() : "foreign";
}

std::string describe(const D3DPRESENT_PARAMETERS& p)
{
    return join(p.BackBufferWidth, p.BackBufferHeight, p.BackBufferFormat, p.BackBufferCount, p.MultiSampleType,
                p.SwapEffect, p.Windowed, p.EnableAutoDepthStencil, p.AutoDepthStencilFormat, p.Flags,
                p.FullScreen_RefreshRateInHz, p.FullScreen_PresentationInterval);
}

namespace {

class FakeDevice;

// Resources tell their device when they go, so that no binding dangles.
class DeviceLink {
public:
    DeviceLink(FakeDevice* device, bool hold);
    ~DeviceLink();
    FakeDevice* device() const { return device_; }
    FakeBackEnd& back_end() const;

private:
    FakeDevice* device_;
    bool hold_;
};

class FakeSurface final : public IDirect3DSurface8, public FakeObject {
public:
    // A surface of a container (a texture level, the back buffer) shares the
    // container's reference count; a free-standing one counts its own.
    FakeSurface(FakeDevice* device, IUnknown* container, std::string label, D3DSURFACE_DESC desc)
        : FakeObject(std::move(label)),
          link_(device, container == nullptr),
          container_(container),
          desc_(desc),
          pitch_(row_pitch(desc.Format, desc.Width) + link_.back_end().pitch_padding),
          memory_(std::size_t(row_count(desc.Format, desc.Height)) * pitch_)
    {
    }
    ~FakeSurface() override;

    std::uint32_t AddRef() override { return container_ ? container_->AddRef() : ++references_; }
    std::uint32_t Release() override
    {
        if (container_) return container_->Release();
        const std::uint32_t left = --references_;
        if (left == 0) delete this;
        return left;
    }
    HRESULT GetDevice(IDirect3DDevice8** device) override;
    HRESULT GetDesc(D3DSURFACE_DESC* desc) override
    {
        if (!desc) return D3DERR_INVALIDCALL;
        *desc = desc_;
        return D3D_OK;
    }
    HRESULT LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) override
    {
        HRESULT hr = link_.back_end().record("LockRect", join(label(), rect != nullptr, flags));
        if (locked) *locked = {0, nullptr};
        if (FAILED(hr)) return hr;
        if (!locked || locked_) return D3DERR_INVALIDCALL;
        const UINT pitch = pitch_;
        std::size_t offset = 0;
        if (rect) {
            if (rect->left < 0 || rect->top < 0 || UINT(rect->right) > desc_.Width ||
                UINT(rect->bottom) > desc_.Height || rect->left >= rect->right || rect->top >= rect->bottom) {
                return D3DERR_INVALIDCALL;
            }
            offset = std::size_t(row_count(desc_.Format, rect->top)) * pitch + row_pitch(desc_.Format, rect->left);
        }
        locked_ = true;
        *locked = {INT(pitch), memory_.data() + offset};
        return D3D_OK;
    }
    HRESULT UnlockRect() override
    {
        HRESULT hr = link_.back_end().record("UnlockRect", join(label()));
        if (FAILED(hr)) return hr;
        if (!locked_) return D3DERR_INVALIDCALL;
        locked_ = false;
        return D3D_OK;
    }
    const D3DSURFACE_DESC& desc() const { return desc_; }

    // Copies rows of row_bytes each, top row first, to the start of each locked row.
    void write_rows(const BYTE* rows, std::size_t row_bytes)
    {
        row_bytes = std::min<std::size_t>(row_bytes, pitch_);
        for (UINT y = 0; y < row_count(desc_.Format, desc_.Height); ++y) {
            std::memcpy(&memory_[std::size_t(y) * pitch_], rows + y * row_bytes, row_bytes);
        }
    }

private:
    DeviceLink link_;
    IUnknown* container_;
    std::uint32_t references_ = 1;
    D3DSURFACE_DESC desc_;
    UINT pitch_;  // bytes per locked row: the pixels and the back end's padding
    std::vector<BYTE> memory_;
    bool locked_ = false;
};

D3DSURFACE_DESC surface_desc(D3DFORMAT format, D3DRESOURCETYPE type, DWORD usage, D3DPOOL pool, UINT width, UINT height,
                             DWORD multisample = 0)
{
    return {format, type, usage, pool, UINT(surface_bytes(format, width, height)), multisample, width, height};
}

class FakeTexture final : public RefCounted<IDirect3DTexture8>, public FakeObject {
public:
    FakeTexture(FakeDevice* device, std::string label, UINT width, UINT height, UINT levels, DWORD usage,
                D3DFORMAT format, D3DPOOL pool)
        : FakeObject(std::move(label)), link_(device, true)
    {
        for (UINT level = 0; level < levels; ++level) {
            levels_.push_back(
                std::make_unique<FakeSurface>(device, this, this->label() + "/" + std::to_string(level),
                                              surface_desc(format, D3DRTYPE_SURFACE, usage, pool,
                                                           level_size(width, level), level_size(height, level))));
        }
    }
    ~FakeTexture() override;

    HRESULT GetDevice(IDirect3DDevice8** device) override;
    D3DRESOURCETYPE GetType() override { return D3DRTYPE_TEXTURE; }
    DWORD GetLevelCount() override { return DWORD(levels_.size()); }
    HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) override
    {
        if (level >= levels_.size()) return D3DERR_INVALIDCALL;
        return levels_[level]->GetDesc(desc);
    }
    HRESULT GetSurfaceLevel(UINT level, IDirect3DSurface8** surface) override
    {
        if (surface) *surface = nullptr;
        HRESULT hr = link_.back_end().record("GetSurfaceLevel", join(label(), level));
        if (FAILED(hr)) return hr;
        if (level >= levels_.size() || !surface) return D3DERR_INVALIDCALL;
        *surface = levels_[level].get();
        AddRef();
        return D3D_OK;
    }
    HRESULT LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) override
    {
        if (level >= levels_.size()) return D3DERR_INVALIDCALL;
        return levels_[level]->LockRect(locked, rect, flags);
    }
    HRESULT UnlockRect(UINT level) override
    {
        if (level >= levels_.size()) return D3DERR_INVALIDCALL;
        return levels_[level]->UnlockRect();
    }

private:
    DeviceLink link_;
    std::vector<std::unique_ptr<FakeSurface>> levels_;
};

class FakeCubeTexture final : public RefCounted<IDirect3DCubeTexture8>, public FakeObject {
public:
    FakeCubeTexture(FakeDevice* device, std::string label, UINT edge, UINT levels, DWORD usage, D3DFORMAT format,
                    D3DPOOL pool)
        : FakeObject(std::move(label)), link_(device, true), levels_(levels)
    {
        for (UINT face = 0; face < 6; ++face) {
            for (UINT level = 0; level < levels; ++level) {
                surfaces_.push_back(std::make_unique<FakeSurface>(
                    device, this, this->label() + "/" + std::to_string(face) + "/" + std::to_string(level),
                    surface_desc(format, D3DRTYPE_SURFACE, usage, pool, level_size(edge, level),
                                 level_size(edge, level))));
            }
        }
    }
    ~FakeCubeTexture() override;

    HRESULT GetDevice(IDirect3DDevice8** device) override;
    D3DRESOURCETYPE GetType() override { return D3DRTYPE_CUBETEXTURE; }
    DWORD GetLevelCount() override { return levels_; }
    HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) override
    {
        if (level >= levels_) return D3DERR_INVALIDCALL;
        return surfaces_[level]->GetDesc(desc);
    }
    HRESULT GetCubeMapSurface(D3DCUBEMAP_FACES face, UINT level, IDirect3DSurface8** surface) override
    {
        if (surface) *surface = nullptr;
        HRESULT hr = link_.back_end().record("GetCubeMapSurface", join(label(), face, level));
        if (FAILED(hr)) return hr;
        if (face > 5 || level >= levels_ || !surface) return D3DERR_INVALIDCALL;
        *surface = surfaces_[face * levels_ + level].get();
        AddRef();
        return D3D_OK;
    }
    HRESULT LockRect(D3DCUBEMAP_FACES face, UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) override
    {
        if (face > 5 || level >= levels_) return D3DERR_INVALIDCALL;
        return surfaces_[face * levels_ + level]->LockRect(locked, rect, flags);
    }
    HRESULT UnlockRect(D3DCUBEMAP_FACES face, UINT level) override
    {
        if (face > 5 || level >= levels_) return D3DERR_INVALIDCALL;
        return surfaces_[face * levels_ + level]->UnlockRect();
    }

private:
    DeviceLink link_;
    UINT levels_;
    std::vector<std::unique_ptr<FakeSurface>> surfaces_;
};

template <class Interface, class Desc>
class FakeBuffer final : public RefCounted<Interface>, public FakeObject {
public:
    FakeBuffer(FakeDevice* device, std::string label, Desc desc)
        : FakeObject(std::move(label)), link_(device, true), desc_(desc), memory_(desc.Size)
    {
    }
    ~FakeBuffer() override;

    HRESULT GetDevice(IDirect3DDevice8** device) override;
    D3DRESOURCETYPE GetType() override { return desc_.Type; }
    HRESULT Lock(UINT offset, UINT size, BYTE** data, DWORD flags) override
    {
        if (data) *data = nullptr;
        HRESULT hr = link_.back_end().record("Lock", join(label(), offset, size, flags));
        if (FAILED(hr)) return hr;
        if (!data || locked_ || offset > desc_.Size || size > desc_.Size - offset) return D3DERR_INVALIDCALL;
        locked_ = true;
        *data = memory_.data() + offset;
        return D3D_OK;
    }
    HRESULT Unlock() override
    {
        HRESULT hr = link_.back_end().record("Unlock", join(label()));
        if (FAILED(hr)) return hr;
        if (!locked_) return D3DERR_INVALIDCALL;
        locked_ = false;
        return D3D_OK;
    }
    HRESULT GetDesc(Desc* desc) override
    {
        if (!desc) return D3DERR_INVALIDCALL;
        *desc = desc_;
        return D3D_OK;
    }

private:
    DeviceLink link_;
    Desc desc_;
    std::vector<BYTE> memory_;
    bool locked_ = false;
};

using FakeVertexBuffer = FakeBuffer<IDirect3DVertexBuffer8, D3DVERTEXBUFFER_DESC>;
using FakeIndexBuffer = FakeBuffer<IDirect3DIndexBuffer8, D3DINDEXBUFFER_DESC>;

struct LightSlot {
    D3DLIGHT8 light{};
    bool enabled = false;
};

class FakeDevice final : public RefCounted<IDirect3DDevice8>, public FakeObject {
public:
    FakeDevice(std::shared_ptr<FakeBackEnd> back_end, const D3DPRESENT_PARAMETERS& parameters)
        : FakeObject(back_end->new_label("dev")), back_end_(std::move(back_end)), parameters_(parameters)
    {
        make_surfaces();
        render_states_.fill(0);
        for (auto& stage : stage_states_) stage.fill(0);
        transforms_.fill(identity());
    }
    ~FakeDevice() override = default;

    FakeBackEnd& back_end() { return *back_end_; }

    // A resource going away: drop every binding of it.
    void forget(const void* object)
    {
        for (auto& texture : textures_) {
            if (texture == object) texture = nullptr;
        }
        for (auto& stream : streams_) {
            if (stream.buffer == object) stream.buffer = nullptr;
        }
        if (indices_ == object) indices_ = nullptr;
        if (render_target_ == object) render_target_ = back_buffer_.get();
        if (depth_ == object) depth_ = nullptr;
    }

    HRESULT TestCooperativeLevel() override
    {
        HRESULT hr = record("TestCooperativeLevel", "");
        return FAILED(hr) ? hr : back_end_->cooperative_level;
    }
    HRESULT GetDeviceCaps(D3DCAPS8* caps) override
    {
        HRESULT hr = record("GetDeviceCaps", "");
        if (FAILED(hr)) return hr;
        if (!caps) return D3DERR_INVALIDCALL;
        *caps = back_end_->config.caps;
        return D3D_OK;
    }
    HRESULT Reset(D3DPRESENT_PARAMETERS* parameters) override
    {
        HRESULT hr = record("Reset", parameters ? describe(*parameters) : "null");
        if (FAILED(hr)) return hr;
        if (!parameters) return D3DERR_INVALIDCALL;
        if (back_end_->cooperative_level == D3DERR_DEVICELOST) return D3DERR_DEVICELOST;
        parameters_ = *parameters;
        make_surfaces();
        back_end_->cooperative_level = D3D_OK;
        return D3D_OK;
    }
    HRESULT Present(const RECT* source, const RECT* dest, HWND window, const void* dirty) override
    {
        HRESULT hr = record("Present", join(source != nullptr, dest != nullptr, window != nullptr, dirty != nullptr));
        if (FAILED(hr)) return hr;
        return back_end_->cooperative_level == D3D_OK ? D3D_OK : D3DERR_DEVICELOST;
    }
    HRESULT GetBackBuffer(UINT index, D3DBACKBUFFER_TYPE type, IDirect3DSurface8** surface) override
    {
        if (surface) *surface = nullptr;
        HRESULT hr = record("GetBackBuffer", join(index, type));
        if (FAILED(hr)) return hr;
        if (index != 0 || !surface) return D3DERR_INVALIDCALL;
        *surface = back_buffer_.get();
        AddRef();
        return D3D_OK;
    }
    void SetGammaRamp(DWORD flags, const D3DGAMMARAMP* ramp) override
    {
        record("SetGammaRamp", join(flags, ramp != nullptr));
        if (ramp) gamma_ = *ramp;
    }

    HRESULT CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                          IDirect3DTexture8** texture) override
    {
        if (texture) *texture = nullptr;
        HRESULT hr = record("CreateTexture", join(width, height, levels, usage, format, pool));
        if (FAILED(hr)) return hr;
        if (!texture || width == 0 || height == 0 || !format_info(format).known) return D3DERR_INVALIDCALL;
        if (levels == 0) levels = full_level_count(width, height);
        *texture = new FakeTexture(this, back_end_->new_label("tex"), width, height, levels, usage, format, pool);
        return D3D_OK;
    }
    HRESULT CreateCubeTexture(UINT edge, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                              IDirect3DCubeTexture8** texture) override
    {
        if (texture) *texture = nullptr;
        HRESULT hr = record("CreateCubeTexture", join(edge, levels, usage, format, pool));
        if (FAILED(hr)) return hr;
        if (!texture || edge == 0 || !format_info(format).known) return D3DERR_INVALIDCALL;
        if (levels == 0) levels = full_level_count(edge, edge);
        *texture = new FakeCubeTexture(this, back_end_->new_label("cube"), edge, levels, usage, format, pool);
        return D3D_OK;
    }
    HRESULT CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                               IDirect3DVertexBuffer8** buffer) override
    {
        if (buffer) *buffer = nullptr;
        HRESULT hr = record("CreateVertexBuffer", join(length, usage, fvf, pool));
        if (FAILED(hr)) return hr;
        if (!buffer || length == 0) return D3DERR_INVALIDCALL;
        *buffer = new FakeVertexBuffer(this, back_end_->new_label("vb"),
                                       {D3DFMT_VERTEXDATA, D3DRTYPE_VERTEXBUFFER, usage, pool, length, fvf});
        return D3D_OK;
    }
    HRESULT CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                              IDirect3DIndexBuffer8** buffer) override
    {
        if (buffer) *buffer = nullptr;
        HRESULT hr = record("CreateIndexBuffer", join(length, usage, format, pool));
        if (FAILED(hr)) return hr;
        if (!buffer || length == 0 || (format != D3DFMT_INDEX16 && format != D3DFMT_INDEX32)) {
            return D3DERR_INVALIDCALL;
        }
        *buffer =
            new FakeIndexBuffer(this, back_end_->new_label("ib"), {format, D3DRTYPE_INDEXBUFFER, usage, pool, length});
        return D3D_OK;
    }
    HRESULT CreateRenderTarget(UINT width, UINT height, D3DFORMAT format, DWORD multisample, BOOL lockable,
                               IDirect3DSurface8** surface) override
    {
        return make_surface("CreateRenderTarget", join(width, height, format, multisample, lockable), width, height,
                            format, D3DUSAGE_RENDERTARGET, D3DPOOL_DEFAULT, multisample, surface);
    }
    HRESULT CreateDepthStencilSurface(UINT width, UINT height, D3DFORMAT format, DWORD multisample,
                                      IDirect3DSurface8** surface) override
    {
        return make_surface("CreateDepthStencilSurface", join(width, height, format, multisample), width, height,
                            format, D3DUSAGE_DEPTHSTENCIL, D3DPOOL_DEFAULT, multisample, surface);
    }
    HRESULT CreateImageSurface(UINT width, UINT height, D3DFORMAT format, IDirect3DSurface8** surface) override
    {
        return make_surface("CreateImageSurface", join(width, height, format), width, height, format, 0,
                            D3DPOOL_SYSTEMMEM, 0, surface);
    }
    HRESULT UpdateTexture(IDirect3DBaseTexture8* source, IDirect3DBaseTexture8* destination) override
    {
        HRESULT hr = record("UpdateTexture", join(source, destination));
        if (FAILED(hr)) return hr;
        return source && destination && source->GetType() == destination->GetType() ? D3D_OK : D3DERR_INVALIDCALL;
    }
    HRESULT GetFrontBuffer(IDirect3DSurface8* destination) override
    {
        HRESULT hr = record("GetFrontBuffer", join(destination));
        if (FAILED(hr)) return hr;
        if (!destination) return D3DERR_INVALIDCALL;
        auto* surface = dynamic_cast<FakeSurface*>(destination);
        const std::vector<D3DCOLOR>& frame = back_end_->front_buffer;
        if (surface && surface->desc().Format == D3DFMT_A8R8G8B8 &&
            frame.size() == std::size_t(surface->desc().Width) * surface->desc().Height) {
            surface->write_rows(reinterpret_cast<const BYTE*>(frame.data()), std::size_t(surface->desc().Width) * 4);
        }
        return D3D_OK;
    }
    HRESULT SetRenderTarget(IDirect3DSurface8* colour, IDirect3DSurface8* depth) override
    {
        HRESULT hr = record("SetRenderTarget", join(colour, depth));
        if (FAILED(hr)) return hr;
        if (colour) render_target_ = colour;
        depth_ = depth;
        return D3D_OK;
    }
    HRESULT GetRenderTarget(IDirect3DSurface8** surface) override
    {
        HRESULT hr = record("GetRenderTarget", "");
        return FAILED(hr) ? hr : hand_out(render_target_, surface);
    }
    HRESULT GetDepthStencilSurface(IDirect3DSurface8** surface) override
    {
        HRESULT hr = record("GetDepthStencilSurface", "");
        if (FAILED(hr)) return hr;
        if (!depth_) {
            if (surface) *surface = nullptr;
            return D3DERR_NOTFOUND;
        }
        return hand_out(depth_, surface);
    }

    HRESULT BeginScene() override
    {
        HRESULT hr = record("BeginScene", "");
        if (FAILED(hr)) return hr;
        if (in_scene_) return D3DERR_INVALIDCALL;
        in_scene_ = true;
        return D3D_OK;
    }
    HRESULT EndScene() override
    {
        HRESULT hr = record("EndScene", "");
        if (FAILED(hr)) return hr;
        if (!in_scene_) return D3DERR_INVALIDCALL;
        in_scene_ = false;
        return D3D_OK;
    }
    HRESULT Clear(DWORD rect_count, const D3DRECT* rects, DWORD flags, D3DCOLOR colour, float z, DWORD stencil) override
    {
        return record("Clear", join(rect_count, rects != nullptr, flags, colour, z, stencil));
    }

    HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) override
    {
        HRESULT hr = record("SetTransform", join(state) + (matrix ? ", " + matrix_text(*matrix) : ", null"));
        if (FAILED(hr)) return hr;
        const int slot = transform_slot(state);
        if (!matrix || slot < 0) return D3DERR_INVALIDCALL;
        transforms_[slot] = *matrix;
        return D3D_OK;
    }
    HRESULT GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) override
    {
        const int slot = transform_slot(state);
        if (!matrix || slot < 0) return D3DERR_INVALIDCALL;
        *matrix = transforms_[slot];
        return D3D_OK;
    }
    HRESULT SetViewport(const D3DVIEWPORT8* viewport) override
    {
        HRESULT hr = record("SetViewport", viewport ? join(viewport->X, viewport->Y, viewport->Width, viewport->Height,
                                                           viewport->MinZ, viewport->MaxZ)
                                                    : "null");
        if (FAILED(hr)) return hr;
        if (!viewport) return D3DERR_INVALIDCALL;
        viewport_ = *viewport;
        return D3D_OK;
    }
    HRESULT GetViewport(D3DVIEWPORT8* viewport) override
    {
        if (!viewport) return D3DERR_INVALIDCALL;
        *viewport = viewport_;
        return D3D_OK;
    }
    HRESULT SetMaterial(const D3DMATERIAL8* m) override
    {
        HRESULT hr = record(
            "SetMaterial", m ? join(m->Diffuse.r, m->Diffuse.g, m->Diffuse.b, m->Diffuse.a, m->Ambient.r, m->Ambient.g,
                                    m->Ambient.b, m->Ambient.a, m->Specular.r, m->Specular.g, m->Specular.b,
                                    m->Specular.a, m->Emissive.r, m->Emissive.g, m->Emissive.b, m->Emissive.a, m->Power)
                             : "null");
        if (FAILED(hr)) return hr;
        if (!m) return D3DERR_INVALIDCALL;
        material_ = *m;
        return D3D_OK;
    }
    HRESULT GetMaterial(D3DMATERIAL8* material) override
    {
        if (!material) return D3DERR_INVALIDCALL;
        *material = material_;
        return D3D_OK;
    }
    HRESULT SetLight(DWORD index, const D3DLIGHT8* l) override
    {
        HRESULT hr =
            record("SetLight", l ? join(index, l->Type, l->Diffuse.r, l->Diffuse.g, l->Diffuse.b, l->Diffuse.a,
                                        l->Position.x, l->Position.y, l->Position.z, l->Direction.x, l->Direction.y,
                                        l->Direction.z, l->Range, l->Attenuation0, l->Attenuation1, l->Attenuation2)
                                 : join(index) + ", null");
        if (FAILED(hr)) return hr;
        if (!l || l->Type < D3DLIGHT_POINT || l->Type > D3DLIGHT_DIRECTIONAL) return D3DERR_INVALIDCALL;
        lights_[index].light = *l;
        return D3D_OK;
    }
    HRESULT GetLight(DWORD index, D3DLIGHT8* light) override
    {
        auto slot = lights_.find(index);
        if (!light || slot == lights_.end()) return D3DERR_INVALIDCALL;
        *light = slot->second.light;
        return D3D_OK;
    }
    HRESULT LightEnable(DWORD index, BOOL enable) override
    {
        HRESULT hr = record("LightEnable", join(index, enable));
        if (FAILED(hr)) return hr;
        auto slot = lights_.find(index);
        if (slot == lights_.end()) {
            // Direct3D enables a default white directional light for an index never set.
            D3DLIGHT8 light{};
            light.Type = D3DLIGHT_DIRECTIONAL;
            light.Diffuse = {1, 1, 1, 0};
            light.Direction = {0, 0, 1};
            slot = lights_.emplace(index, LightSlot{light, false}).first;
        }
        if (enable && !slot->second.enabled && enabled_lights() >= back_end_->config.caps.MaxActiveLights) {
            return D3DERR_INVALIDCALL;
        }
        slot->second.enabled = enable != 0;
        return D3D_OK;
    }
    HRESULT GetLightEnable(DWORD index, BOOL* enable) override
    {
        auto slot = lights_.find(index);
        if (!enable || slot == lights_.end()) return D3DERR_INVALIDCALL;
        *enable = slot->second.enabled;
        return D3D_OK;
    }
    HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override
    {
        HRESULT hr = record("SetRenderState", join(state, value));
        if (FAILED(hr)) return hr;
        if (state >= render_states_.size()) return D3DERR_INVALIDCALL;
        render_states_[state] = value;
        return D3D_OK;
    }
    HRESULT GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) override
    {
        if (!value || state >= render_states_.size()) return D3DERR_INVALIDCALL;
        *value = render_states_[state];
        return D3D_OK;
    }
    HRESULT SetTexture(DWORD stage, IDirect3DBaseTexture8* texture) override
    {
        HRESULT hr = record("SetTexture", join(stage, texture));
        if (FAILED(hr)) return hr;
        if (stage >= textures_.size()) return D3DERR_INVALIDCALL;
        textures_[stage] = texture;
        return D3D_OK;
    }
    HRESULT GetTexture(DWORD stage, IDirect3DBaseTexture8** texture) override
    {
        if (!texture || stage >= textures_.size()) return D3DERR_INVALIDCALL;
        *texture = textures_[stage];
        if (*texture) (*texture)->AddRef();
        return D3D_OK;
    }
    HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) override
    {
        HRESULT hr = record("SetTextureStageState", join(stage, type, value));
        if (FAILED(hr)) return hr;
        if (stage >= kTextureStageCount || type >= kStageStateCount) return D3DERR_INVALIDCALL;
        stage_states_[stage][type] = value;
        return D3D_OK;
    }
    HRESULT GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value) override
    {
        if (!value || stage >= kTextureStageCount || type >= kStageStateCount) return D3DERR_INVALIDCALL;
        *value = stage_states_[stage][type];
        return D3D_OK;
    }
    HRESULT ValidateDevice(DWORD* passes) override
    {
        HRESULT hr = record("ValidateDevice", "");
        if (FAILED(hr)) return hr;
        if (passes) *passes = 1;
        return D3D_OK;
    }

    HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, UINT start_vertex, UINT primitive_count) override
    {
        HRESULT hr = record("DrawPrimitive", join(type, start_vertex, primitive_count));
        if (FAILED(hr)) return hr;
        if (type < D3DPT_POINTLIST || type > D3DPT_TRIANGLEFAN || !vertex_shader_) return D3DERR_INVALIDCALL;
        return D3D_OK;
    }
    HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, UINT min_index, UINT vertex_count, UINT start_index,
                                 UINT primitive_count) override
    {
        HRESULT hr = record("DrawIndexedPrimitive", join(type, min_index, vertex_count, start_index, primitive_count));
        if (FAILED(hr)) return hr;
        if (type < D3DPT_POINTLIST || type > D3DPT_TRIANGLEFAN || !vertex_shader_ || !indices_) {
            return D3DERR_INVALIDCALL;
        }
        return D3D_OK;
    }
    HRESULT SetStreamSource(UINT stream, IDirect3DVertexBuffer8* buffer, UINT stride) override
    {
        HRESULT hr = record("SetStreamSource", join(stream, buffer, stride));
        if (FAILED(hr)) return hr;
        if (stream >= streams_.size()) return D3DERR_INVALIDCALL;
        streams_[stream] = {buffer, stride};
        return D3D_OK;
    }
    HRESULT SetIndices(IDirect3DIndexBuffer8* buffer, UINT base_vertex_index) override
    {
        HRESULT hr = record("SetIndices", join(buffer, base_vertex_index));
        if (FAILED(hr)) return hr;
        indices_ = buffer;
        return D3D_OK;
    }

    HRESULT CreateVertexShader(const DWORD* declaration, const DWORD* function, DWORD* handle, DWORD usage) override
    {
        VertexDeclaration parsed;
        const bool valid = parse_vertex_declaration(declaration, parsed);
        std::string args;
        for (DWORD token : parsed.tokens) args += (args.empty() ? "" : " ") + hex(token);
        if (handle) *handle = 0;
        HRESULT hr = record("CreateVertexShader",
                            "[" + args + "], " + (function ? "tokens" : "null") + ", " + std::to_string(usage));
        if (FAILED(hr)) return hr;
        if (!valid || !handle) return D3DERR_INVALIDCALL;
        if (function && (back_end_->config.caps.VertexShaderVersion & 0xFFFF) == 0) return D3DERR_INVALIDCALL;
        *handle = next_vertex_shader_;
        next_vertex_shader_ += 2;  // odd handles, as Direct3D gives them
        return D3D_OK;
    }
    HRESULT SetVertexShader(DWORD handle) override
    {
        HRESULT hr = record("SetVertexShader", join(handle));
        if (FAILED(hr)) return hr;
        vertex_shader_ = handle;
        return D3D_OK;
    }
    HRESULT GetVertexShader(DWORD* handle) override
    {
        if (!handle) return D3DERR_INVALIDCALL;
        *handle = vertex_shader_;
        return D3D_OK;
    }
    HRESULT DeleteVertexShader(DWORD handle) override
    {
        HRESULT hr = record("DeleteVertexShader", join(handle));
        if (FAILED(hr)) return hr;
        if (vertex_shader_ == handle) vertex_shader_ = 0;
        return D3D_OK;
    }
    HRESULT SetVertexShaderConstant(DWORD first_register, const void* data, DWORD register_count) override
    {
        std::string args = join(first_register, register_count);
        if (data) {
            const float* values = static_cast<const float*>(data);
            for (DWORD i = 0; i < register_count * 4; ++i) args += ", " + arg_text(values[i]);
        }
        HRESULT hr = record("SetVertexShaderConstant", std::move(args));
        if (FAILED(hr)) return hr;
        const DWORD limit = back_end_->config.caps.MaxVertexShaderConst;
        if (!data || first_register > limit || register_count > limit - first_register) return D3DERR_INVALIDCALL;
        if (constants_.size() < limit * 4) constants_.resize(limit * 4);
        std::memcpy(&constants_[first_register * 4], data, register_count * 16);
        return D3D_OK;
    }
    HRESULT GetVertexShaderConstant(DWORD first_register, void* data, DWORD register_count) override
    {
        const DWORD limit = back_end_->config.caps.MaxVertexShaderConst;
        if (!data || first_register > limit || register_count > limit - first_register) return D3DERR_INVALIDCALL;
        if (constants_.size() < limit * 4) constants_.resize(limit * 4);
        std::memcpy(data, &constants_[first_register * 4], register_count * 16);
        return D3D_OK;
    }
    HRESULT CreatePixelShader(const DWORD* function, DWORD* handle) override
    {
        if (handle) *handle = 0;
        HRESULT hr = record("CreatePixelShader", function ? hex(function[0]) : "null");
        if (FAILED(hr)) return hr;
        if (!function || !handle || (back_end_->config.caps.PixelShaderVersion & 0xFFFF) == 0) {
            return D3DERR_INVALIDCALL;
        }
        *handle = next_pixel_shader_++;
        return D3D_OK;
    }
    HRESULT SetPixelShader(DWORD handle) override
    {
        HRESULT hr = record("SetPixelShader", join(handle));
        if (FAILED(hr)) return hr;
        pixel_shader_ = handle;
        return D3D_OK;
    }
    HRESULT GetPixelShader(DWORD* handle) override
    {
        if (!handle) return D3DERR_INVALIDCALL;
        *handle = pixel_shader_;
        return D3D_OK;
    }
    HRESULT DeletePixelShader(DWORD handle) override
    {
        HRESULT hr = record("DeletePixelShader", join(handle));
        if (FAILED(hr)) return hr;
        if (pixel_shader_ == handle) pixel_shader_ = 0;
        return D3D_OK;
    }
    HRESULT SetPixelShaderConstant(DWORD first_register, const void* data, DWORD register_count) override
    {
        HRESULT hr = record("SetPixelShaderConstant", join(first_register, register_count));
        if (FAILED(hr)) return hr;
        return data && first_register + register_count <= 8 ? D3D_OK : D3DERR_INVALIDCALL;
    }

private:
    struct Stream {
        IDirect3DVertexBuffer8* buffer = nullptr;
        UINT stride = 0;
    };

    HRESULT record(const char* method, std::string args) { return back_end_->record(method, std::move(args)); }

    static D3DMATRIX identity()
    {
        D3DMATRIX m{};
        for (int i = 0; i < 4; ++i) m.m[i][i] = 1.0f;
        return m;
    }
    static std::string matrix_text(const D3DMATRIX& m)
    {
        std::string text;
        for (int r = 0; r < 4; ++r) {
            for (int c = 0; c < 4; ++c) text += (text.empty() ? "" : " ") + arg_text(m.m[r][c]);
        }
        return "[" + text + "]";
    }
    static std::string hex(DWORD value)
    {
        char text[16];
        std::snprintf(text, sizeof text, "%08x", value);
        return text;
    }
    static int transform_slot(DWORD state)
    {
        if (state == D3DTS_VIEW) return 0;
        if (state == D3DTS_PROJECTION) return 1;
        if (state == D3DTS_WORLD) return 2;
        if (state >= D3DTS_TEXTURE0 && state <= D3DTS_TEXTURE7) return 3 + int(state - D3DTS_TEXTURE0);
        return -1;
    }
    DWORD enabled_lights() const
    {
        DWORD count = 0;
        for (const auto& [index, slot] : lights_) count += slot.enabled ? 1 : 0;
        return count;
    }

    void make_surfaces()
    {
        const UINT width = parameters_.BackBufferWidth ? parameters_.BackBufferWidth : 1;
        const UINT height = parameters_.BackBufferHeight ? parameters_.BackBufferHeight : 1;
        back_buffer_ = std::make_unique<FakeSurface>(
            this, this, back_end_->new_label("surf"),
            surface_desc(parameters_.BackBufferFormat, D3DRTYPE_SURFACE, D3DUSAGE_RENDERTARGET, D3DPOOL_DEFAULT, width,
                         height, parameters_.MultiSampleType));
        auto_depth_.reset();
        if (parameters_.EnableAutoDepthStencil) {
            auto_depth_ = std::make_unique<FakeSurface>(
                this, this, back_end_->new_label("surf"),
                surface_desc(parameters_.AutoDepthStencilFormat, D3DRTYPE_SURFACE, D3DUSAGE_DEPTHSTENCIL,
                             D3DPOOL_DEFAULT, width, height, parameters_.MultiSampleType));
        }
        render_target_ = back_buffer_.get();
        depth_ = auto_depth_.get();
        viewport_ = {0, 0, width, height, 0.0f, 1.0f};
    }

    HRESULT make_surface(const char* method, std::string args, UINT width, UINT height, D3DFORMAT format, DWORD usage,
                         D3DPOOL pool, DWORD multisample, IDirect3DSurface8** surface)
    {
        if (surface) *surface = nullptr;
        HRESULT hr = record(method, std::move(args));
        if (FAILED(hr)) return hr;
        if (!surface || width == 0 || height == 0 || !format_info(format).known) return D3DERR_INVALIDCALL;
        *surface = new FakeSurface(this, nullptr, back_end_->new_label("surf"),
                                   surface_desc(format, D3DRTYPE_SURFACE, usage, pool, width, height, multisample));
        return D3D_OK;
    }

    static HRESULT hand_out(IDirect3DSurface8* surface, IDirect3DSurface8** out)
    {
        if (!out) return D3DERR_INVALIDCALL;
        *out = surface;
        if (surface) surface->AddRef();
        return D3D_OK;
    }

    std::shared_ptr<FakeBackEnd> back_end_;
    D3DPRESENT_PARAMETERS parameters_;
    std::unique_ptr<FakeSurface> back_buffer_;
    std::unique_ptr<FakeSurface> auto_depth_;
    IDirect3DSurface8* render_target_ = nullptr;
    IDirect3DSurface8* depth_ = nullptr;
    std::array<DWORD, kRenderStateCount> render_states_;
    std::array<std::array<DWORD, kStageStateCount>, kTextureStageCount> stage_states_;
    std::array<D3DMATRIX, 11> transforms_;
    D3DVIEWPORT8 viewport_{};
    D3DMATERIAL8 material_{};
    std::map<DWORD, LightSlot> lights_;
    std::array<IDirect3DBaseTexture8*, kTextureStageCount> textures_{};
    std::array<Stream, kMaxStreams> streams_{};
    IDirect3DIndexBuffer8* indices_ = nullptr;
    DWORD vertex_shader_ = 0;
    DWORD pixel_shader_ = 0;
    DWORD next_vertex_shader_ = 1;
    DWORD next_pixel_shader_ = 1;
    std::vector<float> constants_;
    D3DGAMMARAMP gamma_{};
    bool in_scene_ = false;
};

DeviceLink::DeviceLink(FakeDevice* device, bool hold) : device_(device), hold_(hold)
{
    if (hold_) device_->AddRef();
}

DeviceLink::~DeviceLink()
{
    if (hold_) device_->Release();
}

FakeBackEnd& DeviceLink::back_end() const { return device_->back_end(); }

HRESULT hand_out_device(FakeDevice* device, IDirect3DDevice8** out)
{
    if (!out) return D3DERR_INVALIDCALL;
    device->AddRef();
    *out = device;
    return D3D_OK;
}

HRESULT FakeSurface::GetDevice(IDirect3DDevice8** device) { return hand_out_device(link_.device(), device); }
HRESULT FakeTexture::GetDevice(IDirect3DDevice8** device) { return hand_out_device(link_.device(), device); }
HRESULT FakeCubeTexture::GetDevice(IDirect3DDevice8** device) { return hand_out_device(link_.device(), device); }
template <class Interface, class Desc>
HRESULT FakeBuffer<Interface, Desc>::GetDevice(IDirect3DDevice8** device)
{
    return hand_out_device(link_.device(), device);
}

FakeSurface::~FakeSurface()
{
    if (container_ != link_.device()) link_.device()->forget(static_cast<IDirect3DSurface8*>(this));
}

FakeTexture::~FakeTexture() { link_.device()->forget(static_cast<IDirect3DBaseTexture8*>(this)); }
FakeCubeTexture::~FakeCubeTexture() { link_.device()->forget(static_cast<IDirect3DBaseTexture8*>(this)); }
template <class Interface, class Desc>
FakeBuffer<Interface, Desc>::~FakeBuffer()
{
    link_.device()->forget(static_cast<Interface*>(this));
}

}  // namespace

IDirect3DDevice8* create_device(std::shared_ptr<FakeBackEnd> back_end, const D3DPRESENT_PARAMETERS& parameters)
{
    return new FakeDevice(std::move(back_end), parameters);
}

}  // namespace d3d8::fake
