#include "platform/ui/box_text.h"

#include <algorithm>

namespace ui {

namespace {

constexpr std::string_view kLinePrefix = "Error on line ";

// The length of an "Error on line N: " prefix at the start of `text`, or 0.
std::size_t line_prefix_length(std::string_view text)
{
    if (!text.starts_with(kLinePrefix)) return 0;
    std::size_t at = kLinePrefix.size();
    const std::size_t digits_start = at;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') ++at;
    if (at == digits_start || text.substr(at, 2) != ": ") return 0;
    return at + 2;
}

bool continuation_byte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// The largest cut at or below `at` that does not split a UTF-8 character.
std::size_t character_start(std::string_view text, std::size_t at)
{
    while (at > 0 && at < text.size() && continuation_byte(text[at])) --at;
    return at;
}

}  // namespace

std::string box_text(std::string_view text)
{
    std::string folded;
    folded.reserve(std::min(text.size(), kMaxBoxText * 2));
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t length = line_prefix_length(text.substr(at));
        if (length == 0) {
            folded += text[at++];
            continue;
        }
        const std::string_view prefix = text.substr(at, length);
        std::size_t run = 0;
        while (text.substr(at + run * length, length) == prefix) ++run;
        for (std::size_t i = 0; i < std::min(run, kPrefixesKept); ++i) folded += prefix;
        if (run > kPrefixesKept) folded += "(... " + std::to_string(run - kPrefixesKept) + " more) ";
        at += run * length;
    }
    if (folded.size() <= kMaxBoxText) return folded;

    constexpr std::string_view kCut = " (...) ";
    const std::size_t room = kMaxBoxText - kCut.size();
    const std::size_t head = character_start(folded, room / 2);
    std::size_t tail_start = folded.size() - (room - room / 2);
    while (tail_start < folded.size() && continuation_byte(folded[tail_start])) ++tail_start;
    return folded.substr(0, head) + std::string(kCut) + folded.substr(tail_start);
}

}  // namespace ui
