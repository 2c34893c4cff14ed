#include "engine/D3DDriver/d3d_texture.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

#include "engine/D3DDriver/d3d_render_device.h"
#include "engine/image/image_producer.h"
#include "engine/image/pixel_format.h"
#include "engine/render/render_exceptions.h"
#include "engine/render/texture.h"
#include "engine/render/texture_layout.h"

namespace qrn {

using namespace d3d8;

namespace {

const char* const kCreateTextureFailed = "Could not load texture because IDirect3D8::CreateTexture call failed.";
const char* const kCreateCubeFailed = "Could not load texture because IDirect3D8::CreateCubeTexture call failed.";
const char* const kSurfaceFailed = "Could not load texture because IDirect3D8::GetSurfaceLevel call failed.";
const char* const kLockFailed = "Could not load texture because IDirect3D8::LockRect call failed.";

TextureCaps texture_caps(const D3DCAPS8& caps)
{
    TextureCaps result;
    result.pow2 = caps.TextureCaps & D3DPTEXTURECAPS_POW2;
    result.square_only = caps.TextureCaps & D3DPTEXTURECAPS_SQUAREONLY;
    result.mipmap = caps.TextureCaps & D3DPTEXTURECAPS_MIPMAP;
    result.cubemap = caps.TextureCaps & D3DPTEXTURECAPS_CUBEMAP;
    result.cubemap_pow2 = caps.TextureCaps & D3DPTEXTURECAPS_CUBEMAP_POW2;
    result.mip_cubemap = caps.TextureCaps & D3DPTEXTURECAPS_MIPCUBEMAP;
    result.max_width = caps.MaxTextureWidth;
    result.max_height = caps.MaxTextureHeight;
    result.max_aspect_ratio = caps.MaxTextureAspectRatio;
    return result;
}

// Closes an opened image producer however the upload ends.
class OpenImage {
public:
    explicit OpenImage(ImageProducer& image) : image_(&image) { image.open(); }
    ~OpenImage() { close(); }
    OpenImage(const OpenImage&) = delete;
    OpenImage& operator=(const OpenImage&) = delete;

    void close()
    {
        if (image_) std::exchange(image_, nullptr)->close();
    }

private:
    ImageProducer* image_;
};

// Reads one level of `image` (code, width x height) into a surface and adds
// the surface's size to `memory`. The producer writes rows without padding;
// where Direct3D's rows are longer, they are read into a staging copy first,
// so that the rows land at their pitch. The surface is released in any case.
void fill_surface(IDirect3DSurface8* surface, ImageProducer& image, std::uint32_t code, std::uint32_t width,
                  std::uint32_t height, std::uint32_t& memory, std::vector<std::uint8_t>& staging)
{
    D3DHolder<IDirect3DSurface8> held(surface);
    D3DSURFACE_DESC desc{};
    surface->GetDesc(&desc);
    memory += desc.Size;

    const bool blocks = is_dxt(code);
    const std::uint32_t rows = blocks ? (height + 3) / 4 : height;
    const std::uint64_t row_bytes = level_size(code, width, blocks ? 4 : 1);
    D3DLOCKED_RECT locked{};
    const HRESULT result = surface->LockRect(&locked, nullptr, 0);
    if (FAILED(result) || !locked.pBits || locked.Pitch < 0 || std::uint64_t(locked.Pitch) < row_bytes) {
        if (SUCCEEDED(result)) surface->UnlockRect();
        throw D3DCallFailedException(kLockFailed, FAILED(result) ? result : D3DERR_INVALIDCALL);
    }
    struct Unlock {
        IDirect3DSurface8* surface;
        ~Unlock() { surface->UnlockRect(); }
    } unlock{surface};

    const ImageDescriptor wanted{code, width, height};
    if (std::uint64_t(locked.Pitch) == row_bytes) {
        image.read(locked.pBits, wanted);
        return;
    }
    staging.resize(level_size(code, width, height));
    image.read(staging.data(), wanted);
    auto* target = static_cast<std::uint8_t*>(locked.pBits);
    for (std::uint32_t row = 0; row < rows; ++row) {
        std::memcpy(target + std::size_t(row) * std::size_t(locked.Pitch), staging.data() + row * row_bytes, row_bytes);
    }
}

std::uint32_t level_side(std::uint32_t side, std::uint32_t level) { return std::max(side >> level, 1u); }

// The pixel-format code of a display format, for render targets of its kind.
std::uint32_t code_of_display_format(D3DFORMAT format)
{
    switch (format) {
        case D3DFMT_R5G6B5:
            return PF_R5G6B5;
        case D3DFMT_X1R5G5B5:
            return PF_X1R5G5B5;
        case D3DFMT_A8R8G8B8:
            return PF_A8R8G8B8;
        default:
            return PF_X8R8G8B8;
    }
}

}  // namespace

D3DSimpleTexture::D3DSimpleTexture(D3DRenderDevice& device, SimpleTexture& texture)
{
    ImageProducer& image = *texture.image;
    OpenImage open(image);
    const ImageDescriptor descriptor = image.descriptor();
    const D3DRenderDevice::TextureFormat format = device.choose_texture_format(D3DRTYPE_TEXTURE, 0, descriptor.format);
    const TextureLayout layout =
        simple_texture_layout(descriptor, image.level_count(), image.is_scalable(), format.code,
                              texture_caps(device.caps()), device.reduced_texture_size());

    const HRESULT result = device.direct3d_device()->CreateTexture(layout.width, layout.height, layout.levels, 0,
                                                                   format.format, D3DPOOL_MANAGED, texture_.receive());
    if (FAILED(result) || !texture_)
        throw D3DCallFailedException(kCreateTextureFailed, FAILED(result) ? result : E_FAIL);

    std::vector<std::uint8_t> staging;
    for (std::uint32_t level = 0; level < layout.levels; ++level) {
        IDirect3DSurface8* surface = nullptr;
        const HRESULT got = texture_->GetSurfaceLevel(level, &surface);
        if (FAILED(got) || !surface) throw D3DCallFailedException(kSurfaceFailed, FAILED(got) ? got : E_FAIL);
        fill_surface(surface, image, format.code, level_side(layout.width, level), level_side(layout.height, level),
                     memory_size_, staging);
    }
}

D3DCubicTexture::D3DCubicTexture(D3DRenderDevice& device, CubicTexture& texture)
{
    if (!(device.caps().TextureCaps & D3DPTEXTURECAPS_CUBEMAP)) throw CapabilityViolationException();
    ImageProducer& first = *texture.faces[0];
    OpenImage open_first(first);
    const ImageDescriptor descriptor = first.descriptor();
    const D3DRenderDevice::TextureFormat format = device.choose_texture_format(D3DRTYPE_TEXTURE, 0, descriptor.format);
    const TextureLayout layout =
        cube_texture_layout(descriptor, first.level_count(), format.code, texture_caps(device.caps()));

    IDirect3DDevice8& d3d = *device.direct3d_device();
    D3DHolder<IDirect3DCubeTexture8> staging_texture;
    HRESULT result = d3d.CreateCubeTexture(layout.width, layout.levels, 0, format.format, D3DPOOL_SYSTEMMEM,
                                           staging_texture.receive());
    if (FAILED(result) || !staging_texture) {
        throw D3DCallFailedException(kCreateCubeFailed, FAILED(result) ? result : E_FAIL);
    }

    std::vector<std::uint8_t> staging;
    for (DWORD face = 0; face < 6; ++face) {
        ImageProducer& image = *texture.faces[face];
        // The first face is open already; the others are open only while they are read.
        std::optional<OpenImage> open_face;
        if (face != 0) open_face.emplace(image);
        for (std::uint32_t level = 0; level < layout.levels; ++level) {
            IDirect3DSurface8* surface = nullptr;
            const HRESULT got = staging_texture->GetCubeMapSurface(D3DCUBEMAP_FACES(face), level, &surface);
            if (FAILED(got) || !surface) throw D3DCallFailedException(kSurfaceFailed, FAILED(got) ? got : E_FAIL);
            const std::uint32_t side = level_side(layout.width, level);
            fill_surface(surface, image, format.code, side, side, memory_size_, staging);
        }
    }

    result = d3d.CreateCubeTexture(layout.width, layout.levels, 0, format.format, D3DPOOL_DEFAULT, texture_.receive());
    if (FAILED(result) || !texture_)
        throw D3DCallFailedException(kCreateTextureFailed, FAILED(result) ? result : E_FAIL);
    d3d.UpdateTexture(staging_texture.get(), texture_.get());
}

D3DSimpleRenderTarget::D3DSimpleRenderTarget(D3DRenderDevice& device, const RenderTargetTexture& texture)
{
    IDirect3DDevice8& d3d = *device.direct3d_device();
    const D3DRenderDevice::TextureFormat format = device.choose_texture_format(
        D3DRTYPE_TEXTURE, D3DUSAGE_RENDERTARGET, code_of_display_format(device.display_format()));
    HRESULT result = d3d.CreateTexture(texture.width, texture.height, 1, D3DUSAGE_RENDERTARGET, format.format,
                                       D3DPOOL_DEFAULT, texture_.receive());
    if (FAILED(result) || !texture_) {
        throw D3DCallFailedException("Could not create render target because IDirect3D8::CreateTexture call failed.",
                                     FAILED(result) ? result : E_FAIL);
    }
    const D3DFORMAT depth_format = device.choose_depth_format(device.display_format(), D3DRTYPE_SURFACE);
    result = d3d.CreateDepthStencilSurface(texture.width, texture.height, depth_format, D3DMULTISAMPLE_NONE,
                                           depth_.receive());
    if (FAILED(result) || !depth_) {
        throw D3DCallFailedException(
            "Could not create render target because IDirect3D8::CreateDepthStencilSurface call failed.",
            FAILED(result) ? result : E_FAIL);
    }
}

}  // namespace qrn
