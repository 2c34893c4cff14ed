#include "engine/scene/model.h"

#include <algorithm>
#include <stdexcept>

#include "engine/core/exceptions.h"
#include "engine/io/archive.h"
#include "engine/io/archive_values.h"
#include "engine/persist/reference_map.h"
#include "engine/render/geometry_producer.h"
#include "engine/render/index_producer.h"
#include "engine/render/material.h"
#include "engine/render/render_device.h"
#include "engine/render/standard_parameters.h"
#include "engine/scene/camera.h"
#include "engine/scene/rendering_environment.h"

namespace qrn {

namespace {

// One stored batch: layer, first vertex, primitive count, first index, vertex count, material index.
struct StoredBatch {
    std::uint32_t layer;
    std::uint32_t first_vertex;
    std::uint32_t primitive_count;
    std::uint32_t first_index;
    std::uint32_t vertex_count;
    std::uint32_t material_index;
};
static_assert(sizeof(StoredBatch) == 24);

// The answers for a batch without a usable material: a white, opaque, unlit surface.
constexpr float kWhite[4] = {1, 1, 1, 1};
constexpr float kBlack[4] = {0, 0, 0, 0};

}  // namespace

// ---- Shader parameters ------------------------------------------------------------

const Material* Model::ShaderParameters::material() const noexcept
{
    if (!model_ || !model_->material_group_) return nullptr;
    const std::vector<Material*>& materials = model_->material_group_->materials;
    return material_index_ < materials.size() ? materials[material_index_] : nullptr;
}

ExponentialFogSP* Model::ShaderParameters::exponential_fog() { return fog_when_enabled<ExponentialFogSP>(this); }

namespace {

Texture* map_of(const Material* material, Material::Map map) { return material ? material->maps[map] : nullptr; }

}  // namespace

Texture* Model::ShaderParameters::diffuse_map() { return map_of(material(), Material::kDiffuse); }
Texture* Model::ShaderParameters::self_illumination_map() { return map_of(material(), Material::kSelfIllumination); }
Texture* Model::ShaderParameters::bump_map() { return map_of(material(), Material::kBump); }
Texture* Model::ShaderParameters::distortion_map() { return map_of(material(), Material::kDistortion); }
Texture* Model::ShaderParameters::environment_map() { return map_of(material(), Material::kEnvironment); }

std::uint32_t Model::ShaderParameters::cull_mode() const
{
    const Material* m = material();
    return m && (m->flags & Material::kTwoSided) ? 0 : 1;
}

std::uint32_t Model::ShaderParameters::fill_mode() const
{
    const Material* m = material();
    return m && (m->flags & Material::kWireframe) ? 1 : 2;
}

std::uint32_t Model::ShaderParameters::depth_mode() const
{
    if (model_ && (model_->flags & kWireframe)) return 0;
    const Material* m = material();
    return !m || m->blend == Material::kOpaque ? 2 : 1;
}

std::uint32_t Model::ShaderParameters::source_blend() const
{
    const Material* m = material();
    return m && m->blend == Material::kAlphaBlend ? 4 : 1;
}

std::uint32_t Model::ShaderParameters::destination_blend() const
{
    const Material* m = material();
    if (!m) return 0;
    switch (m->blend) {
        case Material::kAlphaBlend:
            return 5;
        case Material::kAdditive:
            return 1;
        default:
            // Opaque, and any mode the engine does not know: nothing of the background stays.
            return 0;
    }
}

const Matrix* Model::ShaderParameters::world() const
{
    if (!model_) throw AssertionException("model!=0", __FILE__, __LINE__);
    return &model_->object_to_world();
}

const Matrix* Model::ShaderParameters::view() const { return camera_view(); }

const Matrix* Model::ShaderParameters::projection() const { return camera_projection(); }

const LightSet* Model::ShaderParameters::lights() const
{
    static const LightSet kNone;
    if (!model_ || !model_->light_set_) return &kNone;
    return model_->light_set_has_gaps_ ? &model_->present_lights_ : model_->light_set_;
}

const float* Model::ShaderParameters::first_colour() const
{
    const Material* m = material();
    return m ? m->first_colour.data() : kWhite;
}

const float* Model::ShaderParameters::second_colour() const
{
    const Material* m = material();
    return m ? m->second_colour.data() : kBlack;
}

float Model::ShaderParameters::opacity() const
{
    const Material* m = material();
    return m ? m->opacity : 1.0f;
}

float Model::ShaderParameters::second_value() const
{
    const Material* m = material();
    return m ? m->second_value : 0.0f;
}

std::uint32_t Model::ShaderParameters::ambient() const { return environment_ambient(); }

std::uint32_t Model::ShaderParameters::colour() const { return environment_fog_colour(); }

float Model::ShaderParameters::density() const { return environment_fog_density(); }

// ---- Layer visitor ----------------------------------------------------------------

void Model::SetLayer::visit(Object3D& node)
{
    if (!node.is_a(Model::type_id)) return;
    if (auto* model = dynamic_cast<Model*>(&node)) model->set_layer(layer_);
}

// ---- Model ------------------------------------------------------------------------

Model::Model(const Model& other)
    : CachedObject(other.cache_flags()),
      RenderableObject3D(other),
      flags(other.flags),
      batches_(other.batches_),
      material_indices_(other.material_indices_),
      material_group_(other.material_group_),
      light_set_(other.light_set_),
      text_(other.text_),
      bounds_(other.bounds_)
{
    Renderable::set_visible(other.is_visible());
    parameters_.reserve(batches_.size());
    for (std::size_t i = 0; i < batches_.size(); ++i) {
        parameters_.emplace_back(this, material_indices_[i]);
        batches_[i].parameters = &parameters_[i];
    }
    refresh_lights();
}

Model::~Model() = default;

void Model::replace_stream(const GeometryProducer* from, GeometryProducer* to)
{
    for (RenderBatch& batch : batches_)
        for (GeometryProducer*& stream : batch.streams)
            if (stream == from) stream = to;
}

void Model::load(Archive& archive, ReferenceMap& references)
{
    RenderableObject3D::load(archive, references);
    const auto primitive_type = read_value<std::uint32_t>(archive);
    const auto geometry_id = read_value<std::uint32_t>(archive);
    const auto indices_id = read_value<std::uint32_t>(archive);
    const auto count = read_value<std::uint32_t>(archive);
    // Checked before anything is allocated, so a broken count cannot ask for gigabytes.
    if (std::uint64_t{count} * sizeof(StoredBatch) > bytes_left(archive)) {
        throw std::runtime_error("Model::load() the batch count of '" + name() + "' exceeds the record in '" +
                                 archive.name() + "'");
    }
    batches_.assign(count, RenderBatch{});
    material_indices_.assign(count, 0);
    parameters_.clear();
    parameters_.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        const auto stored = read_value<StoredBatch>(archive);
        RenderBatch& batch = batches_[i];
        batch.layer = stored.layer;
        batch.primitive_type = primitive_type;
        batch.first_vertex = stored.first_vertex;
        batch.primitive_count = stored.primitive_count;
        batch.first_index = stored.first_index;
        batch.vertex_count = stored.vertex_count;
        batch.streams.assign(1, nullptr);
        references.add_reference(geometry_id, batch.streams[0]);
        references.add_reference(indices_id, batch.indices);
        material_indices_[i] = stored.material_index;
        parameters_.emplace_back(this, stored.material_index);
        batch.parameters = &parameters_[i];
    }
    references.add_reference(read_value<std::uint32_t>(archive), material_group_);
    references.add_reference(read_value<std::uint32_t>(archive), light_set_);
    flags = read_value<std::uint32_t>(archive);
    archive.read_string(text_);
    bounds_ = read_value<Bounds>(archive);
}

void Model::save(Archive& archive, ReferenceMap& references) const
{
    RenderableObject3D::save(archive, references);
    const RenderBatch* first = batches_.empty() ? nullptr : &batches_.front();
    write_value(archive, first ? first->primitive_type : 0u);
    write_value(archive, references.reference_id(first && !first->streams.empty() ? first->streams[0] : nullptr));
    write_value(archive, references.reference_id(first ? first->indices : nullptr));
    write_value(archive, static_cast<std::uint32_t>(batches_.size()));
    for (std::size_t i = 0; i < batches_.size(); ++i) {
        const RenderBatch& batch = batches_[i];
        write_value(archive, StoredBatch{batch.layer, batch.first_vertex, batch.primitive_count, batch.first_index,
                                         batch.vertex_count, material_indices_[i]});
    }
    write_value(archive, references.reference_id(material_group_));
    write_value(archive, references.reference_id(light_set_));
    write_value(archive, flags);
    archive.checked_write(text_.c_str(), static_cast<std::uint32_t>(text_.size() + 1));
    write_value(archive, bounds_);
}

void Model::post_load()
{
    RenderableObject3D::post_load();
    const auto fail = [this](std::size_t batch, const char* what) {
        throw std::runtime_error("Model '" + name() + "' batch " + std::to_string(batch) + ": " + what);
    };
    for (std::size_t i = 0; i < batches_.size(); ++i) {
        RenderBatch& batch = batches_[i];
        if (!material_group_) fail(i, "the model has no material group");
        if (material_indices_[i] >= material_group_->materials.size()) {
            fail(i, "the material index lies outside the material group");
        }
        Material* material = material_group_->materials[material_indices_[i]];
        if (!material) fail(i, "the material group has no material of its index");

        if (batch.streams.empty() || !batch.streams[0]) fail(i, "there is no geometry producer");
        if (!batch.indices) fail(i, "there is no index producer");
        if (batch.primitive_type > IndexProducer::TRIANGLE_FAN) fail(i, "the primitive type is unknown");
        VertexFormat format;
        std::uint32_t vertices = 0;
        batch.streams[0]->vertex_format(format, vertices);
        if (std::uint64_t{batch.first_vertex} + batch.vertex_count > vertices) {
            fail(i, "the vertices lie outside the geometry producer");
        }
        std::uint32_t type = 0, indices = 0;
        batch.indices->index_format(type, indices);
        if (std::uint64_t{batch.first_index} + primitive_vertex_count(batch.primitive_type, batch.primitive_count) >
            indices) {
            fail(i, "the indices lie outside the index producer");
        }
        batch.method = material->render_method();
    }
    refresh_lights();
}

void Model::render(RenderDevice& device)
{
    if (!is_visible()) return;
    const Camera* camera = RenderingEnvironment::instance()->camera;
    if (!camera) return;
    const Vector3 centre = object_to_world().translation();
    if (!camera->frustum().contains_sphere(centre, bounds_.radius)) return;

    const bool wireframe = (flags & kWireframe) != 0;
    bool was_wireframe = false;
    if (wireframe) {
        was_wireframe = device.is_wireframe();
        device.set_wireframe(true);
    }
    const float depth = view_depth(camera->view_matrix(), centre);
    for (std::size_t i = 0; i < batches_.size(); ++i) {
        RenderBatch& batch = batches_[i];
        parameters_[i].set_material_index(material_indices_[i]);
        batch.parameters = &parameters_[i];
        batch.depth_key = depth;
        device.draw_indexed(&batch);
    }
    if (wireframe) device.set_wireframe(was_wireframe);
}

void Model::set_layer(std::uint32_t layer) noexcept
{
    for (RenderBatch& batch : batches_) batch.layer = layer;
}

void Model::add_batch(const RenderBatch& batch, std::uint32_t material_index)
{
    batches_.push_back(batch);
    material_indices_.push_back(material_index);
    parameters_.emplace_back(this, material_index);
    // The entries may have moved.
    for (std::size_t i = 0; i < batches_.size(); ++i) batches_[i].parameters = &parameters_[i];
}

void Model::set_light_set(LightSet* lights)
{
    light_set_ = lights;
    refresh_lights();
}

void Model::refresh_lights()
{
    light_set_has_gaps_ = light_set_ && std::ranges::find(light_set_->lights, nullptr) != light_set_->lights.end();
    present_lights_.lights.clear();
    if (!light_set_has_gaps_) return;
    for (Light* light : light_set_->lights) {
        if (light) present_lights_.lights.push_back(light);
    }
}

}  // namespace qrn
