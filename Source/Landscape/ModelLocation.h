#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/io/file_archive_locator.h"
#include "engine/render/light.h"
#include "engine/persist/object_database.h"

namespace qrn {
class Animatable;
class Camera;
class Object3D;
class RenderableObject3D;
class Texture;
}  // namespace qrn
class TextureManager;

// One loaded model file, one level of detail of a world object: the file's
// objects (owned by its database) sorted into what is drawn, what is
// animated, the special nodes, the cameras and the dynamic light set.
struct ModelLocation {
    ModelLocation() = default;
    // Releases the textures taken from the texture manager, then the file's objects.
    ~ModelLocation();
    ModelLocation(const ModelLocation&) = delete;
    ModelLocation& operator=(const ModelLocation&) = delete;

    // Reads the file at path ("<folder>\<file>"); the file's root nodes become
    // children of parent. With a texture manager, the file's textures are
    // replaced by managed ones of the same image names. False when the file
    // does not open; faults of its content pass through as std::runtime_error.
    bool load(const std::string& path, qrn::Object3D* parent, TextureManager* textures);
    // The dynamic light set; a level without one gets an empty set of its own.
    qrn::LightSet& dynamic_light_set();

    std::vector<qrn::RenderableObject3D*> renderables;
    // In dependency order.
    std::vector<qrn::Animatable*> animatables;
    // "SPAWN..." nodes, models with a property text, "wp_..." models.
    std::vector<qrn::Object3D*> special_nodes;
    std::vector<qrn::Camera*> cameras;
    // The folder of the file, ending in a backslash; the file's images are found through it.
    qrn::FileArchiveLocator locator;
    // The set named "LightSet:Dynamic Lights", or null.
    qrn::LightSet* dynamic_lights = nullptr;
    int dynamic_light_count = 0;
    qrn::ObjectDatabase database;
    TextureManager* texture_manager = nullptr;
    // Textures taken from the texture manager, released with the location.
    std::vector<qrn::Texture*> managed_textures;
    // The set made by dynamic_light_set for a file without one.
    std::unique_ptr<qrn::LightSet> own_lights;
};
