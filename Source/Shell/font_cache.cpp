#include "Source/Shell/font_cache.h"

#include <cctype>
#include <functional>
#include <stdexcept>

#include "Source/Shell/data_file_index.h"
#include "engine/image/general_image_parser.h"
#include "engine/text/image_font.h"
#include "platform/ui/message_box.h"
#include "platform/win32/debug_output.h"

namespace {

constexpr unsigned kExclamationIcon = 0x30;

std::string lower_case(std::string text)
{
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string quoted(const std::string& text) { return "\"" + text + "\""; }

}  // namespace

// One font: the image parser over its file and the font built on it. The font
// goes first, then the image it reads from.
struct FontCache::Entry {
    std::unique_ptr<qrn::GeneralImageParser> image;
    std::unique_ptr<qrn::ImageFont> font;
};

FontCache::InstanceSlot::InstanceSlot(FontCache* cache)
{
    if (instance_ != nullptr) throw std::logic_error("FontCache: a font cache exists already");
    instance_ = cache;
}

FontCache::InstanceSlot::~InstanceSlot() { instance_ = nullptr; }

FontCache::FontCache(const std::string& font_folder)
    : slot_(this),
      verbose_(font_folder + "\\verbose"),
      full_(font_folder + "\\full"),
      latin_(font_folder + "\\latin")
{
    load_fonts();
}

FontCache::~FontCache() { fonts_.clear(); }

void FontCache::load_fonts()
{
    using Maker = std::function<std::unique_ptr<qrn::ImageFont>(qrn::ImageProducer&)>;
    const std::pair<qrn::FileArchiveLocator*, Maker> folders[] = {
        {&verbose_, [](qrn::ImageProducer& image) { return std::make_unique<qrn::VerboseImageFont>(image); }},
        {&full_, [](qrn::ImageProducer& image) { return std::make_unique<qrn::USDosImageFont>(image); }},
        {&latin_, [](qrn::ImageProducer& image) { return std::make_unique<qrn::LatinImageFont>(image); }},
    };
    for (auto& [locator, make_font] : folders) {
        for (const std::string& file : find_files(locator->folder() + "*.tga", false)) {
            if (file.size() < 4) continue;
            std::string key = lower_case(file.substr(0, file.size() - 4));
            if (fonts_.contains(key)) continue;
            // Built whole before it is registered: a sheet that cannot be read
            // throws here and leaves no entry behind.
            auto entry = std::make_unique<Entry>();
            entry->image = std::make_unique<qrn::GeneralImageParser>(key, locator);
            entry->font = make_font(*entry->image);
            fonts_.emplace(std::move(key), std::move(entry));
        }
    }
}

std::string FontCache::box_text(const std::string& name, bool crash) const
{
    std::string text = "Could not find font " + quoted(name) + " in directory\n";
    text += quoted(verbose_.folder()) + "\n\n";
    text += " or in " + quoted(full_.folder()) + "\n\n";
    text += (crash ? "  or in " : " or in ") + quoted(latin_.folder()) + "\n\n";
    text += crash ? std::string("Crash iminent") : "Retry attempts left: " + std::to_string(retries_left_);
    text += "\n\n";
    return text;
}

qrn::Font* FontCache::find_font(const std::string& name)
{
    // Counts the nested retries of one lookup; back where it was on every way out.
    struct RetryCount {
        std::int16_t& left;
        explicit RetryCount(std::int16_t& value) : left(--value) {}
        ~RetryCount() { ++left; }
    } count(retries_left_);

    const auto found = fonts_.find(lower_case(name));
    if (found != fonts_.end()) return found->second->font.get();
    if (retries_left_ >= 1) {
        const int answer =
            ui::MessageBoxA(nullptr, box_text(name, false), "Error", ui::MB_RETRYCANCEL | kExclamationIcon);
        if (answer == ui::IDRETRY) {
            load_fonts();
            return find_font(name);
        }
    } else {
        ui::MessageBoxA(nullptr, box_text(name, true), "Error", ui::MB_OK | kExclamationIcon);
    }
    win32::OutputDebugStringA("FontCache: no font \"" + name + "\"; texts in it are not drawn\n");
    return nullptr;
}
