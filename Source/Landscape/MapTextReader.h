#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Readers of the small text files and property texts of a map.

// The white-space separated words of a text, one at a time, each at most
// limit characters. A longer word throws std::runtime_error naming source.
class BoundedWords {
public:
    BoundedWords(std::string_view text, std::size_t limit, std::string source)
        : text_(text), limit_(limit), source_(std::move(source))
    {
    }
    // The next word, or none at the end of the text.
    std::optional<std::string> next();

private:
    std::string_view text_;
    std::size_t at_ = 0;
    std::size_t limit_;
    std::string source_;
};

// The key/value pairs of a sound node's property text: the first seven
// characters (the word "sound" and its line break) are skipped, then at most
// 1024 characters are read. A key or value is a run of characters other than
// space and carriage return, followed by one separator (a space, or a
// carriage return and the character after it). A text of seven characters or
// fewer has no pairs. A key or value longer than 63 characters throws
// std::runtime_error naming source.
std::vector<std::pair<std::string, std::string>> sound_text_pairs(std::string_view text, const std::string& source);

// The whole file at path (a game path, '\' separated), or none when it cannot be opened.
std::optional<std::string> read_text_file(const std::string& folder, const std::string& file);
