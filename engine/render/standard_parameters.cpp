#include "engine/render/standard_parameters.h"

#include "engine/math/matrix.h"
#include "engine/scene/camera.h"
#include "engine/scene/rendering_environment.h"

namespace qrn {

const Matrix* identity_transform() { return &Matrix::identity(); }

const Matrix* camera_view()
{
    const Camera* camera = RenderingEnvironment::instance()->camera;
    return camera ? &camera->view_matrix() : &Matrix::identity();
}

const Matrix* camera_projection()
{
    const Camera* camera = RenderingEnvironment::instance()->camera;
    return camera ? &camera->projection_matrix() : &Matrix::identity();
}

std::uint32_t environment_fog_colour() { return RenderingEnvironment::instance()->fog_colour; }

float environment_fog_density() { return RenderingEnvironment::instance()->fog_density; }

float environment_fog_start() { return RenderingEnvironment::instance()->fog_start; }

float environment_fog_end() { return RenderingEnvironment::instance()->fog_end; }

std::uint32_t environment_ambient() { return RenderingEnvironment::instance()->ambient; }

bool environment_fog_enabled() { return RenderingEnvironment::instance()->fog_enabled; }

}  // namespace qrn
