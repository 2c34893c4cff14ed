#include <cmath>
#include <stdexcept>

#include "Source/InGame/Object/effects/TextureManager.h"
#include "Source/Landscape/ModelLocation.h"
#include "Source/Landscape/WorldObjects.h"
#include "Source/Shell/context.h"
#include "Source/Shell/data_file_index.h"
#include "engine/math/matrix.h"
#include "engine/scene/camera.h"
#include "engine/scene/particle_system.h"
#include "engine/scene/rendering_environment.h"

namespace {

// The current camera's world position, or null without a camera.
const qrn::Camera* current_camera() { return qrn::RenderingEnvironment::instance()->camera; }

float object_detail()
{
    const Context* context = Context::instance();
    return context != nullptr ? context->object_detail : 1.0f;
}

}  // namespace

LODObject3D::LODObject3D() = default;

LODObject3D::~LODObject3D()
{
    if (!shared_)
        for (ModelLocation* level : levels_) delete level;
    // Copies made by share_models are this object's; a template's own lists are empty.
    if (shared_)
        for (auto& list : instance_lists_)
            for (qrn::Object3D* copy : list) delete copy;
    set_ground_decal(0.0f, 0.0f, {}, {}, nullptr);
}

bool LODObject3D::is_a(std::uint32_t id) const
{
    return id == class_id::LODObject3D || id == class_id::SortValue || qrn::RenderableObject3D::is_a(id);
}

bool LODObject3D::greater(const SortValue& other) const
{
    return camera_distance_sq_ > static_cast<const LODObject3D&>(other).camera_distance_sq_;
}

bool LODObject3D::less(const SortValue& other) const
{
    return camera_distance_sq_ < static_cast<const LODObject3D&>(other).camera_distance_sq_;
}

namespace {

// level_for with the tangent of half the field of view worked out already
// (the camera keeps it), for at least one level.
int lod_level_from_tangent(int level_count, float distance, float far_distance, float half_fov_tangent, float detail)
{
    const float d = distance / far_distance;
    const float q = d * half_fov_tangent * (2.0f - 2.0f * detail);
    const float level = std::nearbyint(static_cast<float>(level_count) * q);
    // Also catches a NaN (a zero far plane at zero distance): the most detailed level.
    if (!(level > 0.0f)) return 0;
    if (level >= static_cast<float>(level_count)) return level_count - 1;
    return static_cast<int>(level);
}

}  // namespace

int LODObject3D::level_for(int level_count, float distance, float far_distance, float field_of_view, float detail)
{
    if (level_count <= 0) return -1;
    return lod_level_from_tangent(level_count, distance, far_distance, std::tan(field_of_view * 0.5f), detail);
}

void LODObject3D::choose_level()
{
    // Without levels there is nothing to choose, whatever the camera.
    if (levels_.empty()) {
        level_ = -1;
        return;
    }
    const qrn::Camera* camera = current_camera();
    if (camera == nullptr) {
        level_ = 0;
        return;
    }
    const float distance = (camera->world_matrix().translation() - world_matrix().translation()).length();
    level_ = lod_level_from_tangent(static_cast<int>(levels_.size()), distance, camera->far_distance,
                                    camera->half_fov_tangent(), object_detail());
}

void LODObject3D::update_camera_distance()
{
    const qrn::Camera* camera = current_camera();
    camera_distance_sq_ = camera != nullptr ? (camera->world_matrix().translation() - position()).length_squared() : 0.0f;
}

void LODObject3D::update_transforms()
{
    qrn::RenderableObject3D::update_transforms();
    choose_level();
    if (levels_.empty()) return;
    if (!shared_) {
        const bool in_range = level_ >= 0 && level_ < static_cast<int>(levels_.size());
        ModelLocation* location = in_range ? levels_[static_cast<std::size_t>(level_)] : nullptr;
        if (location == nullptr) return;
        for (qrn::Animatable* animated : location->animatables) animated->update_transforms();
        if (!instance_lists_.empty())
            for (qrn::Object3D* instance : instance_lists_[static_cast<std::size_t>(level_)])
                instance->update_transforms();
    }
    update_camera_distance();
    if (decal_ != nullptr) {
        const qrn::Vector3& p = position();
        decal_->min = {p.x - decal_->half_x, p.y, p.z - decal_->half_z};
        decal_->max = {p.x + decal_->half_x, p.y, p.z + decal_->half_z};
    }
}

void LODObject3D::pose_template()
{
    template_object_->set_local_orientation(qrn::Matrix::identity());
    template_object_->set_position({0.0f, 0.0f, 0.0f});
    template_object_->set_parent(this);
    template_object_->update_transforms();
}

void LODObject3D::render(qrn::RenderDevice& device)
{
    if (!is_visible() || level_ < 0 || level_ >= static_cast<int>(levels_.size())) return;
    const auto index = static_cast<std::size_t>(level_);
    ModelLocation* location = levels_[index];
    if (location == nullptr) return;
    qrn::RenderingEnvironment* environment = qrn::RenderingEnvironment::instance();
    const bool restore_fog = !fog && environment->fog_enabled;
    if (restore_fog) environment->fog_enabled = false;
    if (shared_) pose_template();
    for (qrn::RenderableObject3D* drawn : location->renderables) drawn->render(device);
    if (!instance_lists_.empty())
        for (qrn::Object3D* instance : instance_lists_[index])
            if (auto* drawn = dynamic_cast<qrn::Renderable*>(instance)) drawn->render(device);
    if (restore_fog) environment->fog_enabled = true;
}

bool LODObject3D::load_model(const std::string& folder, const std::string& name, TextureManager* textures)
{
    shared_ = false;
    model_name_ = name;
    std::string prefix;
    if (!DataFileIndex::find_file(folder, name, prefix)) throw std::runtime_error("Coudn\xb4t find " + name);

    const auto try_level = [&](const std::string& path) {
        auto location = std::make_unique<ModelLocation>();
        if (!location->load(path, this, textures)) return false;
        levels_.push_back(location.release());
        instance_lists_.emplace_back();
        return true;
    };
    for (char letter = 'a'; letter <= 'z'; ++letter)
        if (!try_level(prefix + name + "-" + letter + ".QUORIN")) break;
    if (!levels_.empty()) return true;
    return try_level(prefix + name + ".QUORIN");
}

void LODObject3D::add_level(std::unique_ptr<ModelLocation> level)
{
    if (shared_) throw std::logic_error("LODObject3D::add_level on an object that shares its levels");
    levels_.push_back(level.release());
    instance_lists_.emplace_back();
}

void LODObject3D::share_models(LODObject3D* template_object)
{
    shared_ = true;
    levels_ = template_object->levels_;
    template_object_ = template_object;
    for (const auto& source : template_object->instance_lists_) {
        std::vector<qrn::Object3D*>& copies = instance_lists_.emplace_back();
        for (qrn::Object3D* original : source) {
            // Only particle systems are ever listed; each sharer animates its own copy.
            auto* snow = dynamic_cast<qrn::SnowParticleSystem*>(original);
            if (snow == nullptr) continue;
            auto* copy = new qrn::SnowParticleSystem(*snow);
            copy->set_parent(this);
            copies.push_back(copy);
        }
    }
}

void LODObject3D::set_ground_decal(float half_x, float half_z, const std::string& texture_name,
                                   const std::string& folder, TextureManager* textures)
{
    if (decal_ != nullptr) {
        if (decal_->textures != nullptr) decal_->textures->release_texture(decal_->texture);
        delete decal_;
        decal_ = nullptr;
    }
    if (textures == nullptr) return;
    qrn::Texture* texture = textures->load_texture(folder, texture_name, true, true, true);
    decal_ = new GroundDecal{texture, {}, {}, half_x, half_z, textures};
}
