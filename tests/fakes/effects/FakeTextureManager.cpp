#include "tests/fakes/effects/FakeTextureManager.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <iostream>
#include <stdexcept>

// ---- TextureManager ----

namespace {

// The shared stand-in texture: never dereferenced by the fakes' users.
qrn::Texture* dummy_texture() { return reinterpret_cast<qrn::Texture*>(alignof(std::max_align_t) * 16); }

}  // namespace

TextureManager::TextureManager(qrn::RenderDevice&) : state_(std::make_unique<State>())
{
    state_->fatal_error = [](const std::string& name) {
        throw std::runtime_error("TextureManager - missing texture: " + name);
    };
}

TextureManager::~TextureManager() = default;
void TextureManager::set_map_folder(const std::string& folder) { state_->log.add("set_map_folder", folder); }
void TextureManager::set_common_folder(const std::string& folder) { state_->log.add("set_common_folder", folder); }

qrn::Texture* TextureManager::load_texture(const std::string& folder, const std::string& name, bool mipmaps,
                                           bool compress, bool shared)
{
    state_->log.add("load_texture", folder, name, mipmaps, compress, shared);
    if (std::find(state_->available.begin(), state_->available.end(), name) == state_->available.end()) {
        state_->fatal_error(name);
        return nullptr;
    }
    ++state_->uses[name];
    return dummy_texture();
}

qrn::Texture* TextureManager::load_cubic_texture(const std::string& folder, const std::array<std::string, 6>& faces,
                                                 bool mipmaps, bool compress, bool shared)
{
    // Every face must be known; the first face names the shared texture.
    for (const std::string& face : faces) {
        if (std::find(state_->available.begin(), state_->available.end(), face) == state_->available.end()) {
            state_->fatal_error(face);
            return nullptr;
        }
    }
    return load_texture(folder, faces[0], mipmaps, compress, shared);
}

void TextureManager::release_texture(qrn::Texture* texture) { state_->log.add("release_texture", texture); }

void TextureManager::clear() { state_->log.add("clear"); }

// The fake passes the missing name as the text.
void TextureManager::set_fatal_hook(FatalHook hook)
{
    if (!hook) hook = &TextureManager::show_fatal_error;
    state_->fatal_error = [hook](const std::string& name) { hook(name, "An error I am"); };
}

void TextureManager::show_fatal_error(const std::string& text, const std::string& caption)
{
    std::cerr << "MessageBox[" << caption << "]: " << text << std::endl;
    std::_Exit(1);
}
