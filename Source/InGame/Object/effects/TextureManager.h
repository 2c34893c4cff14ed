#pragma once

#include <memory>
#include <string>

namespace qrn {
class RenderDevice;
class Texture;
}  // namespace qrn

// Loads the textures of a map's models and interface once and shares them by
// name; the map's and the common folders are searched. Owned by the object manager.
class TextureManager {
public:
    explicit TextureManager(qrn::RenderDevice& device);
    ~TextureManager();
    TextureManager(const TextureManager&) = delete;
    TextureManager& operator=(const TextureManager&) = delete;

    // The folders searched: the map's own, then the common one.
    void set_map_folder(const std::string& folder);
    void set_common_folder(const std::string& folder);
    // The shared texture of folder\name (its use count grows), loading it first;
    // a missing file is a fatal error.
    qrn::Texture* load_texture(const std::string& folder, const std::string& name, bool mipmaps, bool compress,
                               bool shared);
    qrn::Texture* load_cubic_texture(const std::string& folder, const std::string& name);
    // Drops one use; the last use frees the texture.
    void release_texture(qrn::Texture* texture);

    struct State;

private:
    friend struct TestAccess;
    std::unique_ptr<State> state_;
};
