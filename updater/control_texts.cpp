#include "updater/control_texts.h"

#include <algorithm>

#include "updater/package.h"

namespace updater {

namespace {

// Walks a control text string by string, never past its end.
class StringReader {
public:
    StringReader(std::string_view text, std::string_view entry) : text_(text), entry_(entry) {}

    bool at_end() const { return at_ >= text_.size(); }

    // The next string, which must end with a NUL inside the text.
    std::string terminated()
    {
        const std::size_t end = text_.find('\0', at_);
        if (end == std::string_view::npos)
            throw PackageError(PackageError::Kind::damaged, "Package: \"" + std::string(entry_) + "\" is cut short");
        std::string value(text_.substr(at_, end - at_));
        at_ = end + 1;
        return value;
    }

    // The next string, ended by a NUL or by the end of the text.
    std::string open_ended()
    {
        const std::size_t end = std::min(text_.find('\0', at_), text_.size());
        std::string value(text_.substr(at_, end - at_));
        at_ = end + 1;
        return value;
    }

    std::uint32_t u32()
    {
        if (text_.size() - std::min(at_, text_.size()) < 4)
            throw PackageError(PackageError::Kind::damaged, "Package: \"" + std::string(entry_) + "\" is cut short");
        std::uint32_t value = 0;
        for (int i = 3; i >= 0; --i) value = (value << 8) | static_cast<std::uint8_t>(text_[at_ + i]);
        at_ += 4;
        return value;
    }

private:
    std::string_view text_;
    std::string_view entry_;
    std::size_t at_ = 0;
};

}  // namespace

RegistryKeys parse_registry_keys(std::string_view contents)
{
    StringReader reader(contents, kRegistryKeysEntry);
    RegistryKeys keys;
    keys.key_path = reader.terminated();
    keys.program_path_value = reader.terminated();
    keys.program_name_value = reader.terminated();
    keys.patch_level_value = reader.terminated();
    keys.package_level = reader.u32();
    return keys;
}

StartupMessage parse_startup_message(std::string_view contents)
{
    StringReader reader(contents, kStartupMsgEntry);
    StartupMessage message;
    message.caption = reader.terminated();
    message.text = reader.open_ended();
    return message;
}

std::vector<std::string> parse_string_list(std::string_view contents)
{
    StringReader reader(contents, "string list");
    std::vector<std::string> strings;
    while (!reader.at_end()) {
        std::string value = reader.open_ended();
        if (value.empty()) break;
        strings.push_back(std::move(value));
    }
    return strings;
}

std::vector<std::pair<std::string, std::string>> parse_name_table(std::string_view contents)
{
    StringReader reader(contents, kXlatNamesTableEntry);
    std::vector<std::pair<std::string, std::string>> pairs;
    while (!reader.at_end()) {
        std::string entry_name = reader.terminated();
        if (entry_name.empty()) break;
        std::string install_name = reader.open_ended();
        pairs.emplace_back(std::move(entry_name), std::move(install_name));
    }
    return pairs;
}

}  // namespace updater
