#include "platform/d3d8/gl/gl_resources.h"

#include <cstring>

#include "platform/d3d8/format_info.h"
#include "platform/d3d8/gl/gl_device.h"

namespace d3d8::gl {

HRESULT result_of(GLenum error)
{
    switch (error) {
        case GL_NO_ERROR:
            return D3D_OK;
        case GL_OUT_OF_MEMORY:
            return E_OUTOFMEMORY;
        case GL_INVALID_ENUM:
        case GL_INVALID_VALUE:
        case GL_INVALID_OPERATION:
            return D3DERR_INVALIDCALL;
        default:
            return D3DERR_DRIVERINTERNALERROR;
    }
}

namespace {

// Drains GL's error queue; the first error is the answer.
GLenum take_error()
{
    GLenum first = glGetError();
    for (GLenum next = first; next != GL_NO_ERROR;) next = glGetError();
    return first;
}

}  // namespace

DeviceReference::DeviceReference(GlDevice* device) : device_(device) { device_->AddRef(); }

DeviceReference::~DeviceReference() { device_->Release(); }

// ---- Surfaces ---------------------------------------------------------------

GlSurface::GlSurface(GlDevice* device, IUnknown* container, SurfaceKind kind, const D3DSURFACE_DESC& desc)
    : device_(device), container_(container), kind_(kind), desc_(desc)
{
    if (!container_) device_->AddRef();
    if (kind_ == SurfaceKind::image) memory_.assign(desc_.Size, 0);
}

GlSurface::~GlSurface()
{
    if (kind_ == SurfaceKind::renderbuffer && renderbuffer_) {
        device_->make_current();
        device_->forget(this);
        glDeleteRenderbuffers(1, &renderbuffer_);
    } else if (container_ != device_) {
        device_->forget(this);
    }
    if (!container_) device_->Release();
}

std::uint32_t GlSurface::AddRef() { return container_ ? container_->AddRef() : ++references_; }

std::uint32_t GlSurface::Release()
{
    if (container_) return container_->Release();
    const std::uint32_t left = --references_;
    if (left == 0) delete this;
    return left;
}

HRESULT GlSurface::GetDevice(IDirect3DDevice8** device) { return device_->hand_out(device); }

HRESULT GlSurface::GetDesc(D3DSURFACE_DESC* desc)
{
    if (!desc) return D3DERR_INVALIDCALL;
    *desc = desc_;
    return D3D_OK;
}

void GlSurface::set_texture_storage(GLuint texture, GLenum target, GLint level)
{
    texture_ = texture;
    target_ = target;
    level_ = level;
}

HRESULT GlSurface::LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags)
{
    if (!locked) return D3DERR_INVALIDCALL;
    *locked = {0, nullptr};
    if (locked_) return D3DERR_INVALIDCALL;
    // Render buffers and default-pool textures live on the GPU only.
    if (kind_ == SurfaceKind::renderbuffer) return D3DERR_INVALIDCALL;
    if (kind_ == SurfaceKind::texture_level && desc_.Pool == D3DPOOL_DEFAULT && !(desc_.Usage & D3DUSAGE_DYNAMIC)) {
        return D3DERR_INVALIDCALL;
    }
    const UINT pitch = row_pitch(desc_.Format, desc_.Width);
    std::size_t offset = 0;
    if (rect) {
        if (rect->left < 0 || rect->top < 0 || UINT(rect->right) > desc_.Width || UINT(rect->bottom) > desc_.Height ||
            rect->left >= rect->right || rect->top >= rect->bottom) {
            return D3DERR_INVALIDCALL;
        }
        if (is_dxt(desc_.Format) && ((rect->left | rect->top) & 3)) return D3DERR_INVALIDCALL;
        offset = std::size_t(row_count(desc_.Format, UINT(rect->top))) * pitch + row_pitch(desc_.Format, rect->left);
    }
    if (kind_ == SurfaceKind::texture_level) {
        // A staging copy of the level, filled from GL when it holds pixels that
        // the caller may want to keep (anything but a discarding lock).
        memory_.assign(desc_.Size, 0);
        if (written_ && !(flags & D3DLOCK_DISCARD)) {
            device_->make_current();
            device_->scratch_bind(target_ == GL_TEXTURE_2D ? GL_TEXTURE_2D : GL_TEXTURE_CUBE_MAP, texture_);
            const GlFormat format = colour_format(desc_.Format);
            glPixelStorei(GL_PACK_ALIGNMENT, 1);
            if (format.compressed) {
                glGetCompressedTexImage(target_, level_, memory_.data());
            } else {
                glGetTexImage(target_, level_, format.format, format.type, memory_.data());
            }
            if (const GLenum error = take_error(); error != GL_NO_ERROR) {
                memory_.clear();
                memory_.shrink_to_fit();
                return result_of(error);
            }
        }
    }
    locked_ = true;
    read_only_lock_ = (flags & D3DLOCK_READONLY) != 0;
    *locked = {INT(pitch), memory_.data() + offset};
    return D3D_OK;
}

HRESULT GlSurface::UnlockRect()
{
    if (!locked_) return D3DERR_INVALIDCALL;
    locked_ = false;
    if (kind_ != SurfaceKind::texture_level) return D3D_OK;
    HRESULT result = D3D_OK;
    if (!read_only_lock_) {
        device_->make_current();
        upload(memory_.data());
        result = result_of(take_error());
    }
    memory_.clear();
    memory_.shrink_to_fit();
    return result;
}

void GlSurface::upload(const BYTE* pixels)
{
    const GlFormat format = colour_format(desc_.Format);
    device_->scratch_bind(target_ == GL_TEXTURE_2D ? GL_TEXTURE_2D : GL_TEXTURE_CUBE_MAP, texture_);
    if (format.compressed) {
        glCompressedTexSubImage2D(target_, level_, 0, 0, GLsizei(desc_.Width), GLsizei(desc_.Height),
                                  format.internal_format, GLsizei(desc_.Size), pixels);
    } else {
        glTexSubImage2D(target_, level_, 0, 0, GLsizei(desc_.Width), GLsizei(desc_.Height), format.format, format.type,
                        pixels);
    }
    written_ = true;
}

void GlSurface::attach(GLenum attachment) const
{
    if (kind_ == SurfaceKind::renderbuffer) {
        glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, attachment, GL_RENDERBUFFER, renderbuffer_);
    } else {
        glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, attachment, target_, texture_, level_);
    }
}

// ---- Textures ---------------------------------------------------------------

GlTextureStorage::GlTextureStorage(GlDevice* device, IUnknown* owner, GLenum target, UINT width, UINT height,
                                   UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool)
    : device_(device), target_(target), levels_(levels), format_(format), pool_(pool)
{
    const GlFormat gl_format = colour_format(format);
    const bool system = pool == D3DPOOL_SYSTEMMEM || pool == D3DPOOL_SCRATCH;
    if (!system) {
        device_->make_current();
        take_error();
        glGenTextures(1, &texture_);
        device_->scratch_bind(target, texture_);
        glTexParameteri(target, GL_TEXTURE_BASE_LEVEL, 0);
        glTexParameteri(target, GL_TEXTURE_MAX_LEVEL, GLint(levels - 1));
        glTexParameteriv(target, GL_TEXTURE_SWIZZLE_RGBA, gl_format.swizzle);
    }
    for (UINT face = 0; face < faces(); ++face) {
        const GLenum face_target = target == GL_TEXTURE_2D ? GL_TEXTURE_2D : GL_TEXTURE_CUBE_MAP_POSITIVE_X + face;
        for (UINT level = 0; level < levels; ++level) {
            const UINT w = level_size(width, level);
            const UINT h = level_size(height, level);
            const D3DSURFACE_DESC desc{format, D3DRTYPE_SURFACE, usage, pool, UINT(surface_bytes(format, w, h)), 0, w,
                                       h};
            surfaces_.push_back(std::make_unique<GlSurface>(
                device, owner, system ? SurfaceKind::image : SurfaceKind::texture_level, desc));
            if (system) continue;
            surfaces_.back()->set_texture_storage(texture_, face_target, GLint(level));
            if (gl_format.compressed) {
                glCompressedTexImage2D(face_target, GLint(level), gl_format.internal_format, GLsizei(w), GLsizei(h), 0,
                                       GLsizei(desc.Size), nullptr);
            } else {
                glTexImage2D(face_target, GLint(level), GLint(gl_format.internal_format), GLsizei(w), GLsizei(h), 0,
                             gl_format.format, gl_format.type, nullptr);
            }
        }
    }
    if (!system) error_ = take_error();
}

GlTextureStorage::~GlTextureStorage()
{
    if (texture_) {
        device_->make_current();
        surfaces_.clear();
        glDeleteTextures(1, &texture_);
    }
}

HRESULT GlTextureStorage::update_from(GlTextureStorage& source)
{
    if (source.target_ != target_ || source.format_ != format_ || source.levels_ < levels_ || !texture_ ||
        source.texture_) {
        return D3DERR_INVALIDCALL;
    }
    const GlSurface* first = source.surface(0, 0);
    if (first->desc().Width != surface(0, 0)->desc().Width || first->desc().Height != surface(0, 0)->desc().Height) {
        return D3DERR_INVALIDCALL;
    }
    device_->make_current();
    take_error();
    for (UINT face = 0; face < faces(); ++face) {
        for (UINT level = 0; level < levels_; ++level)
            surface(face, level)->upload(source.surface(face, level)->memory().data());
    }
    return result_of(take_error());
}

GlTexture::GlTexture(GlDevice* device, UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                     D3DPOOL pool)
    : device_(device), storage_(device, this, GL_TEXTURE_2D, width, height, levels, usage, format, pool)
{
}

GlTexture::~GlTexture() { device_->forget(static_cast<IDirect3DBaseTexture8*>(this)); }

HRESULT GlTexture::GetDevice(IDirect3DDevice8** device) { return device_->hand_out(device); }

HRESULT GlTexture::GetLevelDesc(UINT level, D3DSURFACE_DESC* desc)
{
    if (level >= storage_.levels()) return D3DERR_INVALIDCALL;
    return storage_.surface(0, level)->GetDesc(desc);
}

HRESULT GlTexture::GetSurfaceLevel(UINT level, IDirect3DSurface8** surface)
{
    if (!surface) return D3DERR_INVALIDCALL;
    *surface = nullptr;
    if (level >= storage_.levels()) return D3DERR_INVALIDCALL;
    *surface = storage_.surface(0, level);
    AddRef();
    return D3D_OK;
}

HRESULT GlTexture::LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags)
{
    if (level >= storage_.levels()) return D3DERR_INVALIDCALL;
    return storage_.surface(0, level)->LockRect(locked, rect, flags);
}

HRESULT GlTexture::UnlockRect(UINT level)
{
    if (level >= storage_.levels()) return D3DERR_INVALIDCALL;
    return storage_.surface(0, level)->UnlockRect();
}

GlCubeTexture::GlCubeTexture(GlDevice* device, UINT edge, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool)
    : device_(device), storage_(device, this, GL_TEXTURE_CUBE_MAP, edge, edge, levels, usage, format, pool)
{
}

GlCubeTexture::~GlCubeTexture() { device_->forget(static_cast<IDirect3DBaseTexture8*>(this)); }

HRESULT GlCubeTexture::GetDevice(IDirect3DDevice8** device) { return device_->hand_out(device); }

HRESULT GlCubeTexture::GetLevelDesc(UINT level, D3DSURFACE_DESC* desc)
{
    if (level >= storage_.levels()) return D3DERR_INVALIDCALL;
    return storage_.surface(0, level)->GetDesc(desc);
}

HRESULT GlCubeTexture::GetCubeMapSurface(D3DCUBEMAP_FACES face, UINT level, IDirect3DSurface8** surface)
{
    if (!surface) return D3DERR_INVALIDCALL;
    *surface = nullptr;
    if (face > 5 || level >= storage_.levels()) return D3DERR_INVALIDCALL;
    *surface = storage_.surface(face, level);
    AddRef();
    return D3D_OK;
}

HRESULT GlCubeTexture::LockRect(D3DCUBEMAP_FACES face, UINT level, D3DLOCKED_RECT* locked, const RECT* rect,
                                DWORD flags)
{
    if (face > 5 || level >= storage_.levels()) return D3DERR_INVALIDCALL;
    return storage_.surface(face, level)->LockRect(locked, rect, flags);
}

HRESULT GlCubeTexture::UnlockRect(D3DCUBEMAP_FACES face, UINT level)
{
    if (face > 5 || level >= storage_.levels()) return D3DERR_INVALIDCALL;
    return storage_.surface(face, level)->UnlockRect();
}

GlTextureStorage* texture_storage(IDirect3DBaseTexture8* texture)
{
    if (auto* flat = dynamic_cast<GlTexture*>(texture)) return &flat->storage();
    if (auto* cube = dynamic_cast<GlCubeTexture*>(texture)) return &cube->storage();
    return nullptr;
}

// ---- Buffers ----------------------------------------------------------------

GlBuffer::GlBuffer(GlDevice* device, UINT size, DWORD usage) : device_(device), size_(size), usage_(usage)
{
    device_->make_current();
    take_error();
    glGenBuffers(1, &id_);
    glBindBuffer(GL_COPY_WRITE_BUFFER, id_);
    glBufferData(GL_COPY_WRITE_BUFFER, GLsizeiptr(size), nullptr,
                 (usage & D3DUSAGE_DYNAMIC) ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW);
    error_ = take_error();
}

GlBuffer::~GlBuffer()
{
    device_->make_current();
    if (locked_) {
        glBindBuffer(GL_COPY_WRITE_BUFFER, id_);
        glUnmapBuffer(GL_COPY_WRITE_BUFFER);
    }
    glDeleteBuffers(1, &id_);
}

HRESULT GlBuffer::lock(UINT offset, UINT size, BYTE** data, DWORD flags)
{
    if (!data) return D3DERR_INVALIDCALL;
    *data = nullptr;
    if (locked_ || offset > size_) return D3DERR_INVALIDCALL;
    if (size == 0) size = size_ - offset;
    if (size > size_ - offset) return D3DERR_INVALIDCALL;
    if (size == 0) return D3DERR_INVALIDCALL;
    GLbitfield access = 0;
    if (flags & D3DLOCK_READONLY) {
        access = GL_MAP_READ_BIT;
    } else {
        access = GL_MAP_WRITE_BIT;
        if (flags & D3DLOCK_DISCARD) {
            access |= GL_MAP_INVALIDATE_BUFFER_BIT;
        } else if (flags & D3DLOCK_NOOVERWRITE) {
            // The caller promises not to touch data a pending draw uses.
            access |= GL_MAP_UNSYNCHRONIZED_BIT;
        } else if (!(usage_ & D3DUSAGE_WRITEONLY)) {
            access |= GL_MAP_READ_BIT;
        }
    }
    device_->make_current();
    take_error();
    glBindBuffer(GL_COPY_WRITE_BUFFER, id_);
    void* mapped = glMapBufferRange(GL_COPY_WRITE_BUFFER, GLintptr(offset), GLsizeiptr(size), access);
    if (!mapped) {
        const HRESULT result = result_of(take_error());
        return FAILED(result) ? result : D3DERR_DRIVERINTERNALERROR;
    }
    locked_ = true;
    *data = static_cast<BYTE*>(mapped);
    return D3D_OK;
}

HRESULT GlBuffer::unlock()
{
    if (!locked_) return D3DERR_INVALIDCALL;
    device_->make_current();
    glBindBuffer(GL_COPY_WRITE_BUFFER, id_);
    locked_ = false;
    // GL_FALSE means the contents were lost (a mode switch); the caller refills on its next lock.
    glUnmapBuffer(GL_COPY_WRITE_BUFFER);
    return D3D_OK;
}

GlVertexBuffer::GlVertexBuffer(GlDevice* device, UINT size, DWORD usage, DWORD fvf, D3DPOOL pool)
    : device_(device),
      buffer_(device, size, usage),
      desc_{D3DFMT_VERTEXDATA, D3DRTYPE_VERTEXBUFFER, usage, pool, size, fvf}
{
}

GlVertexBuffer::~GlVertexBuffer() { device_->forget(static_cast<IDirect3DVertexBuffer8*>(this)); }

HRESULT GlVertexBuffer::GetDevice(IDirect3DDevice8** device) { return device_->hand_out(device); }
HRESULT GlVertexBuffer::Lock(UINT offset, UINT size, BYTE** data, DWORD flags)
{
    return buffer_.lock(offset, size, data, flags);
}
HRESULT GlVertexBuffer::Unlock() { return buffer_.unlock(); }
HRESULT GlVertexBuffer::GetDesc(D3DVERTEXBUFFER_DESC* desc)
{
    if (!desc) return D3DERR_INVALIDCALL;
    *desc = desc_;
    return D3D_OK;
}

GlIndexBuffer::GlIndexBuffer(GlDevice* device, UINT size, DWORD usage, D3DFORMAT format, D3DPOOL pool)
    : device_(device), buffer_(device, size, usage), desc_{format, D3DRTYPE_INDEXBUFFER, usage, pool, size}
{
}

GlIndexBuffer::~GlIndexBuffer() { device_->forget(static_cast<IDirect3DIndexBuffer8*>(this)); }

HRESULT GlIndexBuffer::GetDevice(IDirect3DDevice8** device) { return device_->hand_out(device); }
HRESULT GlIndexBuffer::Lock(UINT offset, UINT size, BYTE** data, DWORD flags)
{
    return buffer_.lock(offset, size, data, flags);
}
HRESULT GlIndexBuffer::Unlock() { return buffer_.unlock(); }
HRESULT GlIndexBuffer::GetDesc(D3DINDEXBUFFER_DESC* desc)
{
    if (!desc) return D3DERR_INVALIDCALL;
    *desc = desc_;
    return D3D_OK;
}

}  // namespace d3d8::gl
