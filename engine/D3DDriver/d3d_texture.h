#pragma once

#include <cstdint>

#include "engine/D3DDriver/d3d_holder.h"
#include "platform/d3d8/d3d8.h"

namespace qrn {

class CubicTexture;
class D3DRenderDevice;
class RenderTargetTexture;
class SimpleTexture;

// A device's Direct3D object for one texture, made and filled once when the
// device first needs the texture and kept until the texture is destroyed or
// the device's resources are freed.
class D3DTexture {
public:
    virtual ~D3DTexture() = default;

    D3DTexture(const D3DTexture&) = delete;
    D3DTexture& operator=(const D3DTexture&) = delete;

    virtual d3d8::IDirect3DBaseTexture8* d3d_texture() = 0;
    // Bytes of surface memory the upload filled.
    virtual std::uint32_t memory_size() const = 0;

protected:
    D3DTexture() = default;
};

// A 2D texture read level by level from the texture's image, with the size,
// format and level count the device allows (simple_texture_layout). The
// constructor throws D3DCallFailedException when a Direct3D call fails (the
// image is closed again first), CapabilityViolationException when the device
// has no format for the image.
class D3DSimpleTexture final : public D3DTexture {
public:
    // The texture must have an image.
    D3DSimpleTexture(D3DRenderDevice& device, SimpleTexture& texture);

    d3d8::IDirect3DBaseTexture8* d3d_texture() override { return texture_.get(); }
    std::uint32_t memory_size() const override { return memory_size_; }

private:
    D3DHolder<d3d8::IDirect3DTexture8> texture_;
    std::uint32_t memory_size_ = 0;
};

// A cube texture: the six faces are read into a system-memory copy, which is
// then moved into the device's own cube texture. Throws as D3DSimpleTexture,
// and CapabilityViolationException on a device without cube textures.
class D3DCubicTexture final : public D3DTexture {
public:
    // The texture must have all six faces.
    D3DCubicTexture(D3DRenderDevice& device, CubicTexture& texture);

    d3d8::IDirect3DBaseTexture8* d3d_texture() override { return texture_.get(); }
    std::uint32_t memory_size() const override { return memory_size_; }

private:
    D3DHolder<d3d8::IDirect3DCubeTexture8> texture_;
    std::uint32_t memory_size_ = 0;
};

// A texture the device renders into, with a depth-stencil surface of its own,
// in a format of the display's kind. Throws D3DCallFailedException when either
// cannot be created.
class D3DSimpleRenderTarget final : public D3DTexture {
public:
    D3DSimpleRenderTarget(D3DRenderDevice& device, const RenderTargetTexture& texture);

    d3d8::IDirect3DBaseTexture8* d3d_texture() override { return texture_.get(); }
    std::uint32_t memory_size() const override { return 0; }

    d3d8::IDirect3DTexture8* texture() const { return texture_.get(); }
    d3d8::IDirect3DSurface8* depth_surface() const { return depth_.get(); }

private:
    D3DHolder<d3d8::IDirect3DTexture8> texture_;
    D3DHolder<d3d8::IDirect3DSurface8> depth_;
};

}  // namespace qrn
