#include "engine/scene/halo.h"

#include <array>

#include "engine/core/exceptions.h"
#include "engine/io/archive_values.h"
#include "engine/persist/reference_map.h"
#include "engine/render/index_producer.h"
#include "engine/render/render_device.h"
#include "engine/render/standard_parameters.h"
#include "engine/render/texture.h"
#include "engine/scene/camera.h"
#include "engine/scene/engine_context.h"
#include "engine/scene/rendering_environment.h"

namespace qrn {

namespace {

struct SquareVertex {
    float x, y, z;
    float u, v;
};
static_assert(sizeof(SquareVertex) == 20);

// Corners in strip order, the texture upright on the screen (v grows downwards).
constexpr SquareVertex kSquare[Halo::SquareProducer::kVertexCount] = {
    {-1, -1, 0, 0, 1},
    {1, -1, 0, 1, 1},
    {-1, 1, 0, 0, 0},
    {1, 1, 0, 1, 0},
};

}  // namespace

void Halo::SquareProducer::vertex_format(VertexFormat& format, std::uint32_t& count) const
{
    format = {{CT_FLOAT3, VC_POSITION}, {CT_FLOAT2, VC_TEXCOORD0}};
    count = kVertexCount;
}

void Halo::SquareProducer::fill(void* destination, std::uint32_t first, std::uint32_t count)
{
    auto* out = static_cast<SquareVertex*>(destination);
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint64_t vertex = std::uint64_t{first} + i;
        out[i] = vertex < kVertexCount ? kSquare[vertex] : SquareVertex{};
    }
}

const Matrix* Halo::ShaderParameters::view() const { return camera_view(); }

const Matrix* Halo::ShaderParameters::projection() const { return camera_projection(); }

Halo::Halo()
{
    EngineContext* context = EngineContext::instance();
    QRN_ASSERT(context != nullptr);
    batch_.layer = kHaloLayer;
    batch_.primitive_type = IndexProducer::TRIANGLE_STRIP;
    batch_.method = context->render_methods().find_method("Halo");
    batch_.parameters = &parameters_;
    batch_.streams = {&context->halo_square()};
    batch_.first_vertex = 0;
    batch_.primitive_count = 2;
}

void Halo::load(Archive& archive, ReferenceMap& references)
{
    Object3D::load(archive, references);
    references.add_reference(read_value<std::uint32_t>(archive), texture);
    const auto values = read_value<std::array<float, 2>>(archive);
    spare = values[0];
    size = values[1];
}

void Halo::save(Archive& archive, ReferenceMap& references) const
{
    Object3D::save(archive, references);
    write_value(archive, references.reference_id(texture));
    write_value(archive, std::array<float, 2>{spare, size});
}

void Halo::render(RenderDevice& device)
{
    if (size == 0.0f) return;
    const Camera* camera = RenderingEnvironment::instance()->camera;
    if (!camera) return;
    const Matrix& world = object_to_world();
    const Vector3 position(world.m[3][0], world.m[3][1], world.m[3][2]);
    if (!camera->frustum().contains_sphere(position, size)) return;

    const Matrix& axes = camera->object_to_world();
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) draw_matrix_.m[row][column] = size * axes.m[row][column];
        draw_matrix_.m[row][3] = 0.0f;
    }
    draw_matrix_.m[3][0] = position.x;
    draw_matrix_.m[3][1] = position.y;
    draw_matrix_.m[3][2] = position.z;
    draw_matrix_.m[3][3] = 1.0f;
    batch_.depth_key = camera->view_matrix().transform_point(position).z;
    device.draw(&batch_);
}

}  // namespace qrn
