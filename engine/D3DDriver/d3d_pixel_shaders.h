#pragma once

#include "engine/D3DDriver/d3d_pixel_shader.h"

namespace qrn {

// The pixel shaders by id. Each constructor throws as D3DPixelShader's.

// 0: every pixel white (used for every draw in forced wireframe).
class D3DWhitePS final : public D3DPixelShader {
public:
    explicit D3DWhitePS(D3DRenderDevice& device);
    void bind_textures(ShaderParameterSource&) override {}

protected:
    void set_up_stages() override;
};

// 1: the vertex colour.
class D3DGouraudPS final : public D3DPixelShader {
public:
    explicit D3DGouraudPS(D3DRenderDevice& device);
    void bind_textures(ShaderParameterSource&) override {}

protected:
    void set_up_stages() override;
};

// 2: the diffuse map times the vertex colour.
class D3DGouraudDiffusePS : public D3DPixelShader {
public:
    explicit D3DGouraudDiffusePS(D3DRenderDevice& device) : D3DGouraudDiffusePS(device, d3d8::D3DTADDRESS_WRAP) {}
    void bind_textures(ShaderParameterSource& source) override;

protected:
    D3DGouraudDiffusePS(D3DRenderDevice& device, d3d8::DWORD address);
    void set_up_stages() override;

private:
    d3d8::DWORD address_;
};

// 3: as 2 with clamped coordinates (shadow maps).
class D3DGouraudDiffuseClampPS final : public D3DGouraudDiffusePS {
public:
    explicit D3DGouraudDiffuseClampPS(D3DRenderDevice& device) : D3DGouraudDiffusePS(device, d3d8::D3DTADDRESS_CLAMP) {}
};

// 4: the self-illumination map (or the diffuse map) unlit.
class D3DSelfillumPS final : public D3DPixelShader {
public:
    explicit D3DSelfillumPS(D3DRenderDevice& device);
    void bind_textures(ShaderParameterSource& source) override;

protected:
    void set_up_stages() override;
};

// 5: the lit diffuse map plus the self-illumination map.
class D3DGouraudDiffuseSelfillumPS final : public D3DPixelShader {
public:
    explicit D3DGouraudDiffuseSelfillumPS(D3DRenderDevice& device);
    void bind_textures(ShaderParameterSource& source) override;

protected:
    void set_up_stages() override;
};

// 6: the environment cube map, with the vertex alpha. The map is on stage 1,
// where the program samples it and fixed-function processing puts the
// reflection coordinates.
class D3DReflectionPS final : public D3DPixelShader {
public:
    explicit D3DReflectionPS(D3DRenderDevice& device);
    void bind_textures(ShaderParameterSource& source) override;

protected:
    void set_up_stages() override;
};

// 7: the lit diffuse map plus the environment cube map weighted by the
// diffuse map's alpha.
class D3DGouraudDiffuseReflectionPS final : public D3DPixelShader {
public:
    explicit D3DGouraudDiffuseReflectionPS(D3DRenderDevice& device);
    void bind_textures(ShaderParameterSource& source) override;

protected:
    void set_up_stages() override;
};

// 8: the diffuse map (vertex alpha 1) blended with the second map (vertex
// alpha 0) by the vertex alpha, lit by the vertex colour.
class D3DGouraudTextureBlendPS final : public D3DPixelShader {
public:
    explicit D3DGouraudTextureBlendPS(D3DRenderDevice& device);
    void bind_textures(ShaderParameterSource& source) override;

protected:
    void set_up_stages() override;
};

// 9: the diffuse map times the normal map's dot product with the light
// vector of texture coordinate set 2 (programs only).
class D3DPerpixelDiffuse1PS final : public D3DPixelShader {
public:
    explicit D3DPerpixelDiffuse1PS(D3DRenderDevice& device);
    void bind_textures(ShaderParameterSource& source) override;
};

// 11: the environment cube map at the eye vector reflected about the normal
// map's normal, in world space (programs only).
class D3DPerpixelCubicReflectionPS final : public D3DPixelShader {
public:
    explicit D3DPerpixelCubicReflectionPS(D3DRenderDevice& device);
    void bind_textures(ShaderParameterSource& source) override;
};

// 12: the self-illumination map at coordinates offset by the distortion map
// (programs only).
class D3DSelfillumEMBMDistortedPS final : public D3DPixelShader {
public:
    explicit D3DSelfillumEMBMDistortedPS(D3DRenderDevice& device);
    void bind_textures(ShaderParameterSource& source) override;
};

}  // namespace qrn
