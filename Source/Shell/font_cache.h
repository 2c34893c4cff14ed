#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "engine/io/file_archive_locator.h"

namespace qrn {
class Font;
class GeneralImageParser;
class ImageFont;
}  // namespace qrn

// Every bitmap font of the game, loaded once from the three sub-folders of the
// font folder ("verbose", "full" and "latin", whose folder decides the font's
// character map) and handed out by lower-case name. A name it does not know
// makes it ask the player to fix the installation, re-reading the folders on
// each retry. One exists while the application runs; fonts stay owned by it.
// Main thread only.
class FontCache {
public:
    // Builds the three locators below `font_folder` and loads every font. The
    // error of an image that cannot be read passes out (nothing is registered).
    explicit FontCache(const std::string& font_folder);
    // Deletes every font, then clears the instance.
    ~FontCache();
    FontCache(const FontCache&) = delete;
    FontCache& operator=(const FontCache&) = delete;

    // The cache, or null when none exists.
    static FontCache* instance() noexcept { return instance_; }

    // The font of that name in any letter case. A missing name shows a
    // Retry/Cancel box ("Error") and re-reads the folders on Retry; after nine
    // retries a last box ("Crash iminent") ends the search. Answers null after
    // Cancel or the last box (one debug-output line names the font); never throws
    // but the error of an image that cannot be read.
    qrn::Font* find_font(const std::string& name);
    // Adds the fonts of the three folders not yet known, in the order verbose,
    // full, latin; a name already loaded is never replaced. An image that cannot
    // be read throws its parser's error; the fonts before it stay.
    void load_fonts();

    std::int16_t retries_left() const noexcept { return retries_left_; }
    std::size_t font_count() const noexcept { return fonts_.size(); }
    // The folder paths as the boxes show them, each ending in a backslash.
    const std::string& verbose_folder() const noexcept { return verbose_.folder(); }
    const std::string& full_folder() const noexcept { return full_.folder(); }
    const std::string& latin_folder() const noexcept { return latin_.folder(); }

private:
    struct Entry;
    // Registers the cache first and clears the registration last.
    struct InstanceSlot {
        explicit InstanceSlot(FontCache* cache);
        ~InstanceSlot();
    };

    std::string box_text(const std::string& name, bool crash) const;

    static inline FontCache* instance_ = nullptr;

    InstanceSlot slot_;
    qrn::FileArchiveLocator verbose_;
    qrn::FileArchiveLocator full_;
    qrn::FileArchiveLocator latin_;
    std::map<std::string, std::unique_ptr<Entry>> fonts_;
    std::int16_t retries_left_ = 10;
};
