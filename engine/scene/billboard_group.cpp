#include "engine/scene/billboard_group.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/io/archive_values.h"
#include "engine/persist/reference_map.h"
#include "engine/render/render_device.h"
#include "engine/render/standard_parameters.h"
#include "engine/render/texture.h"
#include "engine/scene/camera.h"
#include "engine/scene/engine_context.h"
#include "engine/scene/rendering_environment.h"

namespace qrn {

namespace {

// One vertex as the geometry writes it.
struct BillboardVertex {
    float x, y, z;
    std::uint32_t colour;
    float u, v;
};
static_assert(sizeof(BillboardVertex) == 24);

const VertexFormat& billboard_format()
{
    static const VertexFormat format{{CT_FLOAT3, VC_POSITION}, {CT_COLOR, VC_COLOR0}, {CT_FLOAT2, VC_TEXCOORD0}};
    return format;
}

RenderMethod* find_method(const char* name)
{
    EngineContext* context = EngineContext::instance();
    return context ? context->render_methods().find_method(name) : nullptr;
}

}  // namespace

// ---- Sources ----------------------------------------------------------------------

void BillboardGroup::Geometry::vertex_format(VertexFormat& format, std::uint32_t& count) const
{
    format = billboard_format();
    count = 4 * group_.billboards_from(first_billboard_);
}

void BillboardGroup::Geometry::fill(void* destination, std::uint32_t first, std::uint32_t count)
{
    if (count < 4) return;
    const Camera* camera = RenderingEnvironment::instance()->camera;
    const Matrix& axes = camera ? camera->object_to_world() : Matrix::identity();
    const Vector3 right = axes.row(0);
    const Vector3 up = axes.row(1);

    const std::size_t start = std::size_t{first_billboard_} + first / 4;
    const std::size_t available = group_.billboards.size() > start ? group_.billboards.size() - start : 0;
    const std::size_t n = std::min<std::size_t>(count / 4, available);
    auto* out = static_cast<BillboardVertex*>(destination);
    for (std::size_t k = 0; k < n; ++k) {
        const Billboard& b = group_.billboards[start + k];
        const float c = b.size * std::cos(b.angle);
        const float s = b.size * std::sin(b.angle);
        const Vector3 x_axis = right * c - up * s;
        const Vector3 y_axis = -(up * c + right * s);
        const Vector3 centre(b.x, b.y, b.z);
        const auto vertex = [&](const Vector3& p, float u, float v) {
            *out++ = BillboardVertex{p.x, p.y, p.z, b.colour, u, v};
        };
        vertex(centre - x_axis - y_axis, b.u0, b.v0);
        vertex(centre + x_axis - y_axis, b.u1, b.v0);
        vertex(centre - x_axis + y_axis, b.u0, b.v1);
        vertex(centre + x_axis + y_axis, b.u1, b.v1);
    }
}

void BillboardGroup::Indices::index_format(std::uint32_t& primitive_type, std::uint32_t& count) const
{
    primitive_type = TRIANGLE_LIST;
    count = 6 * group_.billboards_from(first_billboard_);
}

void BillboardGroup::Indices::fill(std::uint16_t* destination, std::uint32_t first, std::uint32_t count)
{
    constexpr std::uint16_t kCorners[6] = {0, 1, 2, 2, 1, 3};
    // Billboard k of the batch starts at vertex 4k, below 65,536 for every k of a batch.
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint32_t index = first + i;
        const std::uint32_t k = (index / 6) % kBillboardsPerBatch;
        destination[i] = static_cast<std::uint16_t>(4 * k + kCorners[index % 6]);
    }
}

const Matrix* BillboardGroup::ShaderParameters::world() const { return identity_transform(); }

const Matrix* BillboardGroup::ShaderParameters::view() const { return camera_view(); }

const Matrix* BillboardGroup::ShaderParameters::projection() const { return camera_projection(); }

// ---- Group ------------------------------------------------------------------------

BillboardGroup::Part::Part(BillboardGroup& group, std::uint32_t first_billboard)
    : geometry(group, first_billboard), indices(group, first_billboard)
{
    batch.layer = kBillboardLayer;
    batch.primitive_type = IndexProducer::TRIANGLE_LIST;
    batch.method = group.method_;
    batch.parameters = &group.parameters_;
    batch.streams.assign(1, &geometry);
    batch.indices = &indices;
}

BillboardGroup::BillboardGroup() : method_(find_method("Halo")) { add_part(); }

BillboardGroup::BillboardGroup(const BillboardGroup& other)
    : CachedObject(other.cache_flags()),
      RenderableObject3D(other),
      billboards(other.billboards),
      texture(other.texture),
      source_blend(other.source_blend),
      destination_blend(other.destination_blend),
      method_(find_method("Halo"))
{
    Renderable::set_visible(other.is_visible());
    add_part();
}

BillboardGroup::~BillboardGroup() = default;

void BillboardGroup::load(Archive& archive, ReferenceMap& references)
{
    RenderableObject3D::load(archive, references);
    references.add_reference(read_value<std::uint32_t>(archive), texture);
    set_blend_mode(read_value<std::uint32_t>(archive));
}

void BillboardGroup::save(Archive& archive, ReferenceMap& references) const
{
    RenderableObject3D::save(archive, references);
    write_value(archive, references.reference_id(texture));
    write_value(archive, blend_mode());
}

void BillboardGroup::set_blend_mode(std::uint32_t mode) noexcept
{
    constexpr std::uint32_t kFactors[4][2] = {{4, 5}, {1, 5}, {4, 1}, {1, 1}};
    const std::uint32_t row = mode < 4 ? mode : 0;
    source_blend = kFactors[row][0];
    destination_blend = kFactors[row][1];
}

std::uint32_t BillboardGroup::blend_mode() const noexcept
{
    const bool source_one = source_blend == 1;
    const bool destination_one = destination_blend == 1;
    if (source_one && destination_one) return 3;
    if (source_one) return 1;
    if (destination_one) return 2;
    return 0;
}

std::uint32_t BillboardGroup::billboards_from(std::uint32_t first_billboard) const noexcept
{
    const std::size_t total = billboards.size();
    if (total <= first_billboard) return 0;
    return static_cast<std::uint32_t>(std::min<std::size_t>(total - first_billboard, kBillboardsPerBatch));
}

void BillboardGroup::add_part()
{
    const auto first = static_cast<std::uint32_t>(parts_.size()) * kBillboardsPerBatch;
    parts_.push_back(std::make_unique<Part>(*this, first));
}

void BillboardGroup::render(RenderDevice& device)
{
    if (billboards.empty()) return;
    const Camera* camera = RenderingEnvironment::instance()->camera;
    const float depth =
        view_depth(camera ? camera->view_matrix() : Matrix::identity(), object_to_world().translation());

    while (std::size_t{parts_.size()} * kBillboardsPerBatch < billboards.size()) add_part();
    for (const std::unique_ptr<Part>& part : parts_) {
        const std::uint32_t first = static_cast<std::uint32_t>(&part - parts_.data()) * kBillboardsPerBatch;
        const std::uint32_t n = billboards_from(first);
        if (n == 0) break;
        RenderBatch& batch = part->batch;
        batch.depth_key = depth;
        batch.primitive_count = 2 * n;
        batch.vertex_count = 4 * n;
        device.draw_indexed(&batch);
    }
}

}  // namespace qrn
