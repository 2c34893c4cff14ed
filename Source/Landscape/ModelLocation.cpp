#include "Source/Landscape/ModelLocation.h"

#include <array>

#include "Source/InGame/Object/effects/TextureManager.h"
#include "Source/Landscape/ControllerLists.h"
#include "engine/image/general_image_parser.h"
#include "engine/io/archive.h"
#include "engine/render/light.h"
#include "engine/render/material.h"
#include "engine/render/texture.h"
#include "engine/scene/billboard_group.h"
#include "engine/scene/camera.h"
#include "engine/scene/halo.h"
#include "engine/scene/model.h"

namespace {

constexpr const char* kDynamicLights = "LightSet:Dynamic Lights";

bool starts_with(const std::string& text, const char* prefix) { return text.starts_with(prefix); }

// The image name a texture manager knows: the file name without its extension.
std::string image_name(const qrn::ImageProducer* image)
{
    const auto* parser = dynamic_cast<const qrn::ImageParser*>(image);
    if (parser == nullptr) return {};
    std::string name = parser->file_name();
    const std::size_t dot = name.find_last_of('.');
    const std::size_t slash = name.find_last_of("\\/");
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) name.erase(dot);
    return name;
}

}  // namespace

ModelLocation::~ModelLocation()
{
    if (texture_manager != nullptr)
        for (qrn::Texture* texture : managed_textures) texture_manager->release_texture(texture);
}

qrn::LightSet& ModelLocation::dynamic_light_set()
{
    if (dynamic_lights == nullptr) {
        own_lights = std::make_unique<qrn::LightSet>();
        dynamic_lights = own_lights.get();
    }
    return *dynamic_lights;
}

bool ModelLocation::load(const std::string& path, qrn::Object3D* parent, TextureManager* textures)
{
    texture_manager = textures;
    const std::size_t cut = path.find_last_of("\\/");
    const std::string folder = cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
    const std::string file = cut == std::string::npos ? path : path.substr(cut + 1);
    qrn::FileArchiveLocator opener(folder);
    std::unique_ptr<qrn::Archive> archive = opener.open(file);
    if (!archive) return false;
    locator.set_folder(folder);
    database.load_content(*archive);

    // The managed texture standing for a texture of the file (null when it has no image name).
    const auto managed = [&](qrn::Texture* texture) -> qrn::Texture* {
        qrn::Texture* replacement = nullptr;
        if (auto* simple = dynamic_cast<qrn::SimpleTexture*>(texture)) {
            const std::string name = image_name(simple->image);
            if (!name.empty()) replacement = textures->load_texture(locator.folder(), name, true, true, true);
        } else if (auto* cube = dynamic_cast<qrn::CubicTexture*>(texture)) {
            std::array<std::string, 6> faces;
            for (std::size_t i = 0; i < faces.size(); ++i) faces[i] = image_name(cube->faces[i]);
            if (!faces[0].empty()) replacement = textures->load_cubic_texture(locator.folder(), faces, true, true, true);
        }
        if (replacement == nullptr) return texture;
        managed_textures.push_back(replacement);
        return replacement;
    };

    for (const auto& loaded : database.objects()) {
        qrn::PersistentObject* object = loaded.get();
        if (auto* image = dynamic_cast<qrn::GeneralImageParser*>(object)) image->set_locator(&locator);
        if (object->is_a(qrn::RenderableObject3D::type_id))
            renderables.push_back(static_cast<qrn::RenderableObject3D*>(object));
        if (object->is_a(qrn::Object3D::type_id)) {
            auto* node = static_cast<qrn::Object3D*>(object);
            if (node->parent() == nullptr && parent != nullptr) node->set_parent(parent);
            if (starts_with(node->name(), "SPAWN")) special_nodes.push_back(node);
        }
        if (object->is_a(qrn::Animatable::type_id)) animatables.push_back(static_cast<qrn::Animatable*>(object));
        if (object->class_id() == qrn::Model::type_id) {
            auto* model = static_cast<qrn::Model*>(object);
            if (!model->text().empty() && !starts_with(model->name(), "SPAWN")) {
                model->set_visible(false);
                special_nodes.push_back(model);
            } else if (starts_with(model->name(), "wp_")) {
                model->set_visible(false);
                special_nodes.push_back(model);
            }
        }
        if (object->class_id() == qrn::Camera::type_id) cameras.push_back(static_cast<qrn::Camera*>(object));
        if (object->is_a(qrn::LightSet::type_id) && object->name() == kDynamicLights) {
            dynamic_lights = static_cast<qrn::LightSet*>(object);
            dynamic_light_count = static_cast<int>(dynamic_lights->lights.size());
        }
        if (textures != nullptr) {
            if (auto* group = dynamic_cast<qrn::BillboardGroup*>(object); group && group->texture)
                group->texture = managed(group->texture);
            if (auto* halo = dynamic_cast<qrn::Halo*>(object); halo && halo->texture)
                halo->texture = managed(halo->texture);
        }
    }
    if (textures != nullptr) {
        for (const auto& loaded : database.objects()) {
            auto* material = dynamic_cast<qrn::Material*>(loaded.get());
            if (material == nullptr) continue;
            for (qrn::Texture*& slot : material->maps)
                if (slot != nullptr) slot = managed(slot);
        }
    }
    build_controller_lists(animatables.begin(), animatables.end());
    return true;
}
