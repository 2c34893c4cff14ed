#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>

namespace qrn {
class RenderDevice;
class Texture;
}  // namespace qrn

// Loads the textures of a map's models, effects and interface and shares one
// engine texture among all users of the same image file, counting its users.
// A file is searched in the map's folder, then the caller's, then the common
// one, ".tga" before ".dds" in each; textures are shared by the path found, as
// spelt by the search (paths differing only in letter case are two textures).
// A missing image file is fatal. Owned by the object manager; main thread only.
class TextureManager {
public:
    // Receives the text and caption of a fatal data error. The standard hook
    // shows them in a message box and then ends the process at once with exit
    // status 1; a hook that returns makes the failing load throw instead.
    using FatalHook = std::function<void(const std::string& text, const std::string& caption)>;

    // Textures are made for device (not owned, outlives the manager); both
    // folders start empty.
    explicit TextureManager(qrn::RenderDevice& device);
    // Deletes every texture still loaded, whatever its use count.
    ~TextureManager();
    TextureManager(const TextureManager&) = delete;
    TextureManager& operator=(const TextureManager&) = delete;

    // The folders searched before and after the caller's; each ends in a
    // backslash (the map loader sets "<map folder>textures\" and "data\textures\").
    void set_map_folder(const std::string& folder);
    void set_common_folder(const std::string& folder);

    // The texture of the image `name` (without extension) from `folder`, or,
    // with an empty folder, from the working folder alone. With `shared` an
    // already loaded texture of the same found path is handed out again (its
    // use count grows) and a new one is prepared on the device at once. The
    // first two flags have no effect. The texture stays owned by the manager.
    // A missing file goes to the fatal hook (see FatalHook).
    qrn::Texture* load_texture(const std::string& folder, const std::string& name, bool mipmaps, bool compress,
                               bool shared);
    // The same for a cube texture of six face images (positive x, negative x,
    // positive y, negative y, positive z, negative z); every face must exist.
    qrn::Texture* load_cubic_texture(const std::string& folder, const std::array<std::string, 6>& faces,
                                     bool mipmaps, bool compress, bool shared);
    // Drops one use of texture; the last use deletes it. A texture the manager
    // does not hold is ignored.
    void release_texture(qrn::Texture* texture);
    // Deletes every texture and its record, whatever the use counts.
    void clear();

    // Replaces the fatal hook; an empty function restores the standard one.
    void set_fatal_hook(FatalHook hook);
    // The standard hook: the message box, then the end of the process (status 1).
    [[noreturn]] static void show_fatal_error(const std::string& text, const std::string& caption);

    // The records of loaded textures (defined with the manager).
    class ManagedTexture;
    class ManagedSimpleTexture;
    class ManagedCubicTexture;
    struct State;

private:
    friend struct TestAccess;
    std::unique_ptr<State> state_;
};
