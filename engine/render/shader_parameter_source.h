#pragma once

#include <cstdint>

namespace qrn {

class LightSet;
class Matrix;
class Texture;

// The parameter parts: small interfaces, one per concern of a draw. A source
// usually implements several of them itself and hands out itself through each.

// Rasterizer state. Blend factors are codes 0 zero, 1 one, 2 source colour,
// 3 inverse source colour, 4 source alpha, 5 inverse source alpha, 6 destination
// alpha, 7 inverse destination alpha, 8 destination colour, 9 inverse
// destination colour; source 1 with destination 0 means no blending.
class RasterizerSP {
public:
    virtual ~RasterizerSP() = default;
    // 0 no culling, 1 cull clockwise, 2 cull counter-clockwise triangles.
    virtual std::uint32_t cull_mode() const = 0;
    // 0 points, 1 wireframe, 2 solid.
    virtual std::uint32_t fill_mode() const = 0;
    // 0 no depth test, 1 test without write, 2 test and write.
    virtual std::uint32_t depth_mode() const = 0;
    virtual std::uint32_t source_blend() const = 0;
    virtual std::uint32_t destination_blend() const = 0;
    // Wrap flags of texture-coordinate set index (0..7): bit 0 u, bit 1 v, bit 2 w.
    virtual std::uint32_t texcoord_wrap(std::uint32_t index) const = 0;
};

// Transforms for row vectors; the matrices stay valid for the draw.
class TransformSP {
public:
    virtual ~TransformSP() = default;
    virtual const Matrix* world() const = 0;       // object to world
    virtual const Matrix* view() const = 0;        // world to camera
    virtual const Matrix* projection() const = 0;  // camera to clip space
};

class LightSP {
public:
    virtual ~LightSP() = default;
    // The lights of this draw (not owned).
    virtual const LightSet* lights() const = 0;
    // The surface's two material colours, four floats each (red, green, blue, alpha).
    virtual const float* first_colour() const = 0;
    virtual const float* second_colour() const = 0;
    // The lit material's alpha.
    virtual float opacity() const = 0;
    virtual float second_value() const = 0;
    // Ambient colour, 32-bit ARGB.
    virtual std::uint32_t ambient() const { return 0; }
};

class LinearFogSP {
public:
    virtual ~LinearFogSP() = default;
    virtual std::uint32_t colour() const = 0;  // ARGB
    virtual float start() const = 0;           // distance where fog begins
    virtual float end() const = 0;             // distance of full fog
};

// Squared-exponential fog.
class ExponentialFogSP {
public:
    virtual ~ExponentialFogSP() = default;
    virtual std::uint32_t colour() const = 0;  // ARGB
    virtual float density() const = 0;
};

class BumpEnvironmentSP {
public:
    virtual ~BumpEnvironmentSP() = default;
    // Four floats m00, m01, m10, m11: the 2x2 matrix applied to the distortion map's offsets.
    virtual const float* matrix() const = 0;
};

// The per-object parameters of one draw. Every accessor answers null unless a
// derived class supplies it; the consumer then falls back to the environment's
// part or the device's default. Results are owned by the source and stay valid
// for the draw.
class ShaderParameterSource {
public:
    virtual ~ShaderParameterSource() = default;

    virtual RasterizerSP* rasterizer() { return nullptr; }
    virtual TransformSP* transform() { return nullptr; }
    virtual LightSP* light() { return nullptr; }
    virtual LinearFogSP* linear_fog() { return nullptr; }
    virtual ExponentialFogSP* exponential_fog() { return nullptr; }
    virtual BumpEnvironmentSP* bump_environment() { return nullptr; }

    virtual Texture* diffuse_map() { return nullptr; }
    virtual Texture* second_map() { return nullptr; }
    virtual Texture* self_illumination_map() { return nullptr; }
    virtual Texture* bump_map() { return nullptr; }         // normal map
    virtual Texture* distortion_map() { return nullptr; }   // du/dv offsets
    virtual Texture* environment_map() { return nullptr; }  // cube map
};

}  // namespace qrn
