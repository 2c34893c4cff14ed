#include "Source/Landscape/MapTextReader.h"

#include <cctype>
#include <memory>
#include <stdexcept>

#include "engine/io/archive.h"
#include "engine/io/file_archive_locator.h"

namespace {

constexpr std::size_t kSoundSkip = 7;
constexpr std::size_t kSoundText = 1024;
constexpr std::size_t kSoundWord = 63;

bool blank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

std::runtime_error too_long(const std::string& source, std::size_t limit)
{
    return std::runtime_error(source + ": a word is longer than " + std::to_string(limit) + " characters");
}

}  // namespace

std::optional<std::string> BoundedWords::next()
{
    while (at_ < text_.size() && blank(text_[at_])) ++at_;
    if (at_ >= text_.size()) return std::nullopt;
    const std::size_t start = at_;
    while (at_ < text_.size() && !blank(text_[at_])) ++at_;
    if (at_ - start > limit_) throw too_long(source_, limit_);
    return std::string(text_.substr(start, at_ - start));
}

std::vector<std::pair<std::string, std::string>> sound_text_pairs(std::string_view text, const std::string& source)
{
    std::vector<std::pair<std::string, std::string>> pairs;
    if (text.size() <= kSoundSkip) return pairs;
    const std::string_view rest = text.substr(kSoundSkip, kSoundText);
    std::size_t at = 0;
    const auto run = [&]() {
        const std::size_t start = at;
        while (at < rest.size() && rest[at] != ' ' && rest[at] != '\r') ++at;
        if (at - start > kSoundWord) throw too_long(source, kSoundWord);
        std::string word(rest.substr(start, at - start));
        // One separator: a space, or a carriage return with the character after it.
        if (at < rest.size()) at += rest[at] == '\r' ? 2 : 1;
        return word;
    };
    while (at < rest.size()) {
        while (at < rest.size() && (rest[at] == ' ' || rest[at] == '\r')) ++at;
        if (at >= rest.size()) break;
        std::string key = run();
        std::string value = run();
        pairs.emplace_back(std::move(key), std::move(value));
    }
    return pairs;
}

std::optional<std::string> read_text_file(const std::string& folder, const std::string& file)
{
    const qrn::FileArchiveLocator locator(folder);
    std::unique_ptr<qrn::Archive> archive;
    try {
        archive = locator.open(file);
    } catch (const std::runtime_error&) {
        return std::nullopt;  // a name leading out of the folder opens nothing
    }
    if (!archive) return std::nullopt;
    std::string text(archive->size(), '\0');
    const std::uint32_t got = archive->checked_read(text.data(), archive->size());
    text.resize(got);
    return text;
}
