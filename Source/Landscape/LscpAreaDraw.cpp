// The drawing side of a terrain area: its producers, shader parameters and the
// terrain and decal draws it hands the render device.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "Source/Landscape/LscpArea.h"
#include "engine/render/geometry_producer.h"
#include "engine/render/index_producer.h"
#include "engine/render/render_device.h"
#include "engine/render/render_item.h"
#include "engine/render/shader_parameter_source.h"
#include "engine/scene/camera.h"
#include "engine/scene/engine_context.h"
#include "engine/scene/rendering_environment.h"

static_assert(sizeof(LscpArea::TerrainVertex) == 24);
static_assert(sizeof(LscpArea::DecalVertex) == 36);

namespace {

qrn::RenderMethod* find_method(const char* name)
{
    qrn::EngineContext* context = qrn::EngineContext::instance();
    return context ? context->render_methods().find_method(name) : nullptr;
}

// Index producer over an area-owned list of up to 1536 indices, rebuilt every frame.
class IndexList final : public qrn::IndexProducer {
public:
    static constexpr std::uint32_t type_id = 0x5C41D702;
    explicit IndexList(const std::uint16_t* indices) : indices_(indices) {}
    bool is_a(std::uint32_t id) const override { return id == type_id || IndexProducer::is_a(id); }
    std::uint32_t class_id() const override { return type_id; }
    qrn::Volatility volatility() const override { return qrn::Volatility::STREAMED; }
    void index_format(std::uint32_t& primitive_type, std::uint32_t& count) const override
    {
        primitive_type = TRIANGLE_LIST;
        count = LscpArea::kMaxIndices;
    }
    void fill(std::uint16_t* destination, std::uint32_t first, std::uint32_t count) override
    {
        if (first >= LscpArea::kMaxIndices) return;
        count = std::min<std::uint32_t>(count, LscpArea::kMaxIndices - first);
        std::memcpy(destination, indices_ + first, count * sizeof(std::uint16_t));
    }

private:
    const std::uint16_t* indices_;
};

// The parts both parameter sources share: rasterizer states, the camera's transforms.
class AreaParameters : public qrn::ShaderParameterSource, public qrn::TransformSP, public qrn::RasterizerSP {
public:
    AreaParameters(std::uint32_t source_blend, std::uint32_t destination_blend)
        : source_blend_(source_blend), destination_blend_(destination_blend)
    {
    }
    void set_environment(const qrn::RenderingEnvironment* environment) noexcept { environment_ = environment; }

    qrn::RasterizerSP* rasterizer() override { return this; }
    qrn::TransformSP* transform() override { return this; }

    std::uint32_t cull_mode() const override { return 1; }
    std::uint32_t fill_mode() const override { return 2; }
    std::uint32_t depth_mode() const override { return 2; }
    std::uint32_t source_blend() const override { return source_blend_; }
    std::uint32_t destination_blend() const override { return destination_blend_; }
    std::uint32_t texcoord_wrap(std::uint32_t) const override { return 0; }

    const qrn::Matrix* world() const override { return &qrn::Matrix::identity(); }
    const qrn::Matrix* view() const override { return camera() ? &camera()->view_matrix() : nullptr; }
    const qrn::Matrix* projection() const override { return camera() ? &camera()->projection_matrix() : nullptr; }

protected:
    const qrn::Camera* camera() const { return environment_ ? environment_->camera : nullptr; }
    bool fog_on() const { return environment_ != nullptr && environment_->fog_enabled; }
    const qrn::RenderingEnvironment* environment_ = nullptr;

private:
    std::uint32_t source_blend_;
    std::uint32_t destination_blend_;
};

}  // namespace

struct LscpArea::Drawing {
    // The terrain's vertices: refilled only after the tile changed.
    class Geometry final : public qrn::GeometryProducer {
    public:
        static constexpr std::uint32_t type_id = 0x5C41D701;
        explicit Geometry(LscpArea& area) : area_(area) {}
        bool is_a(std::uint32_t id) const override { return id == type_id || GeometryProducer::is_a(id); }
        std::uint32_t class_id() const override { return type_id; }
        qrn::Volatility volatility() const override
        {
            return area_.changed_ ? qrn::Volatility::CHANGED : qrn::Volatility::STATIC;
        }
        void vertex_format(qrn::VertexFormat& format, std::uint32_t& count) const override
        {
            format.assign({{qrn::CT_FLOAT3, qrn::VC_POSITION}, {qrn::CT_COLOR, qrn::VC_COLOR0},
                           {qrn::CT_FLOAT2, qrn::VC_TEXCOORD0}});
            count = kVertexCount;
        }
        void fill(void* destination, std::uint32_t first, std::uint32_t count) override
        {
            auto* out = static_cast<TerrainVertex*>(destination);
            if (first == 0) {
                area_.fill_vertices(out, count);
                return;
            }
            // A part of the list: fill the whole list aside and copy the range.
            std::array<TerrainVertex, kVertexCount> all;
            area_.fill_vertices(all.data(), kVertexCount);
            if (first >= kVertexCount) return;
            count = std::min<std::uint32_t>(count, kVertexCount - first);
            std::memcpy(out, all.data() + first, count * sizeof(TerrainVertex));
        }

    private:
        LscpArea& area_;
    };

    class Parameters final : public AreaParameters, public qrn::ExponentialFogSP, public qrn::LightSP {
    public:
        Parameters() : AreaParameters(1, 0) {}
        qrn::ExponentialFogSP* exponential_fog() override { return fog_on() ? this : nullptr; }
        qrn::Texture* diffuse_map() override { return diffuse; }
        qrn::Texture* second_map() override { return second; }

        std::uint32_t colour() const override { return environment_->fog_colour; }
        float density() const override { return environment_->fog_density; }

        // Never handed out (light() answers none): the unlit terrain's fixed values.
        const qrn::LightSet* lights() const override { return nullptr; }
        const float* first_colour() const override { return kWhite; }
        const float* second_colour() const override { return kWhite; }
        float opacity() const override { return 0.0f; }
        float second_value() const override { return 0.0f; }
        std::uint32_t ambient() const override { return 0xFF003000u; }

        qrn::Texture* diffuse = nullptr;
        qrn::Texture* second = nullptr;

    private:
        static constexpr float kWhite[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    };

    // One shadow decal of a frame: its own triangles, box, projection and brightness.
    struct Decal {
        class Geometry final : public qrn::GeometryProducer {
        public:
            static constexpr std::uint32_t type_id = 0x5C41D703;
            Geometry(const LscpArea& area, const Decal& decal) : area_(area), decal_(decal) {}
            bool is_a(std::uint32_t id) const override { return id == type_id || GeometryProducer::is_a(id); }
            std::uint32_t class_id() const override { return type_id; }
            qrn::Volatility volatility() const override { return qrn::Volatility::STREAMED; }
            void vertex_format(qrn::VertexFormat& format, std::uint32_t& count) const override
            {
                // In the order of DecalVertex's members: the device reads the
                // channels at the offsets this order gives.
                format.assign({{qrn::CT_FLOAT3, qrn::VC_POSITION}, {qrn::CT_FLOAT3, qrn::VC_NORMAL},
                               {qrn::CT_COLOR, qrn::VC_COLOR0}, {qrn::CT_FLOAT2, qrn::VC_TEXCOORD0}});
                count = kVertexCount;
            }
            void fill(void* destination, std::uint32_t first, std::uint32_t count) override;

        private:
            const LscpArea& area_;
            const Decal& decal_;
        };

        class Parameters final : public AreaParameters, public qrn::LinearFogSP {
        public:
            explicit Parameters(const Decal& decal) : AreaParameters(0, 3), decal_(decal) {}
            qrn::LinearFogSP* linear_fog() override { return fog_on() ? this : nullptr; }
            qrn::Texture* diffuse_map() override { return decal_.texture; }
            std::uint32_t colour() const override { return 0xFFFFFFFFu; }
            float start() const override { return environment_->fog_start; }
            float end() const override { return environment_->fog_end; }

        private:
            const Decal& decal_;
        };

        explicit Decal(const LscpArea& area) : geometry(area, *this), topology(indices.data()), parameters(*this) {}

        std::array<std::uint16_t, kMaxIndices> indices{};
        qrn::Vector3 box_min, box_max;
        qrn::Matrix projection;
        std::uint8_t brightness = 0;
        qrn::Texture* texture = nullptr;
        Geometry geometry;
        IndexList topology;
        Parameters parameters;
        qrn::RenderItem item;
    };

    explicit Drawing(LscpArea& area) : geometry(area), topology(area.indices_.data())
    {
        item.layer = 2;
        item.primitive_type = qrn::IndexProducer::TRIANGLE_LIST;
        item.method = find_method("Landscape");
        item.parameters = &parameters;
        item.streams.assign(1, &geometry);
        item.indices = &topology;
        item.vertex_count = kVertexCount;
        decal_method = find_method("ShadowDecal");
    }

    Geometry geometry;
    IndexList topology;
    Parameters parameters;
    qrn::RenderItem item;
    qrn::RenderMethod* decal_method = nullptr;
    // Grows to the most decals one frame laid on the area and is reused after that.
    std::vector<std::unique_ptr<Decal>> decals;
    std::size_t decals_used = 0;
    const qrn::RenderingEnvironment* environment = nullptr;
};

void LscpArea::Drawing::Decal::Geometry::fill(void* destination, std::uint32_t first, std::uint32_t count)
{
    auto* out = static_cast<DecalVertex*>(destination);
    if (first == 0) {
        area_.fill_decal_vertices(out, count, decal_.box_min, decal_.box_max, decal_.projection, decal_.brightness);
        return;
    }
    std::array<DecalVertex, kVertexCount> all;
    area_.fill_decal_vertices(all.data(), kVertexCount, decal_.box_min, decal_.box_max, decal_.projection,
                              decal_.brightness);
    if (first >= kVertexCount) return;
    count = std::min<std::uint32_t>(count, kVertexCount - first);
    std::memcpy(out, all.data() + first, count * sizeof(DecalVertex));
}

LscpArea::LscpArea() : drawing_(std::make_unique<Drawing>(*this))
{
    // The sectors inside the area are linked from the start, so the first frame is
    // crack-free before the first vertex fill links them again.
    link_inner_sectors();
    rebuild_surface();
}

LscpArea::~LscpArea() = default;

void LscpArea::set_textures(qrn::Texture* diffuse, qrn::Texture* second)
{
    drawing_->parameters.diffuse = diffuse;
    drawing_->parameters.second = second;
}

int LscpArea::render(qrn::RenderDevice& device, const qrn::RenderingEnvironment& environment)
{
    Drawing& d = *drawing_;
    d.environment = &environment;
    d.parameters.set_environment(&environment);
    d.decals_used = 0;
    const int triangles = build_indices();
    if (triangles == 0) return 0;
    d.item.primitive_count = static_cast<std::uint32_t>(triangles);
    device.draw_indexed(&d.item);
    return triangles;
}

int LscpArea::render_decal(qrn::RenderDevice& device, const qrn::Vector3& box_min, const qrn::Vector3& box_max,
                           qrn::Texture* texture, const qrn::Matrix& projection, float brightness)
{
    Drawing& d = *drawing_;
    if (d.decals_used == d.decals.size()) {
        // Sized by a cheap check first: an area the box misses takes no pool entry.
        if (!visible_ || box_max.x < origin_.x || box_min.x > origin_.x + 4250.0f ||
            box_max.z < origin_.z - 4250.0f || box_min.z > origin_.z)
            return 0;
        auto decal = std::make_unique<Drawing::Decal>(*this);
        decal->item.layer = 2;
        decal->item.primitive_type = qrn::IndexProducer::TRIANGLE_LIST;
        decal->item.method = d.decal_method;
        decal->item.parameters = &decal->parameters;
        decal->item.streams.assign(1, &decal->geometry);
        decal->item.indices = &decal->topology;
        decal->item.vertex_count = kVertexCount;
        d.decals.push_back(std::move(decal));
    }
    Drawing::Decal& decal = *d.decals[d.decals_used];
    const int count = select_decal_triangles(box_min, box_max, decal.indices.data());
    if (count == 0) return 0;
    decal.box_min = box_min;
    decal.box_max = box_max;
    decal.projection = projection;
    decal.texture = texture;
    const float scaled = std::isfinite(brightness) ? std::clamp(brightness, 0.0f, 1.0f) * 255.0f : 0.0f;
    decal.brightness = static_cast<std::uint8_t>(scaled);
    decal.parameters.set_environment(d.environment);
    decal.item.primitive_count = static_cast<std::uint32_t>(count / 3);
    ++d.decals_used;
    device.draw_indexed(&decal.item);
    return count / 3;
}
