#include "Source/InGame/Object/effects/TextureManager.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <utility>
#include <vector>

#include "engine/image/general_image_parser.h"
#include "engine/io/file_archive_locator.h"
#include "engine/render/render_device.h"
#include "engine/render/texture.h"
#include "platform/ui/message_box.h"
#include "platform/win32/file.h"

namespace {

// The engine's type ids of the records.
constexpr std::uint32_t kManagedTextureId = 0x98835441;
constexpr std::uint32_t kManagedSimpleTextureId = 0x8942776f;
constexpr std::uint32_t kManagedCubicTextureId = 0x1728822f;

// The caption and the start of the text of the missing-texture box; 0xB4 is
// the acute accent of the Windows-1252 code page the game's texts are written in.
constexpr const char* kMissingCaption = "An error I am";
constexpr const char* kMissingText = "Couldn\xB4t find the texture \"";

// One image file as found by the search.
struct Found {
    std::string path;    // the candidate as spelt, with its extension: the sharing key
    std::string folder;  // the folder it lies in ("" for the working folder)
};

// True when the file can be opened for reading (a folder of that name cannot).
bool can_open(const std::string& path)
{
    const win32::HANDLE file = win32::create_file(path, win32::GENERIC_READ, win32::FILE_SHARE_READ, win32::OPEN_EXISTING);
    if (file == win32::INVALID_HANDLE_VALUE) return false;
    win32::close_handle(file);
    return true;
}

}  // namespace

// ---- records ----

// One loaded texture: its images (each read through a locator on the folder in
// which it was found), its engine texture and its users.
class TextureManager::ManagedTexture {
public:
    struct Image {
        qrn::FileArchiveLocator locator;
        std::unique_ptr<qrn::GeneralImageParser> parser;
        std::string name;
        std::string path;
    };

    virtual ~ManagedTexture() = default;
    virtual bool is_a(std::uint32_t id) const { return id == kManagedTextureId; }

    bool shared = false;
    std::uint32_t references = 1;
    qrn::Texture* texture = nullptr;  // deleted by the manager
    // Stable addresses: the parsers read through their image's locator.
    std::vector<std::unique_ptr<Image>> images;

    bool has_paths(const std::vector<Found>& found) const
    {
        if (found.size() != images.size()) return false;
        for (std::size_t i = 0; i < found.size(); ++i)
            if (images[i]->path != found[i].path) return false;
        return true;
    }

    void add_image(const std::string& name, const Found& found)
    {
        auto image = std::make_unique<Image>();
        image->locator.set_folder(found.folder);
        image->parser = std::make_unique<qrn::GeneralImageParser>(name, &image->locator);
        image->name = name;
        image->path = found.path;
        images.push_back(std::move(image));
    }
};

class TextureManager::ManagedSimpleTexture final : public TextureManager::ManagedTexture {
public:
    bool is_a(std::uint32_t id) const override { return id == kManagedSimpleTextureId || ManagedTexture::is_a(id); }
};

class TextureManager::ManagedCubicTexture final : public TextureManager::ManagedTexture {
public:
    bool is_a(std::uint32_t id) const override { return id == kManagedCubicTextureId || ManagedTexture::is_a(id); }
};

struct TextureManager::State {
    std::string map_folder;
    std::string common_folder;
    std::vector<std::unique_ptr<ManagedTexture>> records;  // in the order of creation
    qrn::RenderDevice* device = nullptr;
    FatalHook fatal = &TextureManager::show_fatal_error;

    // The first candidate of name that exists; with an empty folder only the
    // working folder is searched. Folder order decides before the extension.
    bool find(const std::string& folder, const std::string& name, Found& found) const
    {
        const std::string caller_folder = folder + "\\";
        const std::string* folders[3] = {&map_folder, &caller_folder, &common_folder};
        const std::string empty;
        if (folder.empty()) folders[0] = &empty;
        for (const std::string* candidate_folder : folders) {
            for (const char* extension : {".tga", ".dds"}) {
                std::string path = *candidate_folder + name + extension;
                if (can_open(path)) {
                    found.path = std::move(path);
                    found.folder = candidate_folder == &caller_folder ? folder : *candidate_folder;
                    return true;
                }
            }
            if (folder.empty()) break;
        }
        return false;
    }

    // Finds every image or reports the first missing one (which does not return).
    std::vector<Found> find_all(const std::string& folder, const std::string* names, std::size_t count) const
    {
        std::vector<Found> found(count);
        for (std::size_t i = 0; i < count; ++i) {
            if (find(folder, names[i], found[i])) continue;
            const std::string text = std::string(kMissingText) + (folder.empty() ? names[i] : folder + "\\" + names[i]) +
                                     "\"";
            fatal(text, kMissingCaption);
            throw std::runtime_error(text);
        }
        return found;
    }

    ManagedTexture* find_shared(std::uint32_t type, const std::vector<Found>& found) const
    {
        for (const auto& record : records)
            if (record->is_a(type) && record->shared && record->has_paths(found)) return record.get();
        return nullptr;
    }

    qrn::Texture* add(std::unique_ptr<ManagedTexture> record, std::unique_ptr<qrn::Texture> texture, bool shared)
    {
        record->shared = shared;
        record->texture = texture.get();
        records.reserve(records.size() + 1);
        if (shared) device->prepare_texture(texture.get());
        records.push_back(std::move(record));
        return texture.release();
    }
};

TextureManager::TextureManager(qrn::RenderDevice& device) : state_(std::make_unique<State>())
{
    state_->device = &device;
}

TextureManager::~TextureManager() { clear(); }

void TextureManager::set_map_folder(const std::string& folder) { state_->map_folder = folder; }

void TextureManager::set_common_folder(const std::string& folder) { state_->common_folder = folder; }

qrn::Texture* TextureManager::load_texture(const std::string& folder, const std::string& name, bool, bool, bool shared)
{
    const std::vector<Found> found = state_->find_all(folder, &name, 1);
    if (ManagedTexture* record = state_->find_shared(kManagedSimpleTextureId, found)) {
        ++record->references;
        return record->texture;
    }
    auto record = std::make_unique<ManagedSimpleTexture>();
    record->add_image(name, found[0]);
    auto texture = std::make_unique<qrn::SimpleTexture>();
    texture->image = record->images[0]->parser.get();
    return state_->add(std::move(record), std::move(texture), shared);
}

qrn::Texture* TextureManager::load_cubic_texture(const std::string& folder, const std::array<std::string, 6>& faces,
                                                 bool, bool, bool shared)
{
    const std::vector<Found> found = state_->find_all(folder, faces.data(), faces.size());
    if (ManagedTexture* record = state_->find_shared(kManagedCubicTextureId, found)) {
        ++record->references;
        return record->texture;
    }
    auto record = std::make_unique<ManagedCubicTexture>();
    auto texture = std::make_unique<qrn::CubicTexture>();
    for (std::size_t i = 0; i < faces.size(); ++i) {
        record->add_image(faces[i], found[i]);
        texture->faces[i] = record->images[i]->parser.get();
    }
    return state_->add(std::move(record), std::move(texture), shared);
}

void TextureManager::release_texture(qrn::Texture* texture)
{
    if (texture == nullptr) return;
    auto& records = state_->records;
    const auto found = std::find_if(records.begin(), records.end(),
                                    [texture](const auto& record) { return record->texture == texture; });
    if (found == records.end()) return;
    if (--(*found)->references > 0) return;
    delete texture;
    records.erase(found);
}

void TextureManager::clear()
{
    for (auto& record : state_->records) {
        delete record->texture;
        record.reset();
    }
    state_->records.clear();
}

void TextureManager::set_fatal_hook(FatalHook hook)
{
    state_->fatal = hook ? std::move(hook) : FatalHook(&TextureManager::show_fatal_error);
}

void TextureManager::show_fatal_error(const std::string& text, const std::string& caption)
{
    ui::MessageBoxA(nullptr, text, caption, ui::MB_OK);
    // At once: nothing is saved and no destructor runs, but a launcher sees the failure.
    std::_Exit(1);
}
