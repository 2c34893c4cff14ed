#pragma once

// The OpenGL back end's resources: surfaces, textures, cube textures and the
// two buffer kinds. Each holds a reference to its device, whose GL context
// it makes current before touching GL objects.

#include <memory>
#include <vector>

#include "platform/d3d8/d3d8.h"
#include "platform/d3d8/gl/gl_api.h"
#include "platform/d3d8/gl/gl_formats.h"
#include "platform/d3d8/ref_counted.h"

namespace d3d8::gl {

class GlDevice;

// A reference to the device held by a resource; declared before the
// resource's GL objects so that they are deleted while the device lives.
class DeviceReference {
public:
    explicit DeviceReference(GlDevice* device);
    ~DeviceReference();
    DeviceReference(const DeviceReference&) = delete;
    DeviceReference& operator=(const DeviceReference&) = delete;
    GlDevice* get() const { return device_; }
    GlDevice* operator->() const { return device_; }

private:
    GlDevice* device_;
};

// What a surface's pixels are.
enum class SurfaceKind {
    image,          // system memory only (CreateImageSurface, SYSTEMMEM texture levels)
    texture_level,  // a level (and face) of a GL texture
    renderbuffer,   // a GL render buffer (render targets, depth-stencil surfaces, the back buffer)
};

class GlSurface final : public IDirect3DSurface8 {
public:
    // `container`: the texture or device whose reference count the surface
    // shares; null for a free-standing surface, which counts its own and holds
    // a device reference.
    GlSurface(GlDevice* device, IUnknown* container, SurfaceKind kind, const D3DSURFACE_DESC& desc);
    ~GlSurface() override;

    std::uint32_t AddRef() override;
    std::uint32_t Release() override;
    HRESULT GetDevice(IDirect3DDevice8** device) override;
    HRESULT GetDesc(D3DSURFACE_DESC* desc) override;
    HRESULT LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) override;
    HRESULT UnlockRect() override;

    SurfaceKind kind() const { return kind_; }
    const D3DSURFACE_DESC& desc() const { return desc_; }
    // GL storage: the texture with its target (2D or cube face) and level, or the render buffer.
    void set_texture_storage(GLuint texture, GLenum target, GLint level);
    void set_renderbuffer(GLuint renderbuffer) { renderbuffer_ = renderbuffer; }
    GLuint texture() const { return texture_; }
    GLenum target() const { return target_; }
    GLint level() const { return level_; }
    GLuint renderbuffer() const { return renderbuffer_; }
    // System-memory pixels (image surfaces and SYSTEMMEM levels).
    std::vector<BYTE>& memory() { return memory_; }
    // Uploads `pixels` (the whole level, Direct3D layout) into the GL storage.
    void upload(const BYTE* pixels);
    // Attaches the GL storage to the bound draw framebuffer.
    void attach(GLenum attachment) const;

private:
    GlDevice* device_;
    IUnknown* container_;
    std::uint32_t references_ = 1;
    SurfaceKind kind_;
    D3DSURFACE_DESC desc_;
    GLuint texture_ = 0;
    GLenum target_ = 0;
    GLint level_ = 0;
    GLuint renderbuffer_ = 0;
    std::vector<BYTE> memory_;  // image pixels, or the staging copy while locked
    bool locked_ = false;
    bool written_ = false;  // the GL storage holds uploaded pixels
    bool read_only_lock_ = false;
};

// The common part of 2D and cube textures.
class GlTextureStorage {
public:
    GlTextureStorage(GlDevice* device, IUnknown* owner, GLenum target, UINT width, UINT height, UINT levels,
                     DWORD usage, D3DFORMAT format, D3DPOOL pool);
    ~GlTextureStorage();

    // GL_NO_ERROR, or the error that creating the storage raised.
    GLenum error() const { return error_; }
    GLuint texture() const { return texture_; }
    GLenum target() const { return target_; }
    UINT levels() const { return levels_; }
    D3DFORMAT format() const { return format_; }
    D3DPOOL pool() const { return pool_; }
    GlSurface* surface(UINT face, UINT level) { return surfaces_[face * levels_ + level].get(); }
    UINT faces() const { return target_ == GL_TEXTURE_CUBE_MAP ? 6 : 1; }
    // Copies every level of a system-memory source of the same shape into this texture.
    HRESULT update_from(GlTextureStorage& source);

private:
    GlDevice* device_;
    GLenum target_;
    GLuint texture_ = 0;
    UINT levels_;
    D3DFORMAT format_;
    D3DPOOL pool_;
    GLenum error_ = 0;
    std::vector<std::unique_ptr<GlSurface>> surfaces_;
};

class GlTexture final : public RefCounted<IDirect3DTexture8> {
public:
    GlTexture(GlDevice* device, UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool);
    ~GlTexture() override;

    HRESULT GetDevice(IDirect3DDevice8** device) override;
    D3DRESOURCETYPE GetType() override { return D3DRTYPE_TEXTURE; }
    DWORD GetLevelCount() override { return storage_.levels(); }
    HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) override;
    HRESULT GetSurfaceLevel(UINT level, IDirect3DSurface8** surface) override;
    HRESULT LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) override;
    HRESULT UnlockRect(UINT level) override;

    GlTextureStorage& storage() { return storage_; }

private:
    DeviceReference device_;
    GlTextureStorage storage_;
};

class GlCubeTexture final : public RefCounted<IDirect3DCubeTexture8> {
public:
    GlCubeTexture(GlDevice* device, UINT edge, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool);
    ~GlCubeTexture() override;

    HRESULT GetDevice(IDirect3DDevice8** device) override;
    D3DRESOURCETYPE GetType() override { return D3DRTYPE_CUBETEXTURE; }
    DWORD GetLevelCount() override { return storage_.levels(); }
    HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) override;
    HRESULT GetCubeMapSurface(D3DCUBEMAP_FACES face, UINT level, IDirect3DSurface8** surface) override;
    HRESULT LockRect(D3DCUBEMAP_FACES face, UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) override;
    HRESULT UnlockRect(D3DCUBEMAP_FACES face, UINT level) override;

    GlTextureStorage& storage() { return storage_; }

private:
    DeviceReference device_;
    GlTextureStorage storage_;
};

// The storage of either texture kind behind a base-texture pointer.
GlTextureStorage* texture_storage(IDirect3DBaseTexture8* texture);

// A GL buffer object behind a vertex or an index buffer.
class GlBuffer {
public:
    GlBuffer(GlDevice* device, UINT size, DWORD usage);
    ~GlBuffer();

    GLenum error() const { return error_; }
    GLuint id() const { return id_; }
    UINT size() const { return size_; }
    HRESULT lock(UINT offset, UINT size, BYTE** data, DWORD flags);
    HRESULT unlock();

private:
    GlDevice* device_;
    GLuint id_ = 0;
    UINT size_;
    DWORD usage_;
    GLenum error_ = 0;
    bool locked_ = false;
};

class GlVertexBuffer final : public RefCounted<IDirect3DVertexBuffer8> {
public:
    GlVertexBuffer(GlDevice* device, UINT size, DWORD usage, DWORD fvf, D3DPOOL pool);
    ~GlVertexBuffer() override;

    HRESULT GetDevice(IDirect3DDevice8** device) override;
    D3DRESOURCETYPE GetType() override { return D3DRTYPE_VERTEXBUFFER; }
    HRESULT Lock(UINT offset, UINT size, BYTE** data, DWORD flags) override;
    HRESULT Unlock() override;
    HRESULT GetDesc(D3DVERTEXBUFFER_DESC* desc) override;

    GlBuffer& buffer() { return buffer_; }

private:
    DeviceReference device_;
    GlBuffer buffer_;
    D3DVERTEXBUFFER_DESC desc_;
};

class GlIndexBuffer final : public RefCounted<IDirect3DIndexBuffer8> {
public:
    GlIndexBuffer(GlDevice* device, UINT size, DWORD usage, D3DFORMAT format, D3DPOOL pool);
    ~GlIndexBuffer() override;

    HRESULT GetDevice(IDirect3DDevice8** device) override;
    D3DRESOURCETYPE GetType() override { return D3DRTYPE_INDEXBUFFER; }
    HRESULT Lock(UINT offset, UINT size, BYTE** data, DWORD flags) override;
    HRESULT Unlock() override;
    HRESULT GetDesc(D3DINDEXBUFFER_DESC* desc) override;

    GlBuffer& buffer() { return buffer_; }
    D3DFORMAT format() const { return desc_.Format; }

private:
    DeviceReference device_;
    GlBuffer buffer_;
    D3DINDEXBUFFER_DESC desc_;
};

// A Direct3D result for a GL error (GL_NO_ERROR gives D3D_OK).
HRESULT result_of(GLenum error);

}  // namespace d3d8::gl
