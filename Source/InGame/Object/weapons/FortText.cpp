#include "Source/InGame/Object/weapons/FortText.h"

#include <cctype>
#include <cstdlib>

#include "engine/io/zml_node.h"

namespace {

constexpr const char* kBlanks = " \t\n\r";

// Reads a node text word by word as a scanf pattern of %s and %f would: each
// conversion skips white space first, and the first failed one ends the read.
class TextScanner {
public:
    explicit TextScanner(const std::string& text) : text_(text) {}

    // The next word; false at the end of the text or when an earlier read failed.
    bool word(std::string& out)
    {
        if (stopped_) return false;
        skip_space();
        const std::size_t from = at_;
        while (at_ < text_.size() && !std::isspace(static_cast<unsigned char>(text_[at_]))) ++at_;
        if (at_ == from) return stop();
        if (at_ - from > kMaxFortWord) {
            too_long_ = true;
            return stop();
        }
        out.assign(text_, from, at_ - from);
        return true;
    }

    // The next number; the value is left alone when there is none.
    bool number(float& out)
    {
        if (stopped_) return false;
        skip_space();
        const char* start = text_.c_str() + at_;
        char* end = nullptr;
        const float value = std::strtof(start, &end);
        if (end == start) return stop();
        at_ += static_cast<std::size_t>(end - start);
        out = value;
        return true;
    }

    bool too_long() const { return too_long_; }

private:
    void skip_space()
    {
        while (at_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[at_]))) ++at_;
    }
    bool stop()
    {
        stopped_ = true;
        return false;
    }

    const std::string& text_;
    std::size_t at_ = 0;
    bool stopped_ = false;
    bool too_long_ = false;
};

}  // namespace

bool read_cannon_settings(const std::string& text, CannonSettings& out)
{
    TextScanner scan(text);
    std::string unused;
    scan.word(out.weapon) && scan.number(out.life) && scan.number(out.range) && scan.number(out.aim_height) &&
        scan.word(out.death_projectile) && scan.word(unused);
    return !scan.too_long();
}

bool read_hitbox_settings(const std::string& text, HitBoxSettings& out)
{
    const std::size_t first = text.find_first_not_of(kBlanks);
    if (first == std::string::npos || text[first] != '<') {
        TextScanner scan(text);
        scan.word(out.file) && scan.number(out.life) && scan.word(out.name) && scan.word(out.projectile);
        return !scan.too_long();
    }
    qrn::ZMLNode element;
    element.load_from_string(text);
    for (auto child = element.children_begin(); child != element.children_end(); ++child) {
        const std::string name = (*child)->name();
        const std::string value = (*child)->text();
        if (name == "file") {
            out.file = trim_blanks(value);
        } else if (name == "projectile") {
            out.projectile = trim_blanks(value);
        } else if (name == "life") {
            TextScanner(value).number(out.life);
        } else if (name == "name") {
            out.name = trim_blanks(value);
        } else if (name == "dead_file") {
            out.dead_file = trim_blanks(value);
        }
    }
    return true;
}

bool read_scenery_name(const std::string& text, std::string& out)
{
    TextScanner scan(text);
    return scan.word(out);
}

bool is_blank_text(const std::string& text) { return text.find_first_not_of(kBlanks) == std::string::npos; }

std::string trim_blanks(const std::string& text)
{
    const std::size_t first = text.find_first_not_of(kBlanks);
    if (first == std::string::npos) return {};
    const std::size_t last = text.find_last_not_of(kBlanks);
    return text.substr(first, last - first + 1);
}
