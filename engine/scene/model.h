#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/render/light.h"
#include "engine/render/shader_parameter_source.h"
#include "engine/scene/render_batch.h"
#include "engine/scene/renderable_object3d.h"

namespace qrn {

class Material;
class MaterialGroup;

// The drawn node of model files: render batches over one geometry and one index
// producer, each drawn with one material of the model's material group and lit
// by its light set. The producers, the group and the light set belong to the
// model's object database; the model only refers to them.
//
// Record (after the scene-node part): primitive type, geometry-producer id,
// index-producer id, batch count N (u32 each); N times layer, first vertex,
// primitive count, first index, vertex count and material index (u32 each);
// material-group id, light-set id, flags (u32 each); the text with its NUL;
// the 32-byte bounds block.
class Model : public RenderableObject3D {
public:
    static constexpr std::uint32_t type_id = 0x62212D88;
    // Bit of flags: the batches draw in wireframe and without depth test.
    static constexpr std::uint32_t kWireframe = 4;

    // What one batch's draw asks about its material, its transforms, lights and fog.
    class ShaderParameters final : public ShaderParameterSource,
                                   public RasterizerSP,
                                   public TransformSP,
                                   public LightSP,
                                   public ExponentialFogSP {
    public:
        ShaderParameters() = default;
        ShaderParameters(const Model* model, std::uint32_t material_index)
            : model_(model), material_index_(material_index)
        {
        }

        RasterizerSP* rasterizer() override { return this; }
        TransformSP* transform() override { return this; }
        LightSP* light() override { return this; }
        // Itself while the rendering environment's fog switch is on.
        ExponentialFogSP* exponential_fog() override;

        Texture* diffuse_map() override;
        Texture* self_illumination_map() override;
        Texture* bump_map() override;
        Texture* distortion_map() override;
        Texture* environment_map() override;

        std::uint32_t cull_mode() const override;
        std::uint32_t fill_mode() const override;
        std::uint32_t depth_mode() const override;
        std::uint32_t source_blend() const override;
        std::uint32_t destination_blend() const override;
        std::uint32_t texcoord_wrap(std::uint32_t) const override { return 0; }

        // The model's object-to-world matrix; throws AssertionException "model!=0" without a model.
        const Matrix* world() const override;
        const Matrix* view() const override;
        const Matrix* projection() const override;

        const LightSet* lights() const override;
        const float* first_colour() const override;
        const float* second_colour() const override;
        float opacity() const override;
        float second_value() const override;
        std::uint32_t ambient() const override;

        std::uint32_t colour() const override;
        float density() const override;

        void set_material_index(std::uint32_t index) noexcept { material_index_ = index; }
        std::uint32_t material_index() const noexcept { return material_index_; }
        // The batch's material; null without a model, a group or a material of that index.
        const Material* material() const noexcept;

    private:
        const Model* model_ = nullptr;
        std::uint32_t material_index_ = 0;
    };

    // Moves every model of a subtree into a render layer (Object3D::accept);
    // other nodes are left alone.
    class SetLayer final : public HierarchyVisitor {
    public:
        explicit SetLayer(std::uint32_t layer) : layer_(layer) {}
        void visit(Object3D& node) override;

    private:
        std::uint32_t layer_;
    };

    Model() = default;
    // Copies the node, the visible flag, the batches, the material indices, the
    // references (shared), the flags, the text and the bounds; the copy has
    // shader parameters of its own.
    Model(const Model& other);
    Model& operator=(const Model&) = delete;
    ~Model() override;

    bool is_a(std::uint32_t id) const override { return id == type_id || RenderableObject3D::is_a(id); }
    std::uint32_t class_id() const override { return type_id; }
    // Throws std::runtime_error when the batch count exceeds the record; archive faults pass through.
    void load(Archive& archive, ReferenceMap& references) override;
    // A model without batches writes primitive type 0 and no producers.
    void save(Archive& archive, ReferenceMap& references) const override;
    // The node's post_load, then each batch's render method from its material.
    // Throws std::runtime_error naming the model and the batch when a batch's
    // vertices or indices lie outside its producers, it has no producer, or its
    // material index names no material of the group (or there is no group).
    void post_load() override;
    const Bounds* bounds() const override { return &bounds_; }

    // Culls the world-space bounding sphere against the current camera, then
    // queues every batch as an indexed draw (in wireframe for kWireframe). No
    // camera: nothing is queued. Allocates nothing.
    void render(RenderDevice& device) override;

    // Writes the layer into every batch.
    void set_layer(std::uint32_t layer) noexcept;

    // Appends a batch drawn with material number material_index of the group.
    void add_batch(const RenderBatch& batch, std::uint32_t material_index);

    const std::vector<RenderBatch>& batches() const noexcept { return batches_; }
    // In every batch, every stream that is `from` becomes `to` (not owned).
    void replace_stream(const GeometryProducer* from, GeometryProducer* to);
    const std::vector<std::uint32_t>& material_indices() const noexcept { return material_indices_; }
    MaterialGroup* material_group() const noexcept { return material_group_; }
    void set_material_group(MaterialGroup* group) noexcept { material_group_ = group; }
    LightSet* light_set() const noexcept { return light_set_; }
    // The lights are answered without the set's empty entries.
    void set_light_set(LightSet* lights);
    const std::string& text() const noexcept { return text_; }
    void set_text(std::string text) { text_ = std::move(text); }
    void set_bounds(const Bounds& bounds) noexcept { bounds_ = bounds; }

    std::uint32_t flags = 0;

private:
    // Fills the answered light list from the light set.
    void refresh_lights();

    std::vector<RenderBatch> batches_;
    std::vector<std::uint32_t> material_indices_;
    MaterialGroup* material_group_ = nullptr;
    LightSet* light_set_ = nullptr;
    std::vector<ShaderParameters> parameters_;
    std::string text_;
    Bounds bounds_;
    // The light set without null entries, when it has any; else unused.
    LightSet present_lights_;
    bool light_set_has_gaps_ = false;
};

}  // namespace qrn
