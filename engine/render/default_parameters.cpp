#include "engine/render/default_parameters.h"

#include "engine/math/matrix.h"
#include "engine/render/light.h"

namespace qrn {

DefaultRasterizerSP& DefaultRasterizerSP::shared()
{
    static DefaultRasterizerSP part;
    return part;
}

DefaultTransformSP& DefaultTransformSP::shared()
{
    static DefaultTransformSP part;
    return part;
}

const Matrix* DefaultTransformSP::world() const { return &Matrix::identity(); }

const Matrix* DefaultTransformSP::view() const { return &Matrix::identity(); }

const Matrix* DefaultTransformSP::projection() const { return &Matrix::identity(); }

const LightSet* DefaultLightSP::lights() const
{
    static const LightSet empty;
    return &empty;
}

DefaultLightSP& DefaultLightSP::shared()
{
    static DefaultLightSP part;
    return part;
}

EnvironmentParts EnvironmentParts::from(ShaderParameterSource* environment)
{
    EnvironmentParts parts;
    if (!environment) return parts;
    if (RasterizerSP* rasterizer = environment->rasterizer()) parts.rasterizer = rasterizer;
    if (TransformSP* transform = environment->transform()) parts.transform = transform;
    if (LightSP* light = environment->light()) parts.light = light;
    parts.linear_fog = environment->linear_fog();
    parts.exponential_fog = environment->exponential_fog();
    parts.bump_environment = environment->bump_environment();
    return parts;
}

}  // namespace qrn
